#include <gtest/gtest.h>

#include "services/scm/ConfigRules.h"

namespace
{

TEST(ConfigRulesTest, StartTypeListMapsBothWaysWithTheDelayedFlag)
{
    struct Case {
        int index;
        DWORD startType;
        bool delayed;
    };
    const Case cases[] = {{0, SERVICE_BOOT_START, false},   {1, SERVICE_SYSTEM_START, false},
                          {2, SERVICE_AUTO_START, false},   {3, SERVICE_AUTO_START, true},
                          {4, SERVICE_DEMAND_START, false}, {5, SERVICE_DISABLED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.index, scm::StartTypeIndex(c.startType, c.delayed));
        DWORD startType = 99;
        bool delayed = !c.delayed;
        ASSERT_TRUE(scm::StartTypeFromIndex(c.index, &startType, &delayed));
        EXPECT_EQ(c.startType, startType);
        EXPECT_EQ(c.delayed, delayed);
    }
    // The flag counts only with the automatic start; unknown values have no entry.
    EXPECT_EQ(4, scm::StartTypeIndex(SERVICE_DEMAND_START, true));
    EXPECT_EQ(-1, scm::StartTypeIndex(7, false));
    DWORD startType = 99;
    bool delayed = false;
    EXPECT_FALSE(scm::StartTypeFromIndex(-1, &startType, &delayed));
    EXPECT_FALSE(scm::StartTypeFromIndex(6, &startType, &delayed));
    EXPECT_EQ(99u, startType);
}

TEST(ConfigRulesTest, ServiceTypeAndErrorControlIndexes)
{
    const struct {
        DWORD type;
        int index;
    } types[] = {{0x10, 0}, {0x110, 0}, {0x20, 1}, {0x120, 1}, {0x1, 2}, {0x2, 3}, {0x50, -1}, {0x30, -1}, {0, -1}};
    for (const auto& c : types)
        EXPECT_EQ(c.index, scm::ServiceTypeIndex(c.type)) << std::hex << c.type;
    const struct {
        DWORD value;
        int index;
    } errors[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {0xFFFFFFFF, -1}};
    for (const auto& c : errors)
        EXPECT_EQ(c.index, scm::ErrorControlIndex(c.value)) << c.value;
}

TEST(ConfigRulesTest, AccountKindOfTheNameTheScmHolds)
{
    const struct {
        const char* account;
        scm::AccountKind kind;
    } cases[] = {{"LocalSystem", scm::AccountKind::LocalSystem},
                 {"localsystem", scm::AccountKind::LocalSystem},
                 {".\\LocalSystem", scm::AccountKind::LocalSystem},
                 {"", scm::AccountKind::LocalSystem}, // the SCM's default for a Win32 service
                 {"NT AUTHORITY\\LocalService", scm::AccountKind::LocalService},
                 {"nt authority\\localservice", scm::AccountKind::LocalService},
                 {"NT AUTHORITY\\NetworkService", scm::AccountKind::NetworkService},
                 {"LocalService", scm::AccountKind::LocalService},
                 {".\\bob", scm::AccountKind::Named},
                 {"DOMAIN\\alice", scm::AccountKind::Named}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(scm::AccountKindOf(c.account))) << c.account;
}

TEST(ConfigRulesTest, AccountNameForScmPrependsDotBackslashOnlyToABareName)
{
    const struct {
        scm::AccountKind kind;
        const char* typed;
        const char* sent;
        const char* lookedUp;
    } cases[] = {
        {scm::AccountKind::LocalSystem, "ignored", "LocalSystem", "LocalSystem"},
        {scm::AccountKind::LocalService, "", "NT AUTHORITY\\LocalService", "NT AUTHORITY\\LocalService"},
        {scm::AccountKind::NetworkService, "x", "NT AUTHORITY\\NetworkService", "NT AUTHORITY\\NetworkService"},
        {scm::AccountKind::Named, "bob", ".\\bob", "bob"},
        {scm::AccountKind::Named, ".\\bob", ".\\bob", "bob"},
        {scm::AccountKind::Named, "DOMAIN\\alice", "DOMAIN\\alice", "DOMAIN\\alice"},
        {scm::AccountKind::Named, "alice@example.com", "alice@example.com", "alice@example.com"},
        {scm::AccountKind::Named, "a b", ".\\a b", "a b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string sent = scm::AccountNameForScm(c.kind, c.typed);
        EXPECT_EQ(c.sent, sent);
        EXPECT_EQ(c.lookedUp, scm::AccountNameForLookup(sent));
    }
}

// Every way an account reaches the SCM (korvaldc's options, the services
// file, the properties window's "This account") goes through this one rule.
TEST(ConfigRulesTest, EveryAccountTheSystemLogsOnItselfIsStoredByItsOwnNameWithoutPassword)
{
    const struct {
        const char* typed;
        const char* stored;
        bool password; // takes a password and is granted the logon right
    } cases[] = {
        // The built-in accounts, however spelt.
        {"LocalSystem", "LocalSystem", false},
        {"Local System", "LocalSystem", false},
        {"NT AUTHORITY\\SYSTEM", "LocalSystem", false},
        {"nt authority\\localsystem", "LocalSystem", false},
        {"LocalService", "NT AUTHORITY\\LocalService", false},
        {"Local Service", "NT AUTHORITY\\LocalService", false},
        {"LOCAL SERVICE", "NT AUTHORITY\\LocalService", false},
        {"NT AUTHORITY\\LOCAL SERVICE", "NT AUTHORITY\\LocalService", false},
        {"NT AUTHORITY\\LocalService", "NT AUTHORITY\\LocalService", false},
        {".\\LocalService", "NT AUTHORITY\\LocalService", false},
        {"NetworkService", "NT AUTHORITY\\NetworkService", false},
        {"network service", "NT AUTHORITY\\NetworkService", false},
        {"NT AUTHORITY\\Network Service", "NT AUTHORITY\\NetworkService", false},
        // Virtual accounts and managed service accounts.
        {"NT SERVICE\\MyApp", "NT SERVICE\\MyApp", false},
        {"nt service\\MyApp", "NT SERVICE\\MyApp", false},
        {"DOMAIN\\gmsa$", "DOMAIN\\gmsa$", false},
        {"gmsa$", "gmsa$", false},
        // Accounts with a password of their own.
        {"bob", ".\\bob", true},
        {".\\bob", ".\\bob", true},
        {"DOMAIN\\alice", "DOMAIN\\alice", true},
        {"alice@example.com", "alice@example.com", true},
        {"NT AUTHORITY\\Someone", "NT AUTHORITY\\Someone", true},
        {"NT SERVICEX\\Web", "NT SERVICEX\\Web", true},
        {"Local Service Desk", ".\\Local Service Desk", true},
        {"$", ".\\$", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // As korvaldc and the services file take it, and as the window's "This account" does.
        EXPECT_EQ(c.stored, scm::AccountNameForScm(scm::AccountKindOf(c.typed), c.typed));
        EXPECT_EQ(c.stored, scm::AccountNameForScm(scm::AccountKind::Named, c.typed));
        EXPECT_EQ(c.password, scm::AccountTakesPassword(c.typed));
        EXPECT_EQ(c.password, scm::AccountTakesPassword(c.stored));
    }
}

TEST(ConfigRulesTest, RecoveryNumbersAreWholeAndWithinTheFieldsOfTheScm)
{
    const struct {
        const char* text;
        DWORD max;
        bool valid;
        DWORD value;
    } cases[] = {{"0", scm::kMaxResetDays, true, 0},           {"49710", scm::kMaxResetDays, true, 49710},
                 {" 7 ", scm::kMaxResetDays, true, 7},         {"007", scm::kMaxResetDays, true, 7},
                 {"49711", scm::kMaxResetDays, false, 0},      {"71582", scm::kMaxRestartMinutes, true, 71582},
                 {"71583", scm::kMaxRestartMinutes, false, 0}, {"", scm::kMaxResetDays, false, 0},
                 {"  ", scm::kMaxResetDays, false, 0},         {"-1", scm::kMaxResetDays, false, 0},
                 {"+1", scm::kMaxResetDays, false, 0},         {"1.5", scm::kMaxResetDays, false, 0},
                 {"1e3", scm::kMaxResetDays, false, 0},        {"abc", scm::kMaxResetDays, false, 0},
                 {"4294967296", scm::kMaxResetDays, false, 0}, {"99999999999999999999", scm::kMaxResetDays, false, 0},
                 {"1 2", scm::kMaxResetDays, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.text + "]");
        DWORD value = 12345;
        EXPECT_EQ(c.valid, scm::ParseBoundedNumber(c.text, c.max, &value));
        EXPECT_EQ(c.valid ? c.value : 12345u, value);
    }
    // The bounds are the largest that fit the SCM's seconds and milliseconds.
    EXPECT_LE(static_cast<unsigned long long>(scm::kMaxResetDays) * 86400, 0xFFFFFFFFull);
    EXPECT_GT(static_cast<unsigned long long>(scm::kMaxResetDays + 1) * 86400, 0xFFFFFFFFull);
    EXPECT_LE(static_cast<unsigned long long>(scm::kMaxRestartMinutes) * 60000, 0xFFFFFFFFull);
    EXPECT_GT(static_cast<unsigned long long>(scm::kMaxRestartMinutes + 1) * 60000, 0xFFFFFFFFull);
}

TEST(ConfigRulesTest, FailureCommandJoinsAndSplitsBack)
{
    const struct {
        const char* program;
        const char* parameters;
        const char* command;
    } cases[] = {{"", "", ""},
                 {"C:\\tools\\notify.exe", "", "C:\\tools\\notify.exe"},
                 {"C:\\tools\\notify.exe", "/fail %1%", "C:\\tools\\notify.exe /fail %1%"},
                 {"C:\\Program Files\\n.exe", "-x", "\"C:\\Program Files\\n.exe\" -x"},
                 {"C:\\Program Files\\n.exe", "", "\"C:\\Program Files\\n.exe\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.command, scm::JoinFailureCommand(c.program, c.parameters));
        std::string program, parameters;
        scm::SplitFailureCommand(c.command, &program, &parameters);
        EXPECT_EQ(c.program, program);
        EXPECT_EQ(c.parameters, parameters);
    }
    // Commands another tool wrote.
    std::string program, parameters;
    scm::SplitFailureCommand("\"unterminated path", &program, &parameters);
    EXPECT_EQ("unterminated path", program);
    EXPECT_EQ("", parameters);
    scm::SplitFailureCommand("a.exe    b  c", &program, &parameters);
    EXPECT_EQ("a.exe", program);
    EXPECT_EQ("b  c", parameters);
}

TEST(ConfigRulesTest, MultiStringsSplitAndJoin)
{
    const char list[] = "A\0+G\0B\0\0ignored\0";
    EXPECT_EQ((std::vector<std::string>{"A", "+G", "B"}), scm::SplitMultiString(list, sizeof(list)));
    // A last entry without its NUL still counts; the length bounds the read.
    EXPECT_EQ((std::vector<std::string>{"A", "+"}), scm::SplitMultiString(list, 3));
    EXPECT_TRUE(scm::SplitMultiString("", 1).empty());
    EXPECT_TRUE(scm::SplitMultiString(nullptr, 10).empty());

    EXPECT_EQ(std::string("A\0+G\0\0", 6), scm::JoinMultiString({"A", "+G"}));
    // None at all: an empty list, double NUL, which removes every dependency.
    EXPECT_EQ(std::string("\0\0", 2), scm::JoinMultiString({}));
    EXPECT_EQ(std::string("A\0\0", 3), scm::JoinMultiString({"", "A", ""}));
}

TEST(ConfigRulesTest, DependsOnByNameOrThroughTheGroup)
{
    using List = std::vector<std::string>;
    const struct {
        List services;
        List groups;
        const char* group;
        bool depends;
    } cases[] = {{{"Target"}, {}, "", true},
                 {{"TARGET"}, {}, "", true},
                 {{"Other", "target"}, {}, "", true},
                 {{"Targets"}, {}, "", false},
                 {{}, {"Net"}, "Net", true},
                 {{}, {"net"}, "NET", true},
                 {{}, {"Net"}, "", false},
                 {{}, {"Net"}, "Netx", false},
                 {{"+Net"}, {}, "Net", true}, // a group listed among the services
                 {{"+Net"}, {}, "", false},
                 {{"+Target"}, {}, "", false}, // a group named as the service is no dependency on it
                 {{}, {""}, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.services.size()));
        EXPECT_EQ(c.depends, scm::DependsOn(c.services, c.groups, "Target", c.group));
    }
}

} // namespace
