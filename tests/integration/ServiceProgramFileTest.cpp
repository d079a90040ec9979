// Detection over real files: our programs, Wine's own, a .NET stub, batch
// files, and files that are cut, empty, locked or missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/Harness.h"
#include "services/hosting/ServiceProgram.h"

namespace
{

std::vector<char> ReadBytes(const std::string& path)
{
    std::vector<char> bytes;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(::GetFileSize(file, nullptr));
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    ::CloseHandle(file);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

class ServiceProgramFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + support::UniqueName("KvDetect");
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    }
    void TearDown() override
    {
        for (const std::string& file : made)
            ::DeleteFileA(file.c_str());
        ::RemoveDirectoryA(folder.c_str());
    }
    std::string Make(const char* name, const std::vector<char>& bytes)
    {
        made.push_back(folder + "\\" + name);
        WriteBytes(made.back(), bytes);
        return made.back();
    }

    std::string folder;
    std::vector<std::string> made;
};

TEST_F(ServiceProgramFileTest, ClassifiesRealPrograms)
{
    const std::string bin = support::BinDir() + "\\";
    const std::string system = "C:\\windows\\system32\\";
    const std::pair<std::string, hosted::ProgramKind> rows[] = {
        {bin + "KvTestService.exe", hosted::ProgramKind::ServiceProgram},
        {bin + "korvaldc.exe", hosted::ProgramKind::ServiceProgram},
        {bin + "kv_console.exe", hosted::ProgramKind::NotServiceProgram},
        {bin + "kv_window.exe", hosted::ProgramKind::NotServiceProgram},
        // Its own detection holds the text it searches for, so the text rule counts it.
        {bin + "Korvald.exe", hosted::ProgramKind::ServiceProgram},
        {system + "svchost.exe", hosted::ProgramKind::ServiceProgram},
        {system + "spoolsv.exe", hosted::ProgramKind::ServiceProgram},
        {system + "notepad.exe", hosted::ProgramKind::NotServiceProgram},
        {system + "cmd.exe", hosted::ProgramKind::NotServiceProgram},
        {system + "kernel32.dll", hosted::ProgramKind::NotPe},
        {system + "no-such-program.exe", hosted::ProgramKind::Missing},
        {"C:\\windows", hosted::ProgramKind::Missing},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, hosted::ClassifyProgramFile(row.first.c_str()))
            << row.first << ": " << hosted::ProgramKindName(hosted::ClassifyProgramFile(row.first.c_str()));
}

TEST_F(ServiceProgramFileTest, ClassifiesMadeAndDamagedFiles)
{
    const std::vector<char> console = ReadBytes(support::BinDir() + "\\kv_console.exe");
    ASSERT_GT(console.size(), 4096u);

    // A .NET stub: our console program with a CLI header entry in its directories.
    std::vector<char> dotNet = console;
    uint32_t peAt = 0;
    memcpy(&peAt, &dotNet[0x3C], 4);
    const size_t cliEntry = peAt + 24 + 112 + 8 * 14;
    const uint32_t cli[2] = {0x2000, 72};
    memcpy(&dotNet[cliEntry], cli, sizeof cli);

    const std::pair<std::string, hosted::ProgramKind> rows[] = {
        {Make("stub.exe", dotNet), hosted::ProgramKind::ServiceProgram},
        {Make("run.bat", {'@', 'e', 'c', 'h', 'o'}), hosted::ProgramKind::BatchFile},
        {Make("RUN.CMD", {}), hosted::ProgramKind::BatchFile},
        {Make("empty.exe", {}), hosted::ProgramKind::NotPe},
        {Make("text.exe", std::vector<char>(1000, 'x')), hosted::ProgramKind::NotPe},
        {Make("headers-only.exe", std::vector<char>(console.begin(), console.begin() + 1024)),
         hosted::ProgramKind::NotServiceProgram},
        {Make("cut-in-headers.exe", std::vector<char>(console.begin(), console.begin() + 100)),
         hosted::ProgramKind::NotPe},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, hosted::ClassifyProgramFile(row.first.c_str()))
            << row.first << ": " << hosted::ProgramKindName(hosted::ClassifyProgramFile(row.first.c_str()));

    // Held open by another without sharing: it cannot be read.
    const std::string locked = Make("locked.exe", console);
    HANDLE holder = ::CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(hosted::ProgramKind::Unreadable, hosted::ClassifyProgramFile(locked.c_str()));
    ::CloseHandle(holder);
    EXPECT_EQ(hosted::ProgramKind::NotServiceProgram, hosted::ClassifyProgramFile(locked.c_str()));
}

} // namespace
