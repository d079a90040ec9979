// korvaldc set's fields of a hosted service, read back from the Parameters key
// and through config, and what it refuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "cli/Korvaldc.h"

namespace
{
std::string Program()
{
    return support::BinDir() + "\\kv_console.exe";
}

std::string Parameters(const std::string& name)
{
    return name + "\\Parameters";
}

// A service run by korvaldc host, with kv_console.exe and "--interval 50".
std::string InstallHosted(support::ServiceCleanup& cleanup, const char* prefix)
{
    const std::string name = cleanup.Add(support::UniqueName(prefix));
    const cli::Run host = cli::Korvaldc({"host", name, Program(), "--", "--interval", "50"});
    EXPECT_EQ(0u, host.exitCode) << host.err;
    return name;
}

cli::Run Set(const std::string& name, std::vector<std::string> words)
{
    words.insert(words.begin(), {"set", name});
    return cli::Korvaldc(words);
}

nlohmann::json HostedJson(const std::string& name)
{
    const cli::Run config = cli::Korvaldc({"config", name, "--json"});
    EXPECT_EQ(0u, config.exitCode) << config.err;
    return nlohmann::json::parse(config.out)["hosted"];
}

bool HasLine(const cli::Run& run, const std::string& line)
{
    const std::vector<std::string> lines = run.OutLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HostedSet, EachFieldIsWrittenWhereTheHostReadsIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHs");
    const std::string folder = support::BinDir() + "\\work dir";
    const std::string app = support::BinDir() + "\\kv_exit3.exe";
    const std::string out = support::BinDir() + "\\hosted out.log";
    const std::string err = "%TEMP%\\hosted-err.log";

    const struct {
        std::vector<std::string> words;
        const char* value;
        const char* text; // the REG_EXPAND_SZ text, or nullptr for a REG_DWORD
        DWORD number;
    } rows[] = {
        {{"app", app}, "Application", app.c_str(), 0},
        {{"dir", folder}, "AppDirectory", folder.c_str(), 0},
        {{"stdout", out}, "AppStdout", out.c_str(), 0},
        {{"stderr", err}, "AppStderr", err.c_str(), 0},
        {{"rotate-bytes", "1048576"}, "AppRotateBytes", nullptr, 1048576},
        {{"restart-delay", "4294967295"}, "AppRestartDelay", nullptr, 4294967295UL},
        {{"restart-delay", "2500"}, "AppRestartDelay", nullptr, 2500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words[0] + " " + row.words[1]);
        const cli::Run run = Set(name, row.words);
        EXPECT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ("", run.err);
        EXPECT_EQ("", run.out);
        if (row.text) {
            std::string text;
            ASSERT_TRUE(support::ReadString(Parameters(name), row.value, text));
            EXPECT_EQ(row.text, text);
        } else {
            DWORD number = 0;
            ASSERT_TRUE(support::ReadDword(Parameters(name), row.value, number));
            EXPECT_EQ(row.number, number);
        }
    }
    // The exit action is the default value of the AppExit subkey, in the host's words.
    for (const auto& [word, stored] : {std::pair<const char*, const char*>{"exit", "Exit"},
                                       {"ignore", "Ignore"},
                                       {"restart", "Restart"},
                                       {"exit", "Exit"}}) {
        SCOPED_TRACE(word);
        const cli::Run run = Set(name, {"exit", word});
        EXPECT_EQ(0u, run.exitCode) << run.err;
        std::string text;
        ASSERT_TRUE(support::ReadString(Parameters(name) + "\\AppExit", nullptr, text));
        EXPECT_EQ(stored, text);
    }
    // The program's arguments: each word one argument, options of its own
    // included, quoted as korvaldc host quotes them; "--" ends korvaldc's.
    const struct {
        std::vector<std::string> words;
        const char* stored;
    } arguments[] = {
        {{"args", "--port", "80", "-v"}, "--port 80 -v"},
        {{"args", "--", "--name", "two words", "--password-stdin"}, "--name \"two words\" --password-stdin"},
        {{"args", "-x"}, "-x"},
    };
    for (const auto& row : arguments) {
        SCOPED_TRACE(row.stored);
        const cli::Run run = Set(name, row.words);
        EXPECT_EQ(0u, run.exitCode) << run.err;
        std::string text;
        ASSERT_TRUE(support::ReadString(Parameters(name), "AppParameters", text));
        EXPECT_EQ(row.stored, text);
    }

    // config reads it all back: JSON with its keys, text one line each.
    const nlohmann::json hosted = HostedJson(name);
    ASSERT_TRUE(hosted.is_object());
    EXPECT_EQ(app, hosted["app"]);
    EXPECT_EQ(folder, hosted["dir"]);
    EXPECT_EQ("-x", hosted["args"]);
    EXPECT_EQ(out, hosted["stdout"]);
    char temp[MAX_PATH] = "";
    ASSERT_NE(0u, ::GetEnvironmentVariableA("TEMP", temp, sizeof temp));
    EXPECT_EQ(std::string(temp) + "\\hosted-err.log", hosted["stderr"]) << "expanded as the host expands it";
    EXPECT_EQ("exit", hosted["exit"]);
    EXPECT_EQ(29u, hosted.size()) << hosted.dump();

    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    for (const std::string& line :
         {"Hosted program: " + app, "Hosted folder: " + folder, std::string("Hosted arguments: -x"),
          "Hosted stdout: " + out, "Hosted stderr: " + std::string(temp) + "\\hosted-err.log",
          std::string("Hosted log rotation: past 1048576 bytes"), std::string("Hosted exit: exit"),
          std::string("Hosted restart delay: 2500 ms")})
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text.out;
}

// A value's registry type and bytes, to check what set writes exactly.
bool ReadRaw(const std::string& name, const char* value, DWORD& type, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath(Parameters(name)).c_str(), 0, KEY_QUERY_VALUE,
                        &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG read = ::RegQueryValueExA(key, value, nullptr, &type, nullptr, &size);
    data.assign(size, 0);
    if (read == ERROR_SUCCESS)
        read = ::RegQueryValueExA(key, value, nullptr, &type, data.data(), &size);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS;
}

// The values the other wrapper reads, and Korvald's own, each by its word: the
// registry holds NSSM's types, and config --json reads them back.
TEST(HostedSet, TheOtherWrappersValuesAreWrittenWithItsTypes)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHw");
    const struct {
        std::vector<std::string> words;
        const char* value;
        DWORD type;
        std::string bytes; // the data as stored
        const char* key;
        nlohmann::json json;
    } rows[] = {
        {{"env", "A=1", "B=two words"},
         "AppEnvironment",
         REG_MULTI_SZ,
         std::string("A=1\0B=two words\0\0", 17),
         "environment",
         nlohmann::json::array({"A=1", "B=two words"})},
        {{"env-extra", "PATH=C:\\bin"},
         "AppEnvironmentExtra",
         REG_MULTI_SZ,
         std::string("PATH=C:\\bin\0\0", 13),
         "environment_extra",
         nlohmann::json::array({"PATH=C:\\bin"})},
        {{"stdin", "C:\\in.txt"}, "AppStdin", REG_EXPAND_SZ, std::string("C:\\in.txt\0", 10), "stdin", "C:\\in.txt"},
        {{"priority", "below-normal"},
         "AppPriority",
         REG_DWORD,
         std::string("\x00\x40\x00\x00", 4),
         "priority",
         "below-normal"},
        {{"affinity", "3,0-1"}, "AppAffinity", REG_SZ, std::string("0-1,3\0", 6), "affinity", "0-1,3"},
        {{"no-console", "on"}, "AppNoConsole", REG_DWORD, std::string("\x01\0\0\0", 4), "no_console", true},
        {{"rotate-seconds", "86400"},
         "AppRotateSeconds",
         REG_DWORD,
         std::string("\x80\x51\x01\x00", 4),
         "rotate_seconds",
         86400},
        {{"rotate-keep", "7"}, "KorvaldRotateKeep", REG_DWORD, std::string("\x07\0\0\0", 4), "rotate_keep", 7},
        {{"rotate-keep-days", "30"},
         "KorvaldRotateKeepDays",
         REG_DWORD,
         std::string("\x1e\0\0\0", 4),
         "rotate_keep_days",
         30},
        {{"timestamps", "on"}, "AppTimestampLog", REG_DWORD, std::string("\x01\0\0\0", 4), "timestamps", true},
        {{"rotate-delay", "5000"},
         "AppRotateDelay",
         REG_DWORD,
         std::string("\x88\x13\0\0", 4),
         "rotate_delay_ms",
         5000},
        {{"rotate-at", "Daily"}, "KorvaldRotateAt", REG_SZ, std::string("daily\0", 6), "rotate_at", "daily"},
        {{"stdout-copy-truncate", "on"},
         "AppStdoutCopyAndTruncate",
         REG_DWORD,
         std::string("\x01\0\0\0", 4),
         "stdout_copy_truncate",
         true},
        {{"stderr-copy-truncate", "on"},
         "AppStderrCopyAndTruncate",
         REG_DWORD,
         std::string("\x01\0\0\0", 4),
         "stderr_copy_truncate",
         true},
        {{"throttle", "5000"}, "AppThrottle", REG_DWORD, std::string("\x88\x13\0\0", 4), "throttle_ms", 5000},
        {{"stop-skip", "window,terminate"},
         "AppStopMethodSkip",
         REG_DWORD,
         std::string("\x0a\0\0\0", 4),
         "stop_skip",
         nlohmann::json::array({"window", "terminate"})},
        {{"stop-console", "3000"},
         "AppStopMethodConsole",
         REG_DWORD,
         std::string("\xb8\x0b\0\0", 4),
         "stop_console_ms",
         3000},
        {{"stop-window", "0"}, "AppStopMethodWindow", REG_DWORD, std::string("\0\0\0\0", 4), "stop_window_ms", 0},
        {{"stop-threads", "250"},
         "AppStopMethodThreads",
         REG_DWORD,
         std::string("\xfa\0\0\0", 4),
         "stop_threads_ms",
         250},
        {{"kill-tree", "off"}, "AppKillProcessTree", REG_DWORD, std::string("\0\0\0\0", 4), "kill_tree", false},
        {{"rotate-online", "off"}, "AppRotateOnline", REG_DWORD, std::string("\0\0\0\0", 4), "rotate_online", false},
        // Past 4 GB the size goes on in the high DWORD; a size alone turns rotation on.
        {{"rotate-bytes", "21474836481"},
         "AppRotateBytesHigh",
         REG_DWORD,
         std::string("\x05\0\0\0", 4),
         "rotate_bytes",
         21474836481ULL},
        {{"rotate", "off"}, "AppRotateFiles", REG_DWORD, std::string("\0\0\0\0", 4), "rotate", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words[0]);
        const cli::Run run = Set(name, row.words);
        EXPECT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ("", run.err);
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_TRUE(ReadRaw(name, row.value, type, data));
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(row.bytes, std::string(data.begin(), data.end()));
        EXPECT_EQ(row.json, HostedJson(name)[row.key]);
    }
    DWORD low = 0, online = 0;
    ASSERT_TRUE(support::ReadDword(Parameters(name), "AppRotateBytes", low));
    EXPECT_EQ(1u, low);
    ASSERT_TRUE(support::ReadDword(Parameters(name), "AppRotateOnline", online));
    EXPECT_EQ(1u, online) << "rotate-bytes turned it on again";

    // "all" processors is no list: the value goes; "none" skips no step.
    ASSERT_EQ(0u, Set(name, {"affinity", "all"}).exitCode);
    EXPECT_FALSE(support::HasValue(Parameters(name), "AppAffinity"));
    ASSERT_EQ(0u, Set(name, {"stop-skip", "none"}).exitCode);
    const nlohmann::json hosted = HostedJson(name);
    EXPECT_EQ("all", hosted["affinity"]);
    EXPECT_EQ(nlohmann::json::array(), hosted["stop_skip"]);
    // No size turns rotation off; the size's high DWORD goes with it.
    ASSERT_EQ(0u, Set(name, {"rotate-bytes", "0"}).exitCode);
    DWORD files = 1, high = 1;
    ASSERT_TRUE(support::ReadDword(Parameters(name), "AppRotateFiles", files));
    EXPECT_EQ(0u, files);
    ASSERT_TRUE(support::ReadDword(Parameters(name), "AppRotateBytesHigh", high));
    EXPECT_EQ(0u, high);

    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    for (const char* line : {"Hosted priority: below-normal", "Hosted processors: all", "Hosted timestamps: on",
                             "Hosted stop steps skipped: none", "Hosted log files rotated: off",
                             "Hosted stop ends its children: off", "Hosted throttle: 5000 ms"})
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text.out;
}

TEST(HostedSet, AnEmptyTextRemovesTheValueAndItsDefaultApplies)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHr");
    for (const auto& [field, value] : {std::pair<const char*, const char*>{"dir", "AppDirectory"},
                                       {"stdout", "AppStdout"},
                                       {"stderr", "AppStderr"},
                                       {"args", "AppParameters"}}) {
        SCOPED_TRACE(field);
        ASSERT_EQ(0u, Set(name, {field, "C:\\x"}).exitCode);
        ASSERT_TRUE(support::HasValue(Parameters(name), value));
        const cli::Run removed = Set(name, {field, ""});
        EXPECT_EQ(0u, removed.exitCode) << removed.err;
        EXPECT_FALSE(support::HasValue(Parameters(name), value));
        // Removing what is not there is no failure.
        EXPECT_EQ(0u, Set(name, {field, ""}).exitCode);
    }
    ASSERT_EQ(0u, Set(name, {"args", "-v"}).exitCode);
    EXPECT_EQ(0u, Set(name, {"args"}).exitCode) << "no words: no arguments";
    EXPECT_FALSE(support::HasValue(Parameters(name), "AppParameters"));

    const nlohmann::json hosted = HostedJson(name);
    EXPECT_EQ(support::BinDir(), hosted["dir"]) << "the program's folder";
    EXPECT_EQ("", hosted["args"]);
    EXPECT_EQ("", hosted["stdout"]);
    const cli::Run text = cli::Korvaldc({"config", name});
    EXPECT_TRUE(HasLine(text, "Hosted arguments: (none)")) << text.out;
    EXPECT_TRUE(HasLine(text, "Hosted stdout: (none: discarded)")) << text.out;
    EXPECT_TRUE(HasLine(text, "Hosted log rotation: never")) << text.out;
    EXPECT_TRUE(HasLine(text, "Hosted exit: restart")) << text.out;
    EXPECT_TRUE(HasLine(text, "Hosted restart delay: 0 ms")) << text.out;
}

TEST(HostedSet, RefusesWhatItCannotWriteAndLeavesTheSettingsAsTheyWere)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHe");
    ASSERT_EQ(0u, Set(name, {"rotate-bytes", "77"}).exitCode);
    ASSERT_EQ(0u, Set(name, {"exit", "ignore"}).exitCode);

    const struct {
        std::vector<std::string> words;
        const char* error;
    } rows[] = {
        {{"app", ""}, "app takes the program to run; it cannot be empty."},
        {{"app"}, "app takes one value."},
        {{"dir"}, "dir takes one value."},
        {{"stdout", "a.log", "b.log"}, "stdout takes one value."},
        {{"rotate-bytes", "-1"}, "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {{"rotate-bytes", "18446744073709551616"},
         "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {{"rotate-bytes", "1e6"}, "rotate-bytes takes a whole number of bytes from 0 to 18446744073709551615."},
        {{"priority", "fast"}, "priority takes realtime, high, above-normal, normal, below-normal or idle."},
        {{"affinity", "0-64"}, "affinity takes all or a list of processors from 0 to 63 such as 0-1,3."},
        {{"stop-skip", "console,kill"},
         "stop-skip takes none or console, window, threads and terminate, joined by commas."},
        {{"timestamps", "yes"}, "timestamps takes on or off."},
        {{"env", "A=1", "B"}, "env takes NAME=VALUE entries: \"B\" is none."},
        {{"rotate-keep", "-1"}, "rotate-keep takes a whole number of files from 0 to 4294967295."},
        {{"rotate-bytes"}, "rotate-bytes takes one value."},
        {{"restart-delay", "soon"}, "restart-delay takes a whole number of milliseconds from 0 to 4294967295."},
        {{"exit", "Stop"}, "exit takes restart, ignore or exit."},
        {{"exit"}, "exit takes one value."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words[0] + " " + std::to_string(row.words.size()));
        const cli::Run run = Set(name, row.words);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), run.exitCode);
        EXPECT_EQ(std::vector<std::string>{row.error}, run.ErrLines());
        EXPECT_EQ("", run.out);
    }
    std::string text;
    ASSERT_TRUE(support::ReadString(Parameters(name), "Application", text));
    EXPECT_EQ(Program(), text);
    DWORD rotate = 0;
    ASSERT_TRUE(support::ReadDword(Parameters(name), "AppRotateBytes", rotate));
    EXPECT_EQ(77u, rotate);
    ASSERT_TRUE(support::ReadString(Parameters(name) + "\\AppExit", nullptr, text));
    EXPECT_EQ("Ignore", text);
    EXPECT_FALSE(support::HasValue(Parameters(name), "AppRestartDelay"));

    // --password-stdin goes with account alone.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              cli::Korvaldc({"set", "--password-stdin", name, "dir", "C:\\"}).exitCode);
    ASSERT_TRUE(support::ReadString(Parameters(name), "AppDirectory", text));
    EXPECT_EQ(support::BinDir(), text) << "as korvaldc host wrote it";

    const cli::Run missing = Set(support::UniqueName("KvHx"), {"app", Program()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), missing.exitCode);
    EXPECT_EQ(1u, missing.ErrLines().size()) << missing.err;
    const cli::Run missingArgs = Set(support::UniqueName("KvHx"), {"args", "-v"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), missingArgs.exitCode);
}

TEST(HostedSet, AServiceTheHostDoesNotRunHasNoHostedFields)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvHn"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, Program()));
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"app", Program()}, {"args", "-v"}, {"exit", "ignore"}, {"dir", ""}}) {
        SCOPED_TRACE(words[0]);
        const cli::Run run = Set(name, words);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), run.exitCode);
        EXPECT_EQ(std::vector<std::string>{name + " is not run by Korvald's host: " + words[0] +
                                           " applies to a hosted service only."},
                  run.ErrLines());
    }
    EXPECT_FALSE(support::HasValue(Parameters(name), "Application")) << "nothing written";
    EXPECT_FALSE(support::HasValue(Parameters(name), "AppParameters"));

    // Its configuration has no hosted lines, and JSON's hosted is null.
    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    EXPECT_TRUE(HasLine(text, "Path: " + Program())) << text.out;
    EXPECT_EQ(std::string::npos, text.out.find("Hosted")) << text.out;
    EXPECT_TRUE(HostedJson(name).is_null());

    // Once it is hosted (its path is the host's), the same words are taken.
    const std::string image = "\"" + cli::KorvaldcPath() + "\" host";
    ASSERT_EQ(0u, Set(name, {"path", image}).exitCode);
    const cli::Run app = Set(name, {"app", Program()});
    EXPECT_EQ(0u, app.exitCode) << app.err;
    std::string stored;
    ASSERT_TRUE(support::ReadString(Parameters(name), "Application", stored));
    EXPECT_EQ(Program(), stored);
}

TEST(HostedSet, ConfigNamesAStoredValueTheHostCannotUse)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHp");
    HKEY exitKey = nullptr;
    const std::string path = support::ServiceKeyPath(Parameters(name)) + "\\AppExit";
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                               &exitKey, nullptr));
    const char bogus[] = "Sometimes";
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExA(exitKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(bogus), sizeof bogus));
    ::RegCloseKey(exitKey);

    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    EXPECT_TRUE(HasLine(text, "Hosted exit: restart")) << text.out;
    EXPECT_TRUE(
        HasLine(text, "Hosted setting ignored: AppExit \"Sometimes\" is not Restart, Ignore or Exit; Restart is used"))
        << text.out;
    EXPECT_EQ("restart", HostedJson(name)["exit"]);

    ASSERT_EQ(0u, Set(name, {"exit", "exit"}).exitCode);
    EXPECT_EQ("exit", HostedJson(name)["exit"]) << "set replaces what the host could not use";
}
} // namespace

// set NAME hook EVENT/ACTION COMMAND writes the hook where the host and NSSM
// read it, beside a string value named AppEvents, which it leaves alone; an
// empty command removes it; a pair NSSM does not define is refused.
TEST(HostedSet, AHookIsWrittenUnderAppEventsApartFromTheValueOfThatName)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHk");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath(Parameters(name)).c_str(), 0,
                                             KEY_SET_VALUE, &key));
    const char former[] = "C:\\logs\\events.log";
    ::RegSetValueExA(key, "AppEvents", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(former), sizeof former);
    ::RegCloseKey(key);

    const std::string command = "\"C:\\hooks\\on start.cmd\" --quiet %NSSM_EVENT%";
    const cli::Run set = Set(name, {"hook", "start/pre", command});
    ASSERT_EQ(0u, set.exitCode) << set.err;
    EXPECT_EQ("", set.out);
    std::string stored;
    ASSERT_TRUE(support::ReadString(Parameters(name) + "\\AppEvents\\Start", "Pre", stored));
    EXPECT_EQ(command, stored);
    ASSERT_TRUE(support::ReadString(Parameters(name), "AppEvents", stored));
    EXPECT_EQ(former, stored);

    const cli::Run removed = Set(name, {"hook", "Start/Pre", ""});
    ASSERT_EQ(0u, removed.exitCode) << removed.err;
    EXPECT_FALSE(support::HasValue(Parameters(name) + "\\AppEvents\\Start", "Pre"));
    EXPECT_EQ(0u, Set(name, {"hook", "Rotate/Post", ""}).exitCode) << "removing a hook that is not there";
    ASSERT_TRUE(support::ReadString(Parameters(name), "AppEvents", stored));
    EXPECT_EQ(former, stored);

    const cli::Run unknown = Set(name, {"hook", "Stop/Post", "cmd /c exit 0"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), unknown.exitCode);
    EXPECT_EQ((std::vector<std::string>{"Unknown hook: Stop/Post (Start/Pre, Start/Post, Stop/Pre, Exit/Post, "
                                        "Power/Change, Power/Resume, Rotate/Pre, Rotate/Post)."}),
              unknown.ErrLines());
    EXPECT_FALSE(support::HasValue(Parameters(name) + "\\AppEvents\\Stop", "Post"));
}

// config shows each stored hook on a line of its own and under "hooks" in
// --json, apart from the AppEvents value (the former events file), which is
// no hook; a hook the host refuses (not a string) is named so, null in JSON;
// a removed hook's line is gone, and with no hook left so is the key.
TEST(HostedSet, ConfigShowsTheHooksApartFromTheValueOfThatName)
{
    support::ServiceCleanup cleanup;
    const std::string name = InstallHosted(cleanup, "KvHc");
    EXPECT_FALSE(HostedJson(name).contains("hooks")) << "no hook stored: no key";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath(Parameters(name)).c_str(), 0,
                                             KEY_SET_VALUE, &key));
    const char former[] = "C:\\logs\\events.log";
    ::RegSetValueExA(key, "AppEvents", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(former), sizeof former);
    ::RegCloseKey(key);

    const std::string start = "\"C:\\hooks\\on start.cmd\" --quiet";
    ASSERT_EQ(0u, Set(name, {"hook", "start/pre", start}).exitCode);
    ASSERT_EQ(0u, Set(name, {"hook", "Rotate/Post", "%SystemRoot%\\rotated.cmd"}).exitCode);
    char root[MAX_PATH] = "";
    ASSERT_NE(0u, ::GetEnvironmentVariableA("SystemRoot", root, sizeof root));
    const std::string rotated = std::string(root) + "\\rotated.cmd";
    // A hook stored as a number, which the host does not run.
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                (support::ServiceKeyPath(Parameters(name)) + "\\AppEvents\\Exit").c_str(), 0, nullptr,
                                0, KEY_SET_VALUE, nullptr, &key, nullptr));
    const DWORD number = 1;
    ::RegSetValueExA(key, "Post", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    ::RegCloseKey(key);

    const cli::Run json = cli::Korvaldc({"config", name, "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    // In the order the host meets them (an ordered object compares in order).
    EXPECT_EQ((nlohmann::ordered_json{{"Start/Pre", start}, {"Exit/Post", nullptr}, {"Rotate/Post", rotated}}),
              nlohmann::ordered_json::parse(json.out)["hosted"]["hooks"])
        << json.out;
    cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    std::vector<std::string> hookLines;
    for (const std::string& line : text.OutLines())
        if (line.rfind("Hosted hook ", 0) == 0)
            hookLines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"Hosted hook Start/Pre: " + start,
                                        "Hosted hook Exit/Post: (not run: not a string value)",
                                        "Hosted hook Rotate/Post: " + rotated}),
              hookLines)
        << text.out;
    EXPECT_TRUE(
        HasLine(text, "Hosted setting ignored: AppEvents\\Exit\\Post is not a string value; the hook is not run"))
        << text.out;
    EXPECT_EQ(std::string::npos, text.out.find("events.log")) << "the former events file is no hook";

    ASSERT_EQ(0u, Set(name, {"hook", "Start/Pre", ""}).exitCode);
    text = cli::Korvaldc({"config", name});
    EXPECT_FALSE(HasLine(text, "Hosted hook Start/Pre: " + start)) << text.out;
    EXPECT_TRUE(HasLine(text, "Hosted hook Rotate/Post: " + rotated)) << text.out;
    EXPECT_FALSE(HostedJson(name)["hooks"].contains("Start/Pre"));
    ASSERT_EQ(0u, Set(name, {"hook", "Rotate/Post", ""}).exitCode);
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                             (support::ServiceKeyPath(Parameters(name)) + "\\AppEvents\\Exit").c_str(),
                                             0, KEY_SET_VALUE, &key));
    ::RegDeleteValueA(key, "Post");
    ::RegCloseKey(key);
    EXPECT_FALSE(HostedJson(name).contains("hooks"));
    std::string stored;
    ASSERT_TRUE(support::ReadString(Parameters(name), "AppEvents", stored));
    EXPECT_EQ(former, stored) << "the value of that name is left as it was";
}
