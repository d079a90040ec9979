// korvaldc config and set against what the SCM and the registry hold.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/Korvaldc.h"

namespace
{
const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

nlohmann::json Config(const std::string& name)
{
    const cli::Run run = cli::Korvaldc({"config", name, "--json"});
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    return nlohmann::json::parse(run.out);
}

TEST(Config, JsonHoldsWhatTheScmHoldsAndNullForWhatItCannotReport)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvCa"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr,
                                       "Config Test"));

    nlohmann::json config = Config(name);
    EXPECT_EQ(name, config["name"]);
    EXPECT_EQ("Config Test", config["display"]);
    EXPECT_EQ(kSvchost, config["path"]);
    EXPECT_EQ("own", config["type"]);
    EXPECT_EQ(false, config["interactive"]);
    EXPECT_EQ("demand", config["start"]);
    EXPECT_EQ("ignore", config["error"]);
    EXPECT_EQ("LocalSystem", config["account"]);
    EXPECT_EQ(nlohmann::json::array(), config["depends_on"]);
    EXPECT_EQ(nlohmann::json::array(), config["dependents"]);
    EXPECT_TRUE(config["hosted"].is_null());

    // Wine answers 124 for the delayed-start flag: an automatic start cannot
    // be told from a delayed one, so the word is null rather than a guess.
    ASSERT_EQ(0u, cli::Korvaldc({"set", name, "start", "auto"}).exitCode);
    config = Config(name);
    EXPECT_TRUE(config["start"].is_null()) << config["start"];
    EXPECT_TRUE(config["description"].is_string());

    const cli::Run missing = cli::Korvaldc({"config", support::UniqueName("KvCx"), "--json"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), missing.exitCode);
    EXPECT_EQ("", missing.out);
    EXPECT_EQ(1u, missing.ErrLines().size()) << missing.err;
}

// Wine keeps the preshutdown time but neither the SID type nor the required
// privileges (it answers 124 to reading and to setting both): config shows
// those null, and the text line the properties window's note; set fails with
// Wine's code and a line naming the setting.
TEST(Config, WhatWineDoesNotKeepIsNullAndSetNamesIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvCk"));
    ASSERT_TRUE(
        support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr, "Kept Test"));

    const cli::Run preshutdown = cli::Korvaldc({"set", name, "preshutdown", "7000"});
    ASSERT_EQ(0u, preshutdown.exitCode) << preshutdown.err;
    const nlohmann::json config = Config(name);
    EXPECT_EQ(7000u, config["preshutdown_ms"]);
    EXPECT_TRUE(config["sid_type"].is_null()) << config["sid_type"];
    EXPECT_TRUE(config["required_privileges"].is_null()) << config["required_privileges"];
    // Wine answers a descriptor without an owner ("D:") whatever was set.
    EXPECT_TRUE(config.contains("security"));
    EXPECT_TRUE(config["security"].is_null()) << config["security"];
    const cli::Run text = cli::Korvaldc({"config", name});
    for (const char* line :
         {"Preshutdown time: 7000 ms", "SID type: (Not supported by this system.)",
          "Required privileges: (Not supported by this system.)", "Security: (Not supported by this system.)"})
        EXPECT_NE(std::string::npos, text.out.find(line)) << line << "\n" << text.out;

    const struct {
        std::vector<std::string> words;
        DWORD code;
        const char* says;
    } refused[] = {
        {{"sid-type", "restricted"}, ERROR_INVALID_LEVEL, "the SID type: Not supported by this system."},
        {{"privileges", "SeBackupPrivilege"},
         ERROR_INVALID_LEVEL,
         "the required privileges: Not supported by this system."},
        {{"sid-type", "open"}, ERROR_INVALID_PARAMETER, "sid-type takes none, unrestricted or restricted."},
        {{"privileges", "SeFlyingPrivilege"}, ERROR_INVALID_PARAMETER, "\"SeFlyingPrivilege\" is no privilege"},
        {{"preshutdown", "soon"}, ERROR_INVALID_PARAMETER, "preshutdown takes a whole number of milliseconds"},
        {{"security", "D:(A;;GA;;;SY)(A;;GA;;;BA)"},
         ERROR_NOT_SUPPORTED,
         "the security descriptor: Not supported by this system."},
        {{"security", "O:BAD:(A;;GA;;;SY)"}, ERROR_INVALID_PARAMETER, "only: the owner (O:) is not changed here."},
        {{"security", "D:(A;;GA;;;SY)S:(AU;FA;GA;;;WD)"},
         ERROR_INVALID_PARAMETER,
         "only: the system ACL (S:) is not changed here."},
        {{"security", "D:(A;;GA;;;NOBODY)"},
         ERROR_INVALID_PARAMETER,
         "security takes the D: part of an SDDL text: the system does not read this one."},
    };
    for (const auto& c : refused) {
        std::vector<std::string> words = {"set", name};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const cli::Run run = cli::Korvaldc(words);
        EXPECT_EQ(c.code, run.exitCode) << c.words[0] << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
    }
    EXPECT_EQ(7000u, Config(name)["preshutdown_ms"]);
}

// Wine keeps no triggers (it answers ERROR_INVALID_LEVEL to reading them, and
// RPC_S_INVALID_TAG to the wide write): config shows null and the window's
// note, set exits with the read's code and a line naming the setting before
// anything is written, and a line that is no trigger is refused as such first.
TEST(Config, WineKeepsNoTriggersConfigShowsNullAndSetNamesThem)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvCt"));
    ASSERT_TRUE(
        support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost, nullptr, "Trig Test"));
    EXPECT_TRUE(Config(name)["triggers"].is_null()) << Config(name)["triggers"];
    const cli::Run text = cli::Korvaldc({"config", name});
    EXPECT_NE(std::string::npos, text.out.find("Triggers: (Not supported by this system.)")) << text.out;

    const struct {
        std::vector<std::string> words;
        DWORD code;
        const char* says;
    } refused[] = {
        {{"start/networkon", "stop/portclose/5001;TCP"},
         ERROR_INVALID_LEVEL,
         "the triggers: Not supported by this system."},
        {{"delete"}, ERROR_INVALID_LEVEL, "the triggers: Not supported by this system."},
        {{"start/weather"}, ERROR_INVALID_PARAMETER, "\"weather\" is no trigger: device, custom,"},
        {{"start/levelcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/256"},
         ERROR_INVALID_PARAMETER,
         "levelcustom takes one level from 0 to 255."},
    };
    for (const auto& c : refused) {
        std::vector<std::string> words = {"set", name, "trigger"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const cli::Run run = cli::Korvaldc(words);
        EXPECT_EQ(c.code, run.exitCode) << c.words[0] << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
    }
}

struct SetRow {
    std::vector<std::string> words; // after NAME
    const char* value;              // registry value checked
    DWORD dword;                    // its number, for a REG_DWORD
    const char* text;               // or its text
};

TEST(Set, WritesEachFieldWhereTheScmKeepsIt)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvSa"));
    const std::string other = cleanup.Add(support::UniqueName("KvSb"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    ASSERT_TRUE(support::CreateService(other, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));

    const SetRow rows[] = {
        {{"display", "Shown Name"}, "DisplayName", 0, "Shown Name"},
        {{"description", "What it does"}, "Description", 0, "What it does"},
        {{"path", "C:\\windows\\system32\\svchost.exe -k x"},
         "ImagePath",
         0,
         "C:\\windows\\system32\\svchost.exe -k x"},
        {{"type", "shared"}, "Type", SERVICE_WIN32_SHARE_PROCESS, nullptr},
        {{"interactive", "on"}, "Type", SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS, nullptr},
        {{"interactive", "off"}, "Type", SERVICE_WIN32_SHARE_PROCESS, nullptr},
        {{"start", "disabled"}, "Start", SERVICE_DISABLED, nullptr},
        {{"error", "severe"}, "ErrorControl", SERVICE_ERROR_SEVERE, nullptr},
    };
    for (const SetRow& row : rows) {
        SCOPED_TRACE(row.words[0] + " " + row.words[1]);
        std::vector<std::string> arguments = {"set", name};
        arguments.insert(arguments.end(), row.words.begin(), row.words.end());
        const cli::Run run = cli::Korvaldc(arguments);
        EXPECT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ("", run.err);
        if (row.text) {
            std::string text;
            ASSERT_TRUE(support::ReadString(name, row.value, text));
            EXPECT_EQ(row.text, text);
        } else {
            DWORD number = 0;
            ASSERT_TRUE(support::ReadDword(name, row.value, number));
            EXPECT_EQ(row.dword, number);
        }
    }

    // Dependencies: services and groups, then none at all.
    ASSERT_EQ(0u, cli::Korvaldc({"set", name, "depend", other, "+KvGroup"}).exitCode);
    EXPECT_EQ(std::vector<std::string>{other}, support::ReadMultiString(name, "DependOnService"));
    EXPECT_EQ(std::vector<std::string>{"KvGroup"}, support::ReadMultiString(name, "DependOnGroup"));
    const nlohmann::json config = Config(name);
    EXPECT_EQ((nlohmann::json{other, "+KvGroup"}), config["depends_on"]);
    EXPECT_EQ(nlohmann::json::array({name}), Config(other)["dependents"]);
    ASSERT_EQ(0u, cli::Korvaldc({"set", name, "depend"}).exitCode);
    EXPECT_TRUE(support::ReadMultiString(name, "DependOnService").empty());
    EXPECT_TRUE(support::ReadMultiString(name, "DependOnGroup").empty());
}

TEST(Set, RefusesBadWordsAndUnknownServicesWithTheirCodes)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvSc"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    const struct {
        std::vector<std::string> words;
        DWORD code;
    } rows[] = {
        {{"colour", "red"}, ERROR_INVALID_PARAMETER},
        {{"start", "sometimes"}, ERROR_INVALID_PARAMETER},
        {{"interactive", "maybe"}, ERROR_INVALID_PARAMETER},
        {{"display", "a", "b"}, ERROR_INVALID_PARAMETER},
        {{"depend", "X", "x"}, ERROR_INVALID_PARAMETER},
        {{"display", "x", "--password-stdin"}, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words[0]);
        std::vector<std::string> arguments = {"set", name};
        arguments.insert(arguments.end(), row.words.begin(), row.words.end());
        const cli::Run run = cli::Korvaldc(arguments);
        EXPECT_EQ(row.code, run.exitCode);
        EXPECT_FALSE(run.err.empty());
    }
    DWORD start = 0;
    ASSERT_TRUE(support::ReadDword(name, "Start", start));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), start) << "nothing written";

    const cli::Run missing = cli::Korvaldc({"set", support::UniqueName("KvSx"), "display", "x"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), missing.exitCode);
}
} // namespace
