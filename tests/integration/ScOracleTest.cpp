// A service installed through the window and the same service installed by the
// system's own `sc create` must leave the same values in the registry.
#include <map>
#include <string>
#include <vector>

#include "integration/Harness.h"
#include "integration/WindowRunner.h"

namespace
{

struct Value {
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Value& other) const { return type == other.type && data == other.data; }
};

// Every value of the service's key, by name.
std::map<std::string, Value> ServiceValues(const std::string& name)
{
    std::map<std::string, Value> values;
    HKEY key = nullptr;
    const std::string path = support::ServiceKeyPath(name);
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char valueName[512];
        DWORD nameSize = sizeof(valueName);
        DWORD type = 0;
        DWORD size = 0;
        if (::RegEnumValueA(key, index, valueName, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        Value value{type, std::vector<BYTE>(size)};
        nameSize = sizeof(valueName);
        ::RegEnumValueA(key, index, valueName, &nameSize, nullptr, &type, value.data.data(), &size);
        value.data.resize(size);
        values[valueName] = value;
    }
    ::RegCloseKey(key);
    return values;
}

std::string Describe(const std::map<std::string, Value>& values)
{
    std::string text;
    for (const auto& entry : values) {
        text += entry.first + "(" + std::to_string(entry.second.type) + ")=";
        for (BYTE b : entry.second.data)
            text += b >= 32 && b < 127 ? std::string(1, static_cast<char>(b)) : "\\" + std::to_string(b);
        text += "; ";
    }
    return text;
}

// Runs sc.exe with the arguments; its exit code, or -1 when it could not start.
long RunSc(const std::string& arguments)
{
    std::string command = "sc.exe " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<long>(exitCode);
}

class ScOracleTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : created)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }
    std::vector<std::string> created;
};

TEST_F(ScOracleTest, WindowAndScCreateLeaveTheSameRegistryValues)
{
    struct Row {
        int typeIndex;
        bool interactive;
        int startIndex;
        int errorIndex;
        const char* scOptions;
        const char* path;
    };
    const Row rows[] = {
        {0, false, 3, 0, "type= own start= demand error= ignore", "C:\\windows\\system32\\svchost.exe"},
        {1, false, 4, 1, "type= share start= auto error= normal", "C:\\windows\\system32\\svchost.exe -k Korvald"},
        {0, true, 2, 1, "type= own type= interact start= disabled error= normal", "C:\\windows\\system32\\svchost.exe"},
        {2, false, 1, 1, "type= kernel start= system error= normal", "C:\\windows\\system32\\drivers\\null.sys"},
        {3, false, 0, 0, "type= filesys start= boot error= ignore", "C:\\windows\\system32\\drivers\\null.sys"},
    };
    harness::WindowRunner runner;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scOptions);
        const std::string ours = support::UniqueName("KvOracleW");
        const std::string theirs = support::UniqueName("KvOracleS");
        created.push_back(ours);
        created.push_back(theirs);
        const std::string displayName = "Korvald oracle " + std::to_string(created.size());

        harness::Form form;
        form.name = ours;
        form.displayName = displayName + " W";
        form.path = row.path;
        form.typeIndex = row.typeIndex;
        form.interactive = row.interactive;
        form.startIndex = row.startIndex;
        form.errorIndex = row.errorIndex;
        runner.RunMainWindow([&](CInstallerDlg& dialog) {
            harness::FillForm(dialog, form);
            dialog.OnInstall();
        });
        ASSERT_EQ(0, RunSc("create " + theirs + " binpath= \"" + row.path + "\" " + row.scOptions +
                           " group= \"\" displayname= \"" + displayName + " S\""));

        std::map<std::string, Value> mine = ServiceValues(ours);
        std::map<std::string, Value> reference = ServiceValues(theirs);
        ASSERT_FALSE(reference.empty());
        // Two services cannot share a display name: each has its own, the rest is alike.
        const std::string ownDisplay = displayName + " W";
        const std::string scDisplay = displayName + " S";
        EXPECT_EQ((Value{REG_SZ, std::vector<BYTE>(ownDisplay.c_str(), ownDisplay.c_str() + ownDisplay.size() + 1)}),
                  mine["DisplayName"]);
        EXPECT_EQ((Value{REG_SZ, std::vector<BYTE>(scDisplay.c_str(), scDisplay.c_str() + scDisplay.size() + 1)}),
                  reference["DisplayName"]);
        mine.erase("DisplayName");
        reference.erase("DisplayName");
        EXPECT_EQ(Describe(reference), Describe(mine));
    }
}

} // namespace
