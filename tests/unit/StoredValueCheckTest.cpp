// A value a services file gives one of the host's settings, against that
// setting's row: its kind, and the words or bounds of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/hosting/HostedSettings.h"

namespace
{
struct Row {
    const char* name;
    DWORD type;
    std::string text;
    DWORD number;
    std::vector<std::string> list;
    const char* takes; // null: the host uses it
};

TEST(StoredValueCheck, EachSettingTakesItsKindAndItsOwnWords)
{
    const Row rows[] = {
        {"AppThrottle", REG_DWORD, "", 1500, {}, nullptr},
        {"AppThrottle", REG_SZ, "1500", 0, {}, "takes a whole number: the host reads a REG_DWORD here."},
        {"AppThrottle", REG_QWORD, "", 0, {}, "takes a whole number: the host reads a REG_DWORD here."},
        {"AppStopMethodSkip", REG_DWORD, "", 15, {}, nullptr},
        {"AppStopMethodSkip",
         REG_DWORD,
         "",
         16,
         {},
         "takes the sum of the steps skipped: 1 (Ctrl+C), 2 (WM_CLOSE), 4 (WM_QUIT), 8 (ending it)."},
        {"AppPriority", REG_DWORD, "", NORMAL_PRIORITY_CLASS, {}, nullptr},
        {"AppPriority", REG_DWORD, "", 3, {}, "takes a priority class the system knows."},
        {"AppExit", REG_SZ, "exit", 0, {}, nullptr},
        {"AppExit", REG_SZ, "Suicide", 0, {}, nullptr},
        {"AppExit", REG_SZ, "", 0, {}, nullptr},
        {"AppExit", REG_SZ, "Explode", 0, {}, "takes Restart, Ignore or Exit."},
        {"AppExit", REG_DWORD, "", 1, {}, "takes Restart, Ignore or Exit."},
        {"Application", REG_EXPAND_SZ, "C:\\a.exe", 0, {}, nullptr},
        {"Application", REG_SZ, "", 0, {}, "cannot be empty: it holds the program to run."},
        {"AppStdout", REG_DWORD, "", 1, {}, "takes a text: the host reads a string value here."},
        {"AppAffinity", REG_SZ, "0-1,3", 0, {}, nullptr},
        {"AppAffinity", REG_SZ, "", 0, {}, nullptr},
        {"AppAffinity", REG_SZ, "many", 0, {}, "takes a list of processors such as 0-1,3."},
        {"KorvaldRotateAt", REG_SZ, "daily", 0, {}, nullptr},
        {"KorvaldRotateAt", REG_SZ, "weekly", 0, {}, "takes hourly or daily."},
        {"AppEnvironmentExtra", REG_MULTI_SZ, "", 0, {"A=1", "=C:=C:\\"}, nullptr},
        {"AppEnvironmentExtra", REG_MULTI_SZ, "", 0, {"A"}, "takes NAME=VALUE entries."},
        {"AppEnvironmentExtra", REG_DWORD, "", 0, {}, "takes an array of texts."},
    };
    for (const Row& row : rows) {
        const hosted::Value* value = hosted::FindValueNoCase(row.name);
        ASSERT_NE(nullptr, value) << row.name;
        std::string takes;
        const bool used = hosted::CheckStoredValue(*value, row.type, row.text, row.number, row.list, &takes);
        EXPECT_EQ(row.takes == nullptr, used) << row.name << " " << row.text << row.number;
        if (row.takes) {
            EXPECT_EQ(row.takes, takes) << row.name;
        }
    }
    EXPECT_EQ(hosted::FindValue("AppThrottle"), hosted::FindValueNoCase("appthrottle"));
    EXPECT_EQ(nullptr, hosted::FindValueNoCase("KvNotTheHosts"));
}
} // namespace
