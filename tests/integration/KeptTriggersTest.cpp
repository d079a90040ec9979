// A service's triggers: Wine's own answer, and the test variant of the
// platform layer keeping them as Windows does, written by the one write of a
// change, read back through both calls, and carried by export and apply.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/Harness.h"
#include "platform/KeptConfig.h"
#include "platform/Scm.h"
#include "platform/ServiceTriggerInfo.h"
#include "services/manifest/ManifestCommands.h"
#include "services/scm/ScmQueries.h"
#include "services/scm/ServiceConfig.h"
#include "services/settings/TriggerWords.h"
#include "support/Names.h"
#include "support/Scm.h"

namespace
{
const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

scm::ServiceTrigger Trigger(const std::string& line)
{
    scm::ServiceTrigger trigger;
    std::string problem;
    EXPECT_TRUE(settings::TriggerFromWords(line, trigger, problem)) << problem;
    return trigger;
}

// One of each kind, with several data items, every data type, an unknown
// subtype and a data item no words say.
std::vector<scm::ServiceTrigger> EveryKind()
{
    std::vector<scm::ServiceTrigger> triggers;
    for (
        const char* line :
        {"start/networkon", "stop/domainleave", "start/portopen/5001;UDP;C:\\svc\\k.exe;KvSvc",
         "start/device/53f56307-b6bf-11d0-94f2-00a0c91efb8b/USBSTOR\\GenDisk/USB\\VID_1234",
         "start/custom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/ABCDABCD/01",
         "stop/strcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/one/two",
         "start/levelcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/4",
         "start/keywordanycustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/0x123456789ABCDEF0",
         "stop/keywordallcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/0xFF", "start/machinepolicy",
         "start/rpcinterface/bc90d167-9470-4139-a9ba-be0bbbf5b74d", "start/namedpipe/KvPipe",
         R"({"action":"start","type":"ip_address","subtype":"0b5a3b2c-1d2e-4f50-8a9b-0c1d2e3f4a5b","data":[{"strings":["a","b"]},{"type":9,"bytes":"0102"}]})"})
        triggers.push_back(Trigger(line));
    return triggers;
}

class KeptTriggersTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        name = cleanup.Add(support::UniqueName("KvTrig"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    }

    scm::ServiceConfig Read(base::TextEncoding encoding = base::TextEncoding::Ansi)
    {
        scm::ServiceConfig config;
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, scm::kConfigReadAccess);
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), scm::ReadServiceConfig(service.get(), name, &config, encoding));
        return config;
    }

    scm::WriteResult Write(const scm::ServiceConfig& from, const scm::ServiceConfig& to)
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG);
        return scm::WriteServiceConfig(service.get(), from, to, nullptr);
    }

    // QueryServiceConfig2A or W of the triggers into one block, as the SCM answers it.
    std::vector<BYTE> Block(bool wide)
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_QUERY_CONFIG);
        const auto query = wide ? platform::QueryServiceConfig2W : platform::QueryServiceConfig2A;
        DWORD needed = 0;
        EXPECT_FALSE(query(service.get(), SERVICE_CONFIG_TRIGGER_INFO, nullptr, 0, &needed));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), ::GetLastError());
        std::vector<BYTE> block(needed);
        EXPECT_TRUE(query(service.get(), SERVICE_CONFIG_TRIGGER_INFO, block.data(), needed, &needed));
        return block;
    }

    support::ServiceCleanup cleanup;
    std::string name;
};

// Wine keeps no triggers: its read answers ERROR_INVALID_LEVEL, and its wide
// write RPC_S_INVALID_TAG (its service manager's interface has no form of the
// record). The read marks the item as one the system does not keep, and the
// write of a change to it goes on past it.
TEST_F(KeptTriggersTest, WineAnswersThatItHasNoTriggers)
{
    const scm::ServiceConfig current = Read();
    EXPECT_EQ(scm::ItemState::NotSupported, current.triggers.state);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), current.triggers.error);

    scm::ServiceConfig desired = current;
    desired.triggers = {scm::ItemState::Read, 0, {Trigger("start/networkon")}};
    desired.preshutdownTimeout.value = current.preshutdownTimeout.value + 1000;
    const scm::WriteResult result = Write(current, desired);
    EXPECT_FALSE(result.failed) << result.error;
    EXPECT_EQ(std::vector<scm::ConfigPart>{scm::ConfigPart::Triggers}, result.unsupported);
    EXPECT_EQ(static_cast<DWORD>(RPC_S_INVALID_TAG), result.unsupportedError);
    EXPECT_TRUE(result.Wrote(scm::ConfigPart::Preshutdown));
}

TEST_F(KeptTriggersTest, EveryKindIsWrittenReadBackThroughBothReadsAndRemoved)
{
    harness::WindowsExtendedConfig windows;
    const scm::ServiceConfig current = Read();
    ASSERT_TRUE(current.triggers.Available());
    EXPECT_TRUE(current.triggers.value.empty()) << "a new service has none";

    scm::ServiceConfig desired = current;
    desired.triggers.value = EveryKind();
    const scm::WriteResult result = Write(current, desired);
    EXPECT_FALSE(result.failed) << result.error;
    EXPECT_EQ(std::vector<scm::ConfigPart>{scm::ConfigPart::Triggers}, result.written);
    for (const base::TextEncoding encoding : {base::TextEncoding::Ansi, base::TextEncoding::Utf8}) {
        const scm::ServiceConfig again = Read(encoding);
        ASSERT_TRUE(again.triggers.Available());
        EXPECT_TRUE(again.triggers.value == desired.triggers.value);
    }

    // Both calls answer one block in Windows' layout: the record first, and
    // everything it points to inside the block.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "QueryServiceConfig2W" : "QueryServiceConfig2A");
        const std::vector<BYTE> block = Block(wide);
        const BYTE* begin = block.data();
        const BYTE* end = begin + block.size();
        const auto inside = [&](const void* at, size_t size) {
            return at >= begin && static_cast<const BYTE*>(at) + size <= end;
        };
        const auto* info = reinterpret_cast<const SERVICE_TRIGGER_INFO*>(begin);
        ASSERT_EQ(EveryKind().size(), info->cTriggers);
        EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pTriggers), begin + sizeof(SERVICE_TRIGGER_INFO));
        for (DWORD i = 0; i < info->cTriggers; ++i) {
            const SERVICE_TRIGGER& trigger = info->pTriggers[i];
            EXPECT_EQ(desired.triggers.value[i].type, trigger.dwTriggerType);
            ASSERT_TRUE(inside(trigger.pTriggerSubtype, sizeof(GUID)));
            ASSERT_EQ(desired.triggers.value[i].data.size(), trigger.cDataItems);
            for (DWORD j = 0; j < trigger.cDataItems; ++j) {
                const SERVICE_TRIGGER_SPECIFIC_DATA_ITEM& item = trigger.pDataItems[j];
                ASSERT_TRUE(inside(&item, sizeof(item)));
                ASSERT_TRUE(inside(item.pData, item.cbData));
                EXPECT_EQ(desired.triggers.value[i].data[j].bytes,
                          std::vector<BYTE>(item.pData, item.pData + item.cbData));
            }
        }
    }

    // The narrow change keeps the same record.
    {
        GUID subtype{};
        const std::vector<BYTE>& bytes = desired.triggers.value[0].subtype;
        memcpy(&subtype, bytes.data(), sizeof(subtype));
        SERVICE_TRIGGER one{SERVICE_TRIGGER_TYPE_IP_ADDRESS_AVAILABILITY, SERVICE_TRIGGER_ACTION_SERVICE_STOP, &subtype,
                            0, nullptr};
        SERVICE_TRIGGER_INFO info{1, &one, nullptr};
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, SERVICE_CHANGE_CONFIG);
        ASSERT_TRUE(platform::ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_TRIGGER_INFO, &info));
    }
    const scm::ServiceConfig narrow = Read();
    ASSERT_EQ(1u, narrow.triggers.value.size());
    EXPECT_EQ("stop/networkon", settings::WordsOfTrigger(narrow.triggers.value[0]));

    // None at all (a count of 0) removes every trigger.
    scm::ServiceConfig none = narrow;
    none.triggers.value.clear();
    EXPECT_TRUE(Write(narrow, none).Wrote(scm::ConfigPart::Triggers));
    EXPECT_TRUE(Read().triggers.value.empty());
    EXPECT_EQ(sizeof(SERVICE_TRIGGER_INFO), Block(true).size());
}

std::string Export(const std::string& name)
{
    std::vector<manifest::Entry> exported;
    manifest::Error error;
    EXPECT_TRUE(manifest::ExportServices({name}, &exported, &error)) << error.message;
    return manifest::Write(exported);
}

manifest::ApplyResult Apply(const std::string& file)
{
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    EXPECT_TRUE(manifest::Parse(file, &entries, &error)) << error.message;
    manifest::ApplyOptions options;
    options.environment = [](const std::string&, std::string*) { return false; };
    return manifest::ApplyEntries(entries, options);
}

// On a system that keeps every item, a service holding every kind of trigger
// and its privileges, exported, removed, applied from the export and exported
// again, gives the same file.
TEST_F(KeptTriggersTest, ExportApplyExportIsTheSameFileWithTriggersAndPrivileges)
{
    harness::WindowsExtendedConfig windows;
    const scm::ServiceConfig current = Read();
    scm::ServiceConfig desired = current;
    desired.triggers.value = EveryKind();
    desired.requiredPrivileges.value = {"SeChangeNotifyPrivilege", "SeBackupPrivilege"};
    desired.sidType.value = SERVICE_SID_TYPE_UNRESTRICTED;
    ASSERT_FALSE(Write(current, desired).failed);

    const std::string first = Export(name);
    ASSERT_NE(std::string::npos, first.find("\"triggers\"")) << first;
    ASSERT_NE(std::string::npos, first.find("\"required_privileges\"")) << first;
    {
        const platform::ScHandle scm = scm::OpenServiceManager(SC_MANAGER_CONNECT);
        const platform::ScHandle service = scm::OpenNamedService(scm.get(), name, DELETE);
        ASSERT_TRUE(platform::DeleteService(service.get()));
    }
    for (int i = 0; i < 200 && support::ServiceExists(name); ++i)
        Sleep(100);
    ASSERT_FALSE(support::ServiceExists(name));

    const manifest::ApplyResult created = Apply(first);
    ASSERT_EQ(1u, created.done.size()) << created.failure.message;
    EXPECT_EQ(manifest::Action::Created, created.done[0].action);
    EXPECT_TRUE(Read().triggers.value == desired.triggers.value);
    EXPECT_EQ(first, Export(name));

    const manifest::ApplyResult again = Apply(first);
    ASSERT_EQ(1u, again.done.size()) << again.failure.message;
    EXPECT_EQ(manifest::Action::Unchanged, again.done[0].action);
}

} // namespace
