// The configuration items both the properties window and korvaldc set walk:
// each says that a change is its own and no other item's, and each is written
// with the SCM's items its row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "services/commands/ConfigItems.h"
#include "SampleConfig.h"

namespace
{

// Started automatically, with a dependency and a restart among its recovery
// actions, so that every item has something to change from.
ServiceConfig Sample()
{
    ServiceConfig config = SampleConfig();
    config.startType = SERVICE_AUTO_START;
    config.dependencies = {"Alpha"};
    config.failureActions.value.resetPeriod = 86400;
    config.failureActions.value.actions = {{SC_ACTION_RESTART, 60000}};
    return config;
}

struct Case {
    const char* what;
    ConfigItemId item;
    std::function<void(ServiceConfig&)> change;
};

const Case kChanges[] = {
    {"display name", ConfigItemId::DisplayName, [](ServiceConfig& c) { c.displayName = "Other"; }},
    {"type", ConfigItemId::Type, [](ServiceConfig& c) { c.serviceType = SERVICE_WIN32_SHARE_PROCESS; }},
    {"interactive flag", ConfigItemId::Type, [](ServiceConfig& c) { c.serviceType |= SERVICE_INTERACTIVE_PROCESS; }},
    {"path", ConfigItemId::Path, [](ServiceConfig& c) { c.binaryPath = "C:\\svc\\other.exe"; }},
    {"start type", ConfigItemId::Start, [](ServiceConfig& c) { c.startType = SERVICE_DEMAND_START; }},
    {"delayed start", ConfigItemId::Start, [](ServiceConfig& c) { c.delayedAutoStart.value = true; }},
    {"error control", ConfigItemId::ErrorControl, [](ServiceConfig& c) { c.errorControl = SERVICE_ERROR_SEVERE; }},
    {"account", ConfigItemId::Account, [](ServiceConfig& c) { c.account = ".\\bob"; }},
    {"dependencies", ConfigItemId::Dependencies,
     [](ServiceConfig& c) {
         c.dependencies = {"Alpha", "+Group"};
     }},
    {"description", ConfigItemId::Description, [](ServiceConfig& c) { c.description.value = "other"; }},
    {"recovery actions", ConfigItemId::Recovery, [](ServiceConfig& c) { c.failureActions.value.actions.clear(); }},
    {"recovery reset", ConfigItemId::Recovery, [](ServiceConfig& c) { c.failureActions.value.resetPeriod = 0; }},
    {"recovery command", ConfigItemId::Recovery, [](ServiceConfig& c) { c.failureActions.value.command = "n.exe"; }},
    {"actions for stops with errors", ConfigItemId::RecoveryFlag,
     [](ServiceConfig& c) { c.failureActionsOnNonCrashFailures.value = true; }},
};

TEST(ConfigItemsTest, EachChangeIsItsOwnItemsAndWrittenWithItsParts)
{
    for (const Case& c : kChanges) {
        SCOPED_TRACE(c.what);
        const ServiceConfig current = Sample();
        ServiceConfig desired = current;
        c.change(desired);
        int differing = 0;
        for (const ConfigItemRow& row : ConfigItemRows()) {
            const bool own = row.id == c.item;
            EXPECT_EQ(row.differs(current, desired), own) << row.name;
            differing += row.differs(current, desired) ? 1 : 0;
            if (!own)
                continue;
            // The write takes the change, and only through the item's own calls.
            const std::vector<ConfigPart> parts = PartsToWrite(current, desired, nullptr);
            EXPECT_FALSE(parts.empty());
            for (ConfigPart part : parts)
                EXPECT_NE(std::find(row.parts.begin(), row.parts.end(), part), row.parts.end()) << ConfigPartName(part);
        }
        EXPECT_EQ(differing, 1);
    }
}

TEST(ConfigItemsTest, NothingChangedDiffersNowhere)
{
    const ServiceConfig config = Sample();
    for (const ConfigItemRow& row : ConfigItemRows())
        EXPECT_FALSE(row.differs(config, config)) << row.name;
}

// An extended item the desired configuration does not hold is not written,
// so it is no change either, whatever its value.
TEST(ConfigItemsTest, AnExtendedItemNotHeldIsNoChange)
{
    struct Unheld {
        ConfigItemId item;
        std::function<void(ServiceConfig&)> change;
    };
    const Unheld cases[] = {
        {ConfigItemId::Description,
         [](ServiceConfig& c) {
             c.description = {ItemState::NotSupported, 0, "other"};
         }},
        {ConfigItemId::Start,
         [](ServiceConfig& c) {
             c.delayedAutoStart = {ItemState::NotSupported, 0, true};
         }},
        {ConfigItemId::Recovery,
         [](ServiceConfig& c) {
             c.failureActions.state = ItemState::Failed;
             c.failureActions.value.resetPeriod = 0;
         }},
        {ConfigItemId::RecoveryFlag,
         [](ServiceConfig& c) {
             c.failureActionsOnNonCrashFailures = {ItemState::NotSupported, 0, true};
         }},
    };
    for (const Unheld& c : cases) {
        const ServiceConfig current = Sample();
        ServiceConfig desired = current;
        c.change(desired);
        for (const ConfigItemRow& row : ConfigItemRows()) {
            if (row.id == c.item) {
                EXPECT_FALSE(row.differs(current, desired)) << row.name;
            }
        }
        EXPECT_TRUE(PartsToWrite(current, desired, nullptr).empty());
    }
}

TEST(ConfigItemsTest, EveryItemOnceAndThePathAfterTheType)
{
    std::set<ConfigItemId> seen;
    size_t type = 0, path = 0;
    const std::vector<ConfigItemRow>& rows = ConfigItemRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(seen.insert(rows[i].id).second) << rows[i].name;
        EXPECT_FALSE(rows[i].parts.empty()) << rows[i].name;
        if (rows[i].id == ConfigItemId::Type)
            type = i;
        if (rows[i].id == ConfigItemId::Path)
            path = i;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(ConfigItemId::RecoveryFlag) + 1);
    // The path is quoted for the SCM by the type it is written with.
    EXPECT_LT(type, path);
}

} // namespace
