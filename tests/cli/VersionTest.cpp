// The one version: VERSION at the top of the checkout, as both programs'
// version resources carry it (read back as Windows' file properties read it)
// and as korvaldc prints it.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "cli/Korvaldc.h"
#include "support/Files.h"

namespace
{

struct FileVersion {
    bool read = false;
    std::string fileNumbers;    // VS_FIXEDFILEINFO, "2.0.0.0"
    std::string productNumbers; // the same for the product
    std::string fileVersion;    // the texts of StringFileInfo
    std::string productVersion;
};

std::string Numbers(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
           std::to_string(LOWORD(low));
}

FileVersion ReadFileVersion(const std::string& path)
{
    FileVersion version;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return version;
    std::vector<char> data(size);
    if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return version;
    void* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(data.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return version;
    const VS_FIXEDFILEINFO& info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    version.fileNumbers = Numbers(info.dwFileVersionMS, info.dwFileVersionLS);
    version.productNumbers = Numbers(info.dwProductVersionMS, info.dwProductVersionLS);
    const auto text = [&data](const char* name) {
        void* value = nullptr;
        UINT chars = 0;
        const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
        if (!::VerQueryValueA(data.data(), key.c_str(), &value, &chars) || chars == 0)
            return std::string();
        return std::string(static_cast<const char*>(value));
    };
    version.fileVersion = text("FileVersion");
    version.productVersion = text("ProductVersion");
    version.read = true;
    return version;
}

// VERSION's one line.
std::string VersionFile()
{
    std::string text = support::ReadFileBytes(KORVALD_VERSION_FILE);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(Version, BothProgramsCarryTheVersionOfTheVersionFile)
{
    const std::string version = VersionFile();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(version, parts, std::regex(R"((\d+)\.(\d+)\.(\d+)(-[0-9A-Za-z.]+)?)")))
        << "VERSION holds " << version;
    const std::string numbers = parts[1].str() + "." + parts[2].str() + "." + parts[3].str() + ".0";

    const FileVersion korvaldc = ReadFileVersion(cli::KorvaldcPath());
    const FileVersion korvald = ReadFileVersion(support::BinPath("Korvald.exe"));
    for (const FileVersion* program : {&korvaldc, &korvald}) {
        const char* name = program == &korvaldc ? "korvaldc.exe" : "Korvald.exe";
        ASSERT_TRUE(program->read) << name << " has no version resource";
        EXPECT_EQ(numbers, program->fileNumbers) << name;
        EXPECT_EQ(numbers, program->productNumbers) << name;
        EXPECT_EQ(program->productVersion, program->fileVersion) << name;
        // A build of a checkout with changes not committed says so.
        EXPECT_TRUE(program->productVersion == version || program->productVersion == version + "+dirty")
            << name << ": " << program->productVersion;
    }
    EXPECT_EQ(korvald.productVersion, korvaldc.productVersion) << "one version for both programs";
}

TEST(Version, VersionAndTheVersionOptionPrintTheFilesVersion)
{
    const FileVersion file = ReadFileVersion(cli::KorvaldcPath());
    ASSERT_TRUE(file.read);
    for (const char* word : {"--version", "version"}) {
        const cli::Run run = cli::Korvaldc({word});
        EXPECT_EQ(0u, run.exitCode) << word << "\n" << run.err;
        EXPECT_EQ("", run.err) << word;
        EXPECT_EQ(std::vector<std::string>{"korvaldc " + file.productVersion}, run.OutLines()) << word;
    }
}

TEST(Version, JsonNamesTheVersionTheCommitAndTheCommitsTime)
{
    const FileVersion file = ReadFileVersion(cli::KorvaldcPath());
    ASSERT_TRUE(file.read);
    const cli::Run run = cli::Korvaldc({"version", "--json"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : document.items())
        keys.push_back(item.key());
    EXPECT_EQ((std::vector<std::string>{"version", "commit", "built"}), keys);
    EXPECT_EQ(file.productVersion, document.value("version", ""));
    // Built from a git checkout (as the tests are): the commit and its time
    // in UTC; a dirty build has them too.
    ASSERT_TRUE(document["commit"].is_string()) << run.out;
    ASSERT_TRUE(document["built"].is_string()) << run.out;
    EXPECT_TRUE(std::regex_match(document["commit"].get<std::string>(), std::regex("[0-9a-f]{40}"))) << run.out;
    EXPECT_TRUE(
        std::regex_match(document["built"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << run.out;
}

} // namespace
