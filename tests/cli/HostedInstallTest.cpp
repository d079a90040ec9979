// korvaldc install --hosted|--not-hosted and korvaldc host NAME PROGRAM.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/Korvaldc.h"
#include "host/HostEvents.h"
#include "services/hosting/HostEventSource.h"
#include "support/Files.h"

namespace
{
std::string Program()
{
    return support::BinDir() + "\\kv_console.exe";
}

bool SourceExists(const std::string& name)
{
    HKEY key = nullptr;
    const LONG opened =
        ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str(), 0, KEY_READ, &key);
    if (key)
        ::RegCloseKey(key);
    return opened == ERROR_SUCCESS;
}

std::string SourceString(const std::string& name, const char* value)
{
    char data[1024] = {};
    DWORD size = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str(), value,
                                            RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, data, &size))
        << value;
    return data;
}

DWORD SourceDword(const std::string& name, const char* value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str(), value,
                                            RRF_RT_REG_DWORD, nullptr, &data, &size))
        << value;
    return data;
}

TEST(HostedInstall, AProgramThatIsNotAServiceNeedsTheScriptToChoose)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvHa"));
    const cli::Run asked = cli::Korvaldc({"install", name, Program()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), asked.exitCode);
    ASSERT_EQ(1u, asked.ErrLines().size()) << asked.err;
    EXPECT_EQ(Program() + " is not a service program: Windows would end it about 30 seconds after each start. "
                          "Yes: install it hosted by Korvald, which runs it as a service. No: install it as it is. "
                          "Cancel: install nothing. Give --hosted or --not-hosted.",
              asked.ErrLines()[0]);
    EXPECT_FALSE(support::ServiceExists(name));

    const cli::Run both = cli::Korvaldc({"install", name, Program(), "--hosted", "--not-hosted"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), both.exitCode);
    EXPECT_FALSE(support::ServiceExists(name));

    const cli::Run plain = cli::Korvaldc({"install", name, Program(), "--not-hosted"});
    ASSERT_EQ(0u, plain.exitCode) << plain.err;
    std::string imagePath;
    ASSERT_TRUE(support::ReadString(name, "ImagePath", imagePath));
    EXPECT_EQ(Program(), imagePath);
    EXPECT_FALSE(support::HasValue(name + "\\Parameters", "Application"));
}

TEST(HostedInstall, HostedServicesRunKorvaldcHostWithTheProgramInParameters)
{
    support::ServiceCleanup cleanup;
    const std::string installed = cleanup.Add(support::UniqueName("KvHb"));
    const std::string hosted = cleanup.Add(support::UniqueName("KvHc"));
    const cli::Run install = cli::Korvaldc({"install", installed, Program() + " --interval 50", "--hosted", "--start",
                                            "auto", "--description", "Hosted one"});
    ASSERT_EQ(0u, install.exitCode) << install.err;
    const cli::Run host = cli::Korvaldc({"host", hosted, Program(), "--", "--interval", "two words"});
    ASSERT_EQ(0u, host.exitCode) << host.err;

    // The copy in the Program Files folder, though only administrators may write the one run.
    const std::string image = "\"" + support::ProgramFilesHost() + "\" host";
    EXPECT_EQ(std::vector<std::string>{"New service registered. Installation completed successfuly"},
              install.OutLines());
    EXPECT_EQ("", install.err + host.err);
    EXPECT_EQ(support::ReadFileBytes(cli::KorvaldcPath()), support::ReadFileBytes(support::ProgramFilesHost()));
    const struct {
        std::string name;
        const char* arguments;
    } rows[] = {{installed, "--interval 50"}, {hosted, "--interval \"two words\""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        ASSERT_TRUE(support::ReadString(row.name, "ImagePath", text));
        EXPECT_EQ(image, text);
        ASSERT_TRUE(support::ReadString(row.name + "\\Parameters", "Application", text));
        EXPECT_EQ(Program(), text);
        ASSERT_TRUE(support::ReadString(row.name + "\\Parameters", "AppParameters", text));
        EXPECT_EQ(row.arguments, text);
    }
    // config reports the host's settings, with their defaults where none is set.
    const cli::Run config = cli::Korvaldc({"config", hosted, "--json"});
    ASSERT_EQ(0u, config.exitCode) << config.err;
    const nlohmann::json settings = nlohmann::json::parse(config.out)["hosted"];
    ASSERT_TRUE(settings.is_object()) << config.out;
    EXPECT_EQ(Program(), settings["app"]);
    EXPECT_EQ(support::BinDir(), settings["dir"]);
    EXPECT_EQ("--interval \"two words\"", settings["args"]);
    EXPECT_EQ("", settings["stdout"]);
    EXPECT_EQ("restart", settings["exit"]);
    EXPECT_TRUE(nlohmann::json::parse(cli::Korvaldc({"config", "--json", "Spooler"}).out)["hosted"].is_null());

    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(installed, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
    std::string description;
    ASSERT_TRUE(support::ReadString(installed, "Description", description));
    EXPECT_EQ("Hosted one", description);

    // A driver cannot be hosted, and a hosted service has no account of its own at install.
    const std::string refused = cleanup.Add(support::UniqueName("KvHd"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              cli::Korvaldc({"install", refused, Program(), "--hosted", "--type", "driver"}).exitCode);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              cli::Korvaldc({"host", refused, Program(), "--account", ".\\someone"}).exitCode);
    EXPECT_FALSE(support::ServiceExists(refused));
}

// The host writes its lines to the Application log under the service's name:
// that source names the korvaldc.exe the service runs, so that the Event Viewer
// finds each line's message, and it goes when the service is uninstalled.
TEST(HostedInstall, TheEventLogSourceNamesTheHostUntilUninstall)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvHe"));
    const cli::Run install = cli::Korvaldc({"install", name, Program(), "--hosted"});
    ASSERT_EQ(0u, install.exitCode) << install.err;
    ASSERT_TRUE(SourceExists(name));
    EXPECT_EQ(support::ProgramFilesHost(), SourceString(name, "EventMessageFile"));
    EXPECT_EQ(static_cast<DWORD>(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE),
              SourceDword(name, "TypesSupported"));
    const cli::Run uninstall = cli::Korvaldc({"uninstall", name});
    ASSERT_EQ(0u, uninstall.exitCode) << uninstall.err;
    EXPECT_FALSE(SourceExists(name));

    // Another program's source of a service's name is not Korvald's to remove.
    const std::string plain = cleanup.Add(support::UniqueName("KvHf"));
    ASSERT_EQ(0u, cli::Korvaldc({"install", plain, Program(), "--not-hosted"}).exitCode);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(plain).c_str(), 0,
                                               nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    const char other[] = "%SystemRoot%\\System32\\netmsg.dll";
    ::RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(other), sizeof(other));
    ::RegCloseKey(key);
    ASSERT_EQ(0u, cli::Korvaldc({"uninstall", plain}).exitCode);
    EXPECT_TRUE(SourceExists(plain));
    EXPECT_EQ(other, SourceString(plain, "EventMessageFile"));
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(plain).c_str());
}

// A source of the service's name that another program registered (its
// message file is no korvaldc.exe, or it names none) is that program's: a
// hosted install leaves it as it is, says so on a line of its own and
// succeeds; the uninstall leaves it too.
TEST(HostedInstall, AnotherProgramsEventLogSourceIsNeverOverwritten)
{
    const char other[] = "%SystemRoot%\\System32\\netmsg.dll";
    for (const char* messageFile : {other, static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(messageFile ? messageFile : "no message file");
        support::ServiceCleanup cleanup;
        const std::string name = cleanup.Add(support::UniqueName("KvHo"));
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str(), 0,
                                                   nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        if (messageFile)
            ::RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(messageFile),
                             static_cast<DWORD>(strlen(messageFile) + 1));
        ::RegCloseKey(key);

        const cli::Run install = cli::Korvaldc({"host", name, Program()});
        EXPECT_EQ(0u, install.exitCode) << install.err;
        const std::vector<std::string> lines = install.OutLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("New service registered. Installation completed successfuly", lines.front());
        EXPECT_EQ("The event log source " + name +
                      " belongs to another program: it was left as it is, and no source was registered for the host.",
                  lines.back());
        EXPECT_TRUE(support::ServiceExists(name));
        if (messageFile) {
            EXPECT_EQ(messageFile, SourceString(name, "EventMessageFile"));
        }
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::RegGetValueA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str(),
                                                       "TypesSupported", RRF_RT_ANY, nullptr, nullptr, nullptr))
            << "nothing written into it";

        const cli::Run uninstall = cli::Korvaldc({"uninstall", name});
        EXPECT_EQ(0u, uninstall.exitCode) << uninstall.err;
        EXPECT_TRUE(SourceExists(name));
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, hosted::EventSourceKeyPath(name).c_str());
    }
}

// korvaldc.exe's message table has a message for each event id the host
// writes: the line itself.
TEST(HostedInstall, KorvaldcHoldsTheMessageOfEachEventTheHostWrites)
{
    const HMODULE module = ::LoadLibraryExA(cli::KorvaldcPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << ::GetLastError();
    for (const DWORD id : {host::kHostLineEventId}) {
        SCOPED_TRACE(id);
        const char line[] = "2026-12-16 10:00:00 Started kv_console.exe (process 42).";
        const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(line)};
        char* text = nullptr;
        const DWORD length = ::FormatMessageA(
            FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, module, id, 0,
            reinterpret_cast<char*>(&text), 0, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
        ASSERT_NE(0u, length) << "no message: error " << ::GetLastError();
        EXPECT_EQ(line, std::string(text, length));
        ::LocalFree(text);
    }
    ::FreeLibrary(module);
}
// A hosted program whose file or folder others than administrators may write is
// installed all the same, with a line on standard error for each such path.
TEST(HostedInstall, WritablePathsOfTheProgramAreWarnedOfAndInstalled)
{
    support::ServiceCleanup cleanup;
    support::UnixTempFolder open;
    const std::string program = open.File("kv_console.exe");
    ASSERT_TRUE(::CopyFileA(Program().c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(open.LetOthersWrite());
    for (const char* verb : {"install", "host"}) {
        SCOPED_TRACE(verb);
        const std::string name = cleanup.Add(support::UniqueName("KvHw"));
        const cli::Run run = std::string(verb) == "install" ? cli::Korvaldc({"install", name, program, "--hosted"})
                                                            : cli::Korvaldc({"host", name, program});
        ASSERT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ(std::vector<std::string>{"New service registered. Installation completed successfuly"},
                  run.OutLines());
        // The program's folder is its working folder too: one line for both.
        EXPECT_EQ(
            std::vector<std::string>{"Warning: " + name + ": writable-folder: Everyone may write " + open.Path() + "."},
            run.ErrLines());
        EXPECT_TRUE(support::ServiceExists(name));
    }
}

// korvaldc started from a folder that others than administrators may write
// installs a hosted service that runs the copy in the Program Files folder,
// and says so; another version there that a running service uses refuses the
// install, which then makes nothing.
TEST(HostedInstall, AKorvaldcOthersMayChangeInstallsTheCopyInProgramFiles)
{
    struct ProgramFilesHostCleanup {
        ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
        ~ProgramFilesHostCleanup() { support::RemoveProgramFilesHost(); }
    } programFiles;
    support::ServiceCleanup cleanup;
    support::UnixTempFolder unsafe;
    const std::string source = unsafe.File("korvaldc.exe");
    ASSERT_TRUE(::CopyFileA(cli::KorvaldcPath().c_str(), source.c_str(), FALSE));
    const std::string program = support::ReadFileBytes(source);
    ASSERT_FALSE(program.empty());
    // Wine's answer for a folder of Unix mode o+w, on which all below rests.
    ASSERT_TRUE(unsafe.LetOthersWrite());

    const std::string target = support::ProgramFilesHost();
    const std::string other = program + "another version";
    const std::string why = "Users other than administrators may change " + source + ", so ";
    enum class Before { Nothing, Same, Other, OtherRunning };
    struct Row {
        const char* what;
        Before before;
        DWORD exitCode;
        std::string line; // the second output line, or the error line
    };
    const Row rows[] = {
        {"no copy yet", Before::Nothing, 0, why + "it was copied to " + target + ", which the service runs."},
        {"the same program", Before::Same, 0, why + "the service runs the same program in " + target + "."},
        {"another version, unused", Before::Other, 0,
         why + "it replaced the other version in " + target + ", which the service runs."},
        {"another version, running", Before::OtherRunning, ERROR_SHARING_VIOLATION, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        support::RemoveProgramFilesHost();
        if (row.before != Before::Nothing) {
            ::CreateDirectoryA(target.substr(0, target.find_last_of('\\')).c_str(), nullptr);
            ASSERT_TRUE(support::WriteFileBytes(target, row.before == Before::Same ? program : other));
        }
        std::string runner;
        if (row.before == Before::OtherRunning) {
            // That version, where only administrators write, installs its own service and runs it.
            runner = cleanup.Add(support::UniqueName("KvHcRun"));
            const cli::Run installed = cli::KorvaldcAt(target, {"install", runner, Program(), "--hosted"});
            ASSERT_EQ(0u, installed.exitCode) << installed.err;
            ASSERT_EQ(std::vector<std::string>{"New service registered. Installation completed successfuly"},
                      installed.OutLines());
            const cli::Run started = cli::Korvaldc({"start", runner, "--wait", "60"});
            ASSERT_EQ(0u, started.exitCode) << started.err;
        }

        const std::string name = cleanup.Add(support::UniqueName("KvHc"));
        const cli::Run run = cli::KorvaldcAt(source, {"install", name, Program(), "--hosted"});
        EXPECT_EQ(row.exitCode, run.exitCode) << run.err;
        EXPECT_FALSE(support::FileExists(target + ".new"));
        if (row.exitCode == 0) {
            EXPECT_EQ(
                (std::vector<std::string>{"New service registered. Installation completed successfuly", row.line}),
                run.OutLines());
            std::string imagePath;
            EXPECT_TRUE(support::ReadString(name, "ImagePath", imagePath));
            EXPECT_EQ("\"" + target + "\" host", imagePath);
            EXPECT_EQ(program, support::ReadFileBytes(target));
            EXPECT_EQ(target, SourceString(name, "EventMessageFile"));
        } else {
            EXPECT_EQ(std::vector<std::string>{"Error while installing the hosted service: " + target +
                                               " is another version of korvaldc.exe, run by services that are not "
                                               "stopped: " +
                                               runner + ". Stop them and install again; nothing was installed."},
                      run.ErrLines());
            EXPECT_EQ("", run.out);
            EXPECT_FALSE(support::ServiceExists(name));
            EXPECT_FALSE(SourceExists(name));
            EXPECT_EQ(other, support::ReadFileBytes(target)) << "the running version stays";
            support::DeleteService(runner);
        }
    }
}
} // namespace
