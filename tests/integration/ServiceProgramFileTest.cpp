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
    const std::pair<std::string, ProgramKind> rows[] = {
        {bin + "KvTestService.exe", ProgramKind::ServiceProgram},
        {bin + "korvaldc.exe", ProgramKind::ServiceProgram},
        {bin + "kv_console.exe", ProgramKind::NotServiceProgram},
        {bin + "kv_window.exe", ProgramKind::NotServiceProgram},
        // Its own detection holds the text it searches for, so the text rule counts it.
        {bin + "Korvald.exe", ProgramKind::ServiceProgram},
        {system + "svchost.exe", ProgramKind::ServiceProgram},
        {system + "spoolsv.exe", ProgramKind::ServiceProgram},
        {system + "notepad.exe", ProgramKind::NotServiceProgram},
        {system + "cmd.exe", ProgramKind::NotServiceProgram},
        {system + "kernel32.dll", ProgramKind::NotPe},
        {system + "no-such-program.exe", ProgramKind::Missing},
        {"C:\\windows", ProgramKind::Missing},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, ClassifyProgramFile(row.first.c_str()))
            << row.first << ": " << ProgramKindName(ClassifyProgramFile(row.first.c_str()));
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

    const std::pair<std::string, ProgramKind> rows[] = {
        {Make("stub.exe", dotNet), ProgramKind::ServiceProgram},
        {Make("run.bat", {'@', 'e', 'c', 'h', 'o'}), ProgramKind::BatchFile},
        {Make("RUN.CMD", {}), ProgramKind::BatchFile},
        {Make("empty.exe", {}), ProgramKind::NotPe},
        {Make("text.exe", std::vector<char>(1000, 'x')), ProgramKind::NotPe},
        {Make("headers-only.exe", std::vector<char>(console.begin(), console.begin() + 1024)),
         ProgramKind::NotServiceProgram},
        {Make("cut-in-headers.exe", std::vector<char>(console.begin(), console.begin() + 100)), ProgramKind::NotPe},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, ClassifyProgramFile(row.first.c_str()))
            << row.first << ": " << ProgramKindName(ClassifyProgramFile(row.first.c_str()));

    // Held open by another without sharing: it cannot be read.
    const std::string locked = Make("locked.exe", console);
    HANDLE holder = ::CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(ProgramKind::Unreadable, ClassifyProgramFile(locked.c_str()));
    ::CloseHandle(holder);
    EXPECT_EQ(ProgramKind::NotServiceProgram, ClassifyProgramFile(locked.c_str()));
}

} // namespace
