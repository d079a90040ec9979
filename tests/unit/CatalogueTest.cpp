// The configuration items both the properties window and korvaldc set walk:
// each says that a change is its own and no other item's, and each is written
// with the SCM's items its row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

#include "services/settings/Catalogue.h"
#include "services/settings/TriggerWords.h"
#include "SampleConfig.h"

namespace
{
scm::ServiceTrigger Trigger(const char* line)
{
    scm::ServiceTrigger trigger;
    std::string problem;
    EXPECT_TRUE(settings::TriggerFromWords(line, trigger, problem)) << problem;
    return trigger;
}

// Started automatically, with a dependency and a restart among its recovery
// actions, so that every item has something to change from.
scm::ServiceConfig Sample()
{
    scm::ServiceConfig config = SampleConfig();
    config.startType = SERVICE_AUTO_START;
    config.dependencies = {"Alpha"};
    config.failureActions.value.resetPeriod = 86400;
    config.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
    config.sidType = {scm::ItemState::Read, 0, SERVICE_SID_TYPE_UNRESTRICTED};
    config.requiredPrivileges = {scm::ItemState::Read, 0, {"SeChangeNotifyPrivilege"}};
    config.preshutdownTimeout = {scm::ItemState::Read, 0, 180000};
    config.triggers = {scm::ItemState::Read, 0, {Trigger("start/domainjoin")}};
    config.security = {scm::ItemState::Read, 0, "D:(A;;GA;;;SY)(A;;GA;;;BA)"};
    return config;
}

struct Case {
    const char* what;
    settings::Id item;
    std::function<void(scm::ServiceConfig&)> change;
};

const Case kChanges[] = {
    {"display name", settings::Id::DisplayName, [](scm::ServiceConfig& c) { c.displayName = "Other"; }},
    {"type", settings::Id::Type, [](scm::ServiceConfig& c) { c.serviceType = SERVICE_WIN32_SHARE_PROCESS; }},
    {"interactive flag", settings::Id::Interactive,
     [](scm::ServiceConfig& c) { c.serviceType |= SERVICE_INTERACTIVE_PROCESS; }},
    {"path", settings::Id::Path, [](scm::ServiceConfig& c) { c.binaryPath = "C:\\svc\\other.exe"; }},
    {"start type", settings::Id::Start, [](scm::ServiceConfig& c) { c.startType = SERVICE_DEMAND_START; }},
    {"delayed start", settings::Id::Start, [](scm::ServiceConfig& c) { c.delayedAutoStart.value = true; }},
    {"error control", settings::Id::ErrorControl, [](scm::ServiceConfig& c) { c.errorControl = SERVICE_ERROR_SEVERE; }},
    {"load order group", settings::Id::Group, [](scm::ServiceConfig& c) { c.loadOrderGroup = "Net"; }},
    {"account", settings::Id::Account, [](scm::ServiceConfig& c) { c.account = ".\\bob"; }},
    {"dependencies", settings::Id::Dependencies,
     [](scm::ServiceConfig& c) {
         c.dependencies = {"Alpha", "+Group"};
     }},
    {"description", settings::Id::Description, [](scm::ServiceConfig& c) { c.description.value = "other"; }},
    {"recovery actions", settings::Id::Recovery, [](scm::ServiceConfig& c) { c.failureActions.value.actions.clear(); }},
    {"recovery reset", settings::Id::Recovery, [](scm::ServiceConfig& c) { c.failureActions.value.resetPeriod = 0; }},
    {"recovery command", settings::Id::Recovery,
     [](scm::ServiceConfig& c) { c.failureActions.value.command = "n.exe"; }},
    {"SID type", settings::Id::SidType, [](scm::ServiceConfig& c) { c.sidType.value = SERVICE_SID_TYPE_RESTRICTED; }},
    {"privileges", settings::Id::Privileges,
     [](scm::ServiceConfig& c) {
         c.requiredPrivileges.value = {"SeChangeNotifyPrivilege", "SeBackupPrivilege"};
     }},
    {"no privileges", settings::Id::Privileges, [](scm::ServiceConfig& c) { c.requiredPrivileges.value.clear(); }},
    {"preshutdown time", settings::Id::Preshutdown, [](scm::ServiceConfig& c) { c.preshutdownTimeout.value = 5000; }},
    {"actions for stops with errors", settings::Id::RecoveryFlag,
     [](scm::ServiceConfig& c) { c.failureActionsOnNonCrashFailures.value = true; }},
    {"triggers", settings::Id::Triggers,
     [](scm::ServiceConfig& c) { c.triggers.value.push_back(Trigger("stop/portclose/5001;TCP")); }},
    {"no triggers", settings::Id::Triggers, [](scm::ServiceConfig& c) { c.triggers.value.clear(); }},
    {"security descriptor", settings::Id::Security, [](scm::ServiceConfig& c) { c.security.value = "D:(A;;GA;;;SY)"; }},
};

TEST(CatalogueTest, EachChangeIsItsOwnItemsAndWrittenWithItsParts)
{
    for (const Case& c : kChanges) {
        SCOPED_TRACE(c.what);
        const scm::ServiceConfig current = Sample();
        scm::ServiceConfig desired = current;
        c.change(desired);
        int differing = 0;
        for (const settings::Row& row : settings::Rows()) {
            const bool own = row.id == c.item;
            EXPECT_EQ(row.differs(current, desired), own) << row.name;
            differing += row.differs(current, desired) ? 1 : 0;
            if (!own)
                continue;
            // The write takes the change, and only through the item's own calls.
            const std::vector<scm::ConfigPart> parts = scm::PartsToWrite(current, desired, nullptr);
            EXPECT_FALSE(parts.empty());
            for (scm::ConfigPart part : parts)
                EXPECT_NE(std::find(row.parts.begin(), row.parts.end(), part), row.parts.end())
                    << scm::ConfigPartName(part);
        }
        EXPECT_EQ(differing, 1);
    }
}

// Every change goes through the services file as its row carries it: export
// of the changed service, the file written and read again, and the desired
// configuration built from it against the unchanged one differ in that row
// alone; the unchanged service's own export changes nothing.
TEST(CatalogueTest, EachChangeTravelsThroughTheServicesFile)
{
    const auto viaFile = [](const scm::ServiceConfig& from, const scm::ServiceConfig& onto) {
        settings::Wanted exported;
        for (const settings::Row& row : settings::Rows())
            if (row.exported)
                row.exported(from, false, exported);
        settings::Json entry = settings::Json::object();
        for (const settings::Row& row : settings::Rows())
            if (row.toFile)
                row.toFile(exported, entry);
        settings::Wanted read;
        for (const auto& item : entry.items()) {
            const auto reader = std::find_if(settings::Rows().begin(), settings::Rows().end(), [&](const auto& row) {
                return row.fileKey && item.key() == row.fileKey && row.fromFile;
            });
            EXPECT_NE(reader, settings::Rows().end()) << item.key();
            if (reader != settings::Rows().end())
                reader->fromFile(item.value(), read);
        }
        return settings::DesiredConfig(read, onto, [](const char*) { return false; });
    };
    for (const Case& c : kChanges) {
        SCOPED_TRACE(c.what);
        const scm::ServiceConfig current = Sample();
        scm::ServiceConfig changed = current;
        c.change(changed);
        const scm::ServiceConfig desired = viaFile(changed, current);
        for (const settings::Row& row : settings::Rows())
            EXPECT_EQ(row.differs(current, desired), row.id == c.item) << row.name;
        const std::vector<std::string> keys = settings::ChangedFileKeys(current, desired);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_STREQ(keys[0].c_str(), settings::RowOf(c.item).fileKey);
    }
    EXPECT_TRUE(settings::ChangedFileKeys(Sample(), viaFile(Sample(), Sample())).empty());
}

// korvaldc set changes the row its word names and no other, and config shows
// every row it names in both its forms.
TEST(CatalogueTest, EverySetWordChangesItsOwnRowAndConfigShowsEachRow)
{
    const struct {
        const char* word;
        std::vector<std::string> values;
    } words[] = {
        {"display", {"Other"}},
        {"description", {"other"}},
        {"path", {"C:\\svc\\other.exe"}},
        {"type", {"shared"}},
        {"interactive", {"on"}},
        {"start", {"demand"}},
        {"error", {"severe"}},
        {"account", {"bob"}},
        {"depend", {"Alpha", "+Group"}},
        {"recovery", {"restart/1000"}},
        {"sid-type", {"none"}},
        {"privileges", {"none"}},
        {"preshutdown", {"5000"}},
        {"trigger", {"stop/domainleave"}},
        {"security", {"D:(A;;GA;;;BA)"}},
    };
    size_t setRows = 0;
    for (const settings::Row& row : settings::Rows()) {
        if (!row.setWord)
            continue;
        ++setRows;
        const auto given = std::find_if(std::begin(words), std::end(words),
                                        [&](const auto& w) { return std::string(w.word) == row.setWord; });
        ASSERT_NE(given, std::end(words)) << row.setWord;
        const scm::ServiceConfig current = Sample();
        scm::ServiceConfig desired = current;
        EXPECT_EQ("", row.fromWords(given->values, current, desired)) << row.setWord;
        for (const settings::Row& other : settings::Rows())
            EXPECT_EQ(other.differs(current, desired), other.id == row.id) << row.setWord << ": " << other.name;
        EXPECT_EQ(settings::FindSetWord(row.setWord), &row);
    }
    EXPECT_EQ(setRows, std::size(words));
    const scm::ServiceConfig shown = Sample();
    for (const settings::Row& row : settings::Rows()) {
        if (row.jsonKey) {
            EXPECT_FALSE(row.json(shown).is_null()) << row.jsonKey;
        }
        if (row.label) {
            EXPECT_FALSE(row.text(shown).empty()) << row.label;
        }
    }
}

// A setting the system does not keep (its read answered ERROR_INVALID_LEVEL):
// config shows it as not supported, export leaves it out, and a file asking
// for it is refused with the read's code before anything is written.
TEST(CatalogueTest, ASettingTheSystemDoesNotKeepIsShownAsSuchAndRefusedFromTheFile)
{
    scm::ServiceConfig unkept = Sample();
    unkept.sidType = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, 0};
    unkept.requiredPrivileges = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, {}};
    unkept.preshutdownTimeout = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, 0};
    settings::Wanted exported;
    for (const settings::Row& row : settings::Rows())
        if (row.exported)
            row.exported(unkept, false, exported);
    EXPECT_FALSE(exported.sidType || exported.requiredPrivileges || exported.preshutdownMs);

    settings::Wanted wanted;
    wanted.sidType = SERVICE_SID_TYPE_RESTRICTED;
    wanted.requiredPrivileges = std::vector<std::string>{"SeBackupPrivilege"};
    wanted.preshutdownMs = 5000;
    for (const settings::Id id : {settings::Id::SidType, settings::Id::Privileges, settings::Id::Preshutdown}) {
        const settings::Row& row = settings::RowOf(id);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.json(unkept), settings::Json()) << row.jsonKey;
        EXPECT_EQ(row.text(unkept), "(Not supported by this system.)");
        ASSERT_TRUE(row.refusal);
        EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), row.refusal(wanted, unkept));
        EXPECT_EQ(0u, row.refusal(wanted, Sample()));
        EXPECT_EQ(0u, row.refusal(settings::Wanted(), unkept));
    }
    EXPECT_TRUE(settings::ChangedFileKeys(unkept, settings::DesiredConfig(wanted, unkept, nullptr)).empty());

    unkept.triggers = {scm::ItemState::NotSupported, ERROR_INVALID_LEVEL, {}};
    const settings::Row& triggers = settings::RowOf(settings::Id::Triggers);
    settings::Wanted none;
    triggers.exported(unkept, false, none);
    EXPECT_FALSE(none.triggers);
    EXPECT_EQ(triggers.json(unkept), settings::Json());
    EXPECT_EQ(triggers.text(unkept), "(Not supported by this system.)");
    wanted.triggers = std::vector<scm::ServiceTrigger>{Trigger("start/networkon")};
    EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), triggers.refusal(wanted, unkept));
    EXPECT_EQ(0u, triggers.refusal(wanted, Sample()));
    EXPECT_EQ(0u, triggers.refusal(settings::Wanted(), unkept));
}

// The file's triggers: an array of objects, each refusal naming the key inside.
TEST(CatalogueTest, TheFileTakesTriggersAsObjectsAndNamesTheKeyItRefuses)
{
    const settings::Row& row = settings::RowOf(settings::Id::Triggers);
    settings::Wanted wanted;
    row.fromFile(settings::Json::parse(R"([{"action": "start", "type": "ip_address", "subtype": "first_ip_address"},
        {"action": "stop", "type": 20, "subtype": "22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716", "data": [{"level": 4}]}])"),
                 wanted);
    ASSERT_TRUE(wanted.triggers);
    ASSERT_EQ(2u, wanted.triggers->size());
    EXPECT_EQ("start/networkon", settings::WordsOfTrigger((*wanted.triggers)[0]));
    EXPECT_EQ("stop/levelcustom/22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716/4",
              settings::WordsOfTrigger((*wanted.triggers)[1]));
    settings::Json entry = settings::Json::object();
    row.toFile(wanted, entry);
    EXPECT_EQ(
        R"({"triggers":[{"action":"start","type":"ip_address","subtype":"first_ip_address","data":[]},)"
        R"({"action":"stop","type":"custom","subtype":"22fb2cd6-0e7b-422b-a0c7-2fad1fd0e716","data":[{"level":4}]}]})",
        entry.dump());
    row.fromFile(settings::Json::parse("[]"), wanted);
    EXPECT_TRUE(wanted.triggers->empty()) << "an empty array removes them all";

    const struct {
        const char* json;
        const char* key;
        const char* problem;
    } refused[] = {
        {R"("start/networkon")", "", "takes an array of objects {\"action\", \"type\", \"subtype\", \"data\"}."},
        {R"(["start/networkon"])", "", "takes an object {\"action\", \"type\", \"subtype\", \"data\"}."},
        {R"([{"action": "start"}])", "triggers.type", "every trigger needs one."},
        {R"([{"action": "start", "type": 2, "data": {}}])", "triggers.data", "takes an array of data items."},
    };
    for (const auto& c : refused) {
        settings::Wanted none;
        try {
            row.fromFile(settings::Json::parse(c.json), none);
            ADD_FAILURE() << c.json << " was taken";
        } catch (const settings::FileProblem& problem) {
            EXPECT_EQ(c.key, problem.key) << c.json;
            EXPECT_EQ(c.problem, problem.problem) << c.json;
        }
    }
}

// The file's words of the new settings, and what it refuses of them.
TEST(CatalogueTest, TheFileTakesSidTypePrivilegesAndPreshutdownAndRefusesWhatWindowsWouldNot)
{
    const auto read = [](const char* key, const char* json, settings::Wanted& wanted) {
        for (const settings::Row& row : settings::Rows())
            if (row.fileKey && std::string(row.fileKey) == key && row.fromFile)
                row.fromFile(settings::Json::parse(json), wanted);
    };
    settings::Wanted wanted;
    read("sid_type", "\"restricted\"", wanted);
    read("required_privileges", "[\"sebackupprivilege\", \"SeRestorePrivilege\"]", wanted);
    read("preshutdown_ms", "60000", wanted);
    EXPECT_EQ(DWORD(SERVICE_SID_TYPE_RESTRICTED), wanted.sidType.value());
    EXPECT_EQ((std::vector<std::string>{"SeBackupPrivilege", "SeRestorePrivilege"}), wanted.requiredPrivileges.value());
    EXPECT_EQ(60000u, wanted.preshutdownMs.value());
    read("required_privileges", "[]", wanted);
    EXPECT_TRUE(wanted.requiredPrivileges.value().empty());

    const struct {
        const char* key;
        const char* json;
        const char* problem;
    } refused[] = {
        {"sid_type", "\"open\"", "takes none, unrestricted or restricted."},
        {"sid_type", "1", "takes none, unrestricted or restricted."},
        {"required_privileges", "[\"SeFlyingPrivilege\"]",
         "\"SeFlyingPrivilege\" is no privilege Windows knows (such as SeBackupPrivilege)."},
        {"required_privileges", "\"SeBackupPrivilege\"", "takes an array of texts."},
        {"preshutdown_ms", "-1", "takes a whole number from 0 to 4294967295."},
    };
    for (const auto& c : refused) {
        settings::Wanted none;
        try {
            read(c.key, c.json, none);
            ADD_FAILURE() << c.key << " " << c.json << " was taken";
        } catch (const settings::FileProblem& problem) {
            EXPECT_EQ(c.problem, problem.problem) << c.key << " " << c.json;
        }
    }
}

TEST(CatalogueTest, NothingChangedDiffersNowhere)
{
    const scm::ServiceConfig config = Sample();
    for (const settings::Row& row : settings::Rows())
        EXPECT_FALSE(row.differs(config, config)) << row.name;
}

// An extended item the desired configuration does not hold is not written,
// so it is no change either, whatever its value.
TEST(CatalogueTest, AnExtendedItemNotHeldIsNoChange)
{
    struct Unheld {
        settings::Id item;
        std::function<void(scm::ServiceConfig&)> change;
    };
    const Unheld cases[] = {
        {settings::Id::Description,
         [](scm::ServiceConfig& c) {
             c.description = {scm::ItemState::NotSupported, 0, "other"};
         }},
        {settings::Id::Start,
         [](scm::ServiceConfig& c) {
             c.delayedAutoStart = {scm::ItemState::NotSupported, 0, true};
         }},
        {settings::Id::Recovery,
         [](scm::ServiceConfig& c) {
             c.failureActions.state = scm::ItemState::Failed;
             c.failureActions.value.resetPeriod = 0;
         }},
        {settings::Id::RecoveryFlag,
         [](scm::ServiceConfig& c) {
             c.failureActionsOnNonCrashFailures = {scm::ItemState::NotSupported, 0, true};
         }},
    };
    for (const Unheld& c : cases) {
        const scm::ServiceConfig current = Sample();
        scm::ServiceConfig desired = current;
        c.change(desired);
        for (const settings::Row& row : settings::Rows()) {
            if (row.id == c.item) {
                EXPECT_FALSE(row.differs(current, desired)) << row.name;
            }
        }
        EXPECT_TRUE(scm::PartsToWrite(current, desired, nullptr).empty());
    }
}

TEST(CatalogueTest, EveryRowOnceAndThePathPutInLast)
{
    std::set<settings::Id> seen;
    for (const settings::Row& row : settings::Rows()) {
        EXPECT_TRUE(seen.insert(row.id).second) << row.name;
        EXPECT_FALSE(row.parts.empty()) << row.name;
        // The path is quoted for the SCM by the type it is written with.
        EXPECT_EQ(row.last, row.id == settings::Id::Path) << row.name;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(settings::Id::Security) + 1);
}

// A setting is a row, and every consumer takes every row: korvaldc config
// (JSON and text), korvaldc set, the services file and the properties window.
// The few rows a consumer has always left out are named here, so that a new
// row missing from one of them fails.
TEST(CatalogueTest, EveryRowReachesEveryConsumer)
{
    const struct {
        settings::Id id;
        bool config, set, window;
    } outside[] = {
        // The load order group is the services file's alone.
        {settings::Id::Group, false, false, false},
        // Written with the account, never read.
        {settings::Id::Password, false, false, false},
        // config shows no recovery; the flag has no set word of its own.
        {settings::Id::Recovery, false, true, true},
        {settings::Id::RecoveryFlag, false, false, true},
        // A JSON key of its own, a text line within the type's.
        {settings::Id::Interactive, true, true, true},
    };
    for (const settings::Row& row : settings::Rows()) {
        SCOPED_TRACE(row.name);
        bool config = true, set = true, window = true;
        for (const auto& o : outside) {
            if (o.id == row.id) {
                config = o.config;
                set = o.set;
                window = o.window;
            }
        }
        EXPECT_TRUE(row.fileKey) << "the services file";
        EXPECT_TRUE(row.differs);
        EXPECT_FALSE(row.parts.empty());
        EXPECT_EQ(config, row.jsonKey != nullptr && row.json != nullptr) << "config --json";
        if (row.id != settings::Id::Interactive) {
            EXPECT_EQ(config, row.label != nullptr && row.text != nullptr) << "config";
        }
        EXPECT_EQ(set, row.setWord != nullptr && row.fromWords != nullptr) << "set";
        EXPECT_EQ(window, row.windowLabel != nullptr) << "the properties window";
    }
}

// The security descriptor is the DACL alone, in the system's spelling, as
// set and the file take it; a system that keeps none (Wine: its answer has no
// owner) shows it as such, and a file or set asking for it is refused with 50.
TEST(CatalogueTest, TheSecurityDescriptorIsTheDaclAloneAndRefusedWhereNotKept)
{
    const settings::Row& row = settings::RowOf(settings::Id::Security);
    scm::ServiceConfig desired = Sample();
    EXPECT_EQ("", row.fromWords({"D:(A;;0x10000000;;;S-1-5-18)"}, Sample(), desired));
    EXPECT_EQ("D:(A;;GA;;;SY)", desired.security.value);
    EXPECT_EQ("security takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)) only: the owner (O:) "
              "is not changed here.",
              row.fromWords({"O:SYD:(A;;GA;;;SY)"}, Sample(), desired));

    settings::Wanted wanted;
    row.fromFile(settings::Json("D:(A;;0x10000000;;;S-1-5-18)"), wanted);
    EXPECT_EQ("D:(A;;GA;;;SY)", wanted.security.value());
    for (const char* refused : {"D:(A;;GA;;;SY)S:(AU;FA;GA;;;WD)", "D:(A;;GA;;;NOBODY)"}) {
        try {
            settings::Wanted none;
            row.fromFile(settings::Json(refused), none);
            ADD_FAILURE() << refused << " was taken";
        } catch (const settings::FileProblem& problem) {
            EXPECT_EQ(0u, problem.problem.rfind("takes the D: part", 0)) << problem.problem;
        }
    }

    scm::ServiceConfig unkept = Sample();
    unkept.security = {scm::ItemState::NotSupported, ERROR_NOT_SUPPORTED, ""};
    settings::Wanted exported;
    row.exported(unkept, false, exported);
    EXPECT_FALSE(exported.security);
    EXPECT_EQ(settings::Json(), row.json(unkept));
    EXPECT_EQ("(Not supported by this system.)", row.text(unkept));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), row.refusal(wanted, unkept));
    EXPECT_EQ(0u, row.refusal(wanted, Sample()));
    EXPECT_EQ(0u, row.refusal(settings::Wanted(), unkept));
}

// The rows whose change a running service takes only when it starts again
// (apply's "restart_needed"), by their file keys; the rest take effect at once.
TEST(CatalogueTest, TheRowsThatTakeEffectOnlyAtAStart)
{
    const std::set<std::string> atStart = {"path",         "type",     "interactive",        "account",
                                           "password_env", "sid_type", "required_privileges"};
    for (const settings::Row& row : settings::Rows()) {
        ASSERT_TRUE(row.fileKey) << row.name;
        EXPECT_EQ(atStart.count(row.fileKey) == 1, row.takesEffectAtStart) << row.name;
        EXPECT_EQ(atStart.count(row.fileKey) == 1, settings::TakesEffectAtStart(row.fileKey)) << row.name;
    }
    EXPECT_FALSE(settings::TakesEffectAtStart("running"));
    EXPECT_FALSE(settings::TakesEffectAtStart("hosted"));
}

} // namespace
