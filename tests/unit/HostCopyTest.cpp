// Which korvaldc.exe a hosted service runs: always the copy in the Program
// Files folder, wherever the running one lies.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/hosting/HostFileRules.h"

namespace
{
TEST(HostCopy, TheSafeCopyIsUsedCopiedReplacedOrRefused)
{
    const struct {
        const char* what;
        hosted::HostCopyFacts facts; // source is target, target exists, same, in use
        hosted::HostCopyAction action;
    } cases[] = {
        // Wherever the source lies, even where only administrators write.
        {"no copy yet", {false, false, false, false}, hosted::HostCopyAction::Copy},
        {"source is the safe copy", {true, true, true, false}, hosted::HostCopyAction::UseSource},
        {"source is the safe copy, in use", {true, true, true, true}, hosted::HostCopyAction::UseSource},
        {"same copy", {false, true, true, false}, hosted::HostCopyAction::UseExisting},
        {"same copy, in use", {false, true, true, true}, hosted::HostCopyAction::UseExisting},
        {"another copy, unused", {false, true, false, false}, hosted::HostCopyAction::Replace},
        {"another copy, in use", {false, true, false, true}, hosted::HostCopyAction::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action, hosted::ChooseHostCopy(c.facts)) << c.what;
}

TEST(HostCopy, TheSafeCopyLiesInAKorvaldFolder)
{
    const struct {
        const char* programFiles;
        const char* path;
    } cases[] = {
        {"C:\\Program Files", "C:\\Program Files\\Korvald\\korvaldc.exe"},
        {"C:\\Program Files\\", "C:\\Program Files\\Korvald\\korvaldc.exe"},
        {"D:\\", "D:\\Korvald\\korvaldc.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, hosted::SafeHostPath(c.programFiles)) << c.programFiles;
}

TEST(HostCopy, OnlyAHostInTheKorvaldFolderOfProgramFilesIsInTheSafeFolder)
{
    const struct {
        const char* file;
        bool inside;
    } cases[] = {
        {"C:\\Program Files\\Korvald\\korvaldc.exe", true},
        {"c:\\program files\\KORVALD\\KORVALDC.EXE", true},
        {"C:\\Program Files\\Korvald\\bin\\korvaldc.exe", false},
        {"C:\\Program Files\\Korvald2\\korvaldc.exe", false},
        {"C:\\Program Files\\korvaldc.exe", false},
        {"C:\\Users\\admin\\Downloads\\korvaldc.exe", false},
        {"C:\\Program Files (x86)\\Korvald\\korvaldc.exe", false},
        {"korvaldc.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, hosted::IsInSafeHostFolder(c.file, "C:\\Program Files")) << c.file;
    EXPECT_FALSE(hosted::IsInSafeHostFolder("\\Korvald\\korvaldc.exe", "")) << "no Program Files folder known";
}

std::set<std::string>* g_files = nullptr;
bool FileExists(const char* path)
{
    return g_files->count(path) != 0;
}

TEST(HostCopy, AServiceRunsTheFileItsCommandLineStarts)
{
    std::set<std::string> files = {"C:\\Program Files\\Korvald\\korvaldc.exe", "C:\\Program.exe"};
    g_files = &files;
    const std::string host = "C:\\Program Files\\Korvald\\korvaldc.exe";
    const struct {
        const char* commandLine;
        bool runs;
    } cases[] = {
        {"\"C:\\Program Files\\Korvald\\korvaldc.exe\" host", true},
        {"\"c:\\program files\\korvald\\KORVALDC.EXE\" host", true},
        {"\"C:\\Program Files\\Korvald\\korvaldc\" host", true},
        // Unquoted: the service manager runs the first candidate written with ".exe".
        {"C:\\Program Files\\Korvald\\korvaldc.exe host", true},
        {"\"C:\\Program Files\\Korvald\\korvaldc.exe.new\" host", false},
        {"\"C:\\Tools\\korvaldc.exe\" host", false},
        {"\"C:\\Program Files\\Korvald\\other.exe\" \"C:\\Program Files\\Korvald\\korvaldc.exe\"", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.runs, hosted::CommandLineRunsFile(c.commandLine, host, FileExists)) << c.commandLine;
    g_files = nullptr;
}

TEST(HostCopy, TheOutcomeSaysWhichCopyTheServiceRunsAndWhy)
{
    const std::string source = "C:\\Downloads\\korvaldc.exe";
    const std::string host = "C:\\Program Files\\Korvald\\korvaldc.exe";
    const std::string why = "Users other than administrators may change C:\\Downloads\\korvaldc.exe, so ";
    const struct {
        hosted::HostCopyAction action;
        std::string text;
    } cases[] = {
        {hosted::HostCopyAction::UseSource, ""},
        {hosted::HostCopyAction::Copy, why + "it was copied to " + host + ", which the service runs."},
        {hosted::HostCopyAction::UseExisting, why + "the service runs the same program in " + host + "."},
        {hosted::HostCopyAction::Replace,
         why + "it replaced the other version in " + host + ", which the service runs."},
        {hosted::HostCopyAction::Refuse, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, hosted::HostCopyText(c.action, source, host)) << static_cast<int>(c.action);
}
} // namespace
