// korvaldc start, stop, pause and continue on a service of our own, with and
// without --wait, and the control window's texts for their failures.
#include <gtest/gtest.h>

#include "cli/Korvaldc.h"
#include "support/TestService.h"

namespace
{

class Control : public ::testing::Test
{
  protected:
    static std::string Name() { return support::UniqueName("KvCt"); }
};

TEST_F(Control, EachVerbWithWaitReachesItsState)
{
    support::TestService service(KORVALD_BIN_DIR, Name(), "--accept both");
    ASSERT_TRUE(service.installed());

    const cli::Run start = cli::Korvaldc({"start", service.name(), "two words", "--wait"});
    ASSERT_EQ(0u, start.exitCode) << start.err;
    EXPECT_EQ("", start.out);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());
    const std::vector<std::string> log = service.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("start " + service.name() + " 1", log[0]) << "one start parameter, not split at its blank";
    EXPECT_EQ("arg 1 [two words]", log.at(1));

    const cli::Run pause = cli::Korvaldc({"pause", service.name(), "--wait", "20"});
    ASSERT_EQ(0u, pause.exitCode) << pause.err;
    EXPECT_EQ(static_cast<DWORD>(SERVICE_PAUSED), service.State());

    const cli::Run resume = cli::Korvaldc({"continue", service.name(), "--wait"});
    ASSERT_EQ(0u, resume.exitCode) << resume.err;
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());

    const cli::Run stop = cli::Korvaldc({"stop", service.name(), "--wait"});
    ASSERT_EQ(0u, stop.exitCode) << stop.err;
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), service.State());
    EXPECT_EQ((std::vector<DWORD>{SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE, SERVICE_CONTROL_STOP}),
              service.Controls());
}

TEST_F(Control, WaitTimesOutWith1053)
{
    support::TestService service(KORVALD_BIN_DIR, Name(), "--start-delay 8000");
    ASSERT_TRUE(service.installed());
    const cli::Run run = cli::Korvaldc({"start", service.name(), "--wait", "1"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT), run.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while controlling the service. Error type: The service did not "
                                       "respond to the start request in a timely fashion."},
              run.ErrLines());
    EXPECT_TRUE(service.WaitForState(SERVICE_RUNNING));
}

TEST_F(Control, WithoutWaitTheVerbReturnsOnceTheRequestIsSent)
{
    support::TestService service(KORVALD_BIN_DIR, Name(), "--stop-delay 3000");
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(service.StartRunning());
    const cli::Run stop = cli::Korvaldc({"stop", service.name()});
    ASSERT_EQ(0u, stop.exitCode) << stop.err;
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOP_PENDING), service.State()) << "it did not wait for the stop";
    EXPECT_TRUE(service.WaitForState(SERVICE_STOPPED));
}

TEST_F(Control, RefusalsCarryTheServiceManagersCodeAndTheWindowsText)
{
    support::TestService stopOnly(KORVALD_BIN_DIR, Name(), "--accept stop");
    support::TestService disabled(KORVALD_BIN_DIR, Name(), "", SERVICE_DISABLED);
    ASSERT_TRUE(stopOnly.installed() && disabled.installed());

    const std::string notKnown = "Error while controlling the service. Error type: Not known.";
    const cli::Run notStarted = cli::Korvaldc({"stop", stopOnly.name()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE), notStarted.exitCode);
    EXPECT_EQ(std::vector<std::string>{notKnown}, notStarted.ErrLines());

    ASSERT_TRUE(stopOnly.StartRunning());
    const cli::Run running = cli::Korvaldc({"start", stopOnly.name()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING), running.exitCode);
    EXPECT_EQ(std::vector<std::string>{notKnown}, running.ErrLines());

    const cli::Run pause = cli::Korvaldc({"pause", stopOnly.name()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL), pause.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while controlling the service. Error type: Specified action is not "
                                       "availaible for this service."},
              pause.ErrLines());

    const cli::Run off = cli::Korvaldc({"start", disabled.name(), "--wait"});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DISABLED), off.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while controlling the service. Error type: The service has been "
                                       "disabled."},
              off.ErrLines());

    const cli::Run missing = cli::Korvaldc({"continue", Name()});
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), missing.exitCode);
    EXPECT_EQ(std::vector<std::string>{"Error while opening the service. Error type: Service does not exist."},
              missing.ErrLines());
}

TEST_F(Control, AStartThatFailsEndsTheWaitWithTheServicesCode)
{
    support::TestService failing(KORVALD_BIN_DIR, Name(), "--fail-start");
    ASSERT_TRUE(failing.installed());
    const ULONGLONG began = ::GetTickCount64();
    const cli::Run run = cli::Korvaldc({"start", failing.name(), "--wait", "60"});
    EXPECT_NE(0u, run.exitCode);
    EXPECT_NE(static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT), run.exitCode) << run.err;
    EXPECT_LT(::GetTickCount64() - began, 50000u) << "it did not wait for the whole time-out";
    EXPECT_EQ(1u, run.ErrLines().size()) << run.err;
}

} // namespace
