// The shared install routine's steps after the creation, which only korvaldc
// asks for (a description, the delayed start): each failure in turn, what is
// reported, and that the half-made service is taken back.
#include <algorithm>
#include <vector>

#include "integration/Harness.h"
#include "support/Registry.h"
#include "support/Names.h"
#include "support/Scm.h"
#include "platform/Faults.h"
#include "services/commands/ServiceCommands.h"

namespace
{

const char kPath[] = "C:\\windows\\system32\\svchost.exe";

bool ServiceExists(const std::string& name)
{
    DWORD type = 0;
    return support::ReadDword(name, "Type", type);
}

// The calls made, the closes aside.
std::vector<platform::Call> CallsMade()
{
    std::vector<platform::Call> calls = platform::CallLog();
    calls.erase(std::remove(calls.begin(), calls.end(), platform::Call::CloseServiceHandle), calls.end());
    return calls;
}

class ServiceCommandsTest : public harness::PlatformTest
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

TEST_F(ServiceCommandsTest, InstallWritesItsItemsAfterTheCreationAndTakesTheServiceBackWhenOneFails)
{
    using platform::Call;
    const std::vector<Call> created = {Call::OpenSCManager, Call::CreateService};
    // A refusal of the delayed start that may mean "no such item" is settled by reading the item.
    const std::vector<Call> settled = {Call::OpenSCManager, Call::CreateService, Call::ChangeServiceConfig2,
                                       Call::ChangeServiceConfig2, Call::QueryServiceConfig2};
    const struct {
        const char* what;
        Call call; // the call made to fail, with its occurrence
        int occurrence;
        DWORD error;
        commands::CommandStep step;
        bool kept;
        bool delayedRefused;
        std::vector<Call> calls;
        DWORD reported = 0; // the result's code where it is not the injected one
    } cases[] = {
        // Wine has no delayed start: it answers 87 to the write and 124 to the
        // read, so the service stays, automatic (Windows sets the flag and
        // reports no refusal).
        {"no fault", Call::OpenSCManager, -1, 0, commands::CommandStep::Done, true, true, settled},
        {"SCM refused",
         Call::OpenSCManager,
         1,
         ERROR_ACCESS_DENIED,
         commands::CommandStep::OpenScm,
         false,
         false,
         {Call::OpenSCManager}},
        {"creation refused", Call::CreateService, 1, ERROR_ACCESS_DENIED, commands::CommandStep::CreateService, false,
         false, created},
        {"description refused",
         Call::ChangeServiceConfig2,
         1,
         ERROR_ACCESS_DENIED,
         commands::CommandStep::Description,
         false,
         false,
         {Call::OpenSCManager, Call::CreateService, Call::ChangeServiceConfig2, Call::DeleteService}},
        {"delayed start refused",
         Call::ChangeServiceConfig2,
         2,
         ERROR_ACCESS_DENIED,
         commands::CommandStep::DelayedStart,
         false,
         false,
         {Call::OpenSCManager, Call::CreateService, Call::ChangeServiceConfig2, Call::ChangeServiceConfig2,
          Call::DeleteService}},
        {"delayed start not supported", Call::ChangeServiceConfig2, 2, ERROR_NOT_SUPPORTED, commands::CommandStep::Done,
         true, true, settled},
        // Wine's 87 to the write, where the read does not say the system has no
        // such item: a failure like any other, and the service is taken back.
        {"delayed start refused with 87 where the item is not said to be missing",
         Call::QueryServiceConfig2,
         1,
         ERROR_ACCESS_DENIED,
         commands::CommandStep::DelayedStart,
         false,
         false,
         {Call::OpenSCManager, Call::CreateService, Call::ChangeServiceConfig2, Call::ChangeServiceConfig2,
          Call::QueryServiceConfig2, Call::DeleteService},
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        commands::InstallServiceRequest request;
        request.name = support::UniqueName("KvCmdInst");
        this->created.push_back(request.name);
        request.displayName = request.name;
        request.path = kPath;
        request.startType = SERVICE_AUTO_START;
        request.delayedStart = true;
        request.description = std::string("Made by the shared install");
        request.access = commands::InstallAccess(request);
        if (c.occurrence > 0)
            platform::InjectFault(c.call, c.occurrence, c.error);
        platform::ResetCallLog();
        commands::InstallServiceResult result;
        {
            commands::CommandHandles handles;
            result = commands::InstallService(request, handles);
        }
        platform::ClearFaults();

        EXPECT_EQ(c.step, result.step);
        EXPECT_EQ(c.step == commands::CommandStep::Done ? static_cast<DWORD>(ERROR_SUCCESS)
                  : c.reported                          ? c.reported
                                                        : c.error,
                  result.error);
        EXPECT_EQ(c.delayedRefused, result.delayedStartRefused);
        EXPECT_EQ(c.calls, CallsMade());
        EXPECT_EQ(0, platform::OpenScHandleCount());
        // Marked for deletion: Wine removes it once the last handle is closed.
        EXPECT_EQ(c.kept, ServiceExists(request.name));
        if (c.kept) {
            DWORD start = 0;
            ASSERT_TRUE(support::ReadDword(request.name, "Start", start));
            EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), start);
            std::string description;
            ASSERT_TRUE(support::ReadString(request.name, "Description", description));
            EXPECT_EQ("Made by the shared install", description);
        }
    }
}

} // namespace
