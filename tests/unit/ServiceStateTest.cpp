#include <gtest/gtest.h>

#include "services/scm/ServiceState.h"

namespace
{

SERVICE_STATUS WithState(DWORD state, DWORD accepted = 0)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = accepted;
    return status;
}

// Expected buttons: Start, Stop, Pause, Continue, for one state and one pair of flags.
struct Case {
    DWORD state;
    bool canStop;
    bool canPause;
    const char* text;
    bool setButtons;
    bool start, stop, pause, resume;
};

const Case kCases[] = {
    // Stopped: only Start, whatever the flags.
    {SERVICE_STOPPED, false, false, "(Stopped)", true, true, false, false, false},
    {SERVICE_STOPPED, true, false, "(Stopped)", true, true, false, false, false},
    {SERVICE_STOPPED, false, true, "(Stopped)", true, true, false, false, false},
    {SERVICE_STOPPED, true, true, "(Stopped)", true, true, false, false, false},
    // Pending states: nothing, whatever the flags.
    {SERVICE_START_PENDING, false, false, "(Trying to start)", true, false, false, false, false},
    {SERVICE_START_PENDING, true, true, "(Trying to start)", true, false, false, false, false},
    {SERVICE_STOP_PENDING, false, false, "(Trying to stop)", true, false, false, false, false},
    {SERVICE_STOP_PENDING, true, true, "(Trying to stop)", true, false, false, false, false},
    {SERVICE_CONTINUE_PENDING, false, false, "(Trying to continue)", true, false, false, false, false},
    {SERVICE_CONTINUE_PENDING, true, true, "(Trying to continue)", true, false, false, false, false},
    {SERVICE_PAUSE_PENDING, false, false, "(Trying to pause)", true, false, false, false, false},
    {SERVICE_PAUSE_PENDING, true, true, "(Trying to pause)", true, false, false, false, false},
    // Running: Stop by can-stop, Pause by can-pause.
    {SERVICE_RUNNING, false, false, "(Running)", true, false, false, false, false},
    {SERVICE_RUNNING, true, false, "(Running)", true, false, true, false, false},
    {SERVICE_RUNNING, false, true, "(Running)", true, false, false, true, false},
    {SERVICE_RUNNING, true, true, "(Running)", true, false, true, true, false},
    // Paused: Stop by can-stop, Continue by can-pause, Pause never.
    {SERVICE_PAUSED, false, false, "(Paused)", true, false, false, false, false},
    {SERVICE_PAUSED, true, false, "(Paused)", true, false, true, false, false},
    {SERVICE_PAUSED, false, true, "(Paused)", true, false, false, false, true},
    {SERVICE_PAUSED, true, true, "(Paused)", true, false, true, false, true},
    // Unknown states: bare line, buttons left alone.
    {0, false, false, "", false, false, false, false, false},
    {0, true, true, "", false, false, false, false, false},
    {8, false, false, "", false, false, false, false, false},
    {8, true, true, "", false, false, false, false, false},
    {0xFFFFFFFF, true, true, "", false, false, false, false, false},
};

TEST(DescribeServiceState, EveryStateWithEveryPairOfFlagsAndSeveralLabels)
{
    const char* const labels[] = {"ABC", "", "  My Service ", "Name with  blanks"};
    for (const char* label : labels) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "label [" << label << "] state " << c.state << " canStop " << c.canStop
                                            << " canPause " << c.canPause);
            const scm::ServiceStateDisplay d =
                scm::DescribeServiceState(label, WithState(c.state), c.canStop, c.canPause);
            EXPECT_EQ(std::string(label) + " ....." + c.text, d.strStatusLine.str());
            EXPECT_EQ(c.setButtons, d.bSetButtons);
            EXPECT_EQ(c.start, d.bEnableStart);
            EXPECT_EQ(c.stop, d.bEnableStop);
            EXPECT_EQ(c.pause, d.bEnablePause);
            EXPECT_EQ(c.resume, d.bEnableContinue);
        }
    }
}

TEST(DescribeServiceState, ExactLines)
{
    EXPECT_EQ("ABC .....(Running)",
              scm::DescribeServiceState("ABC", WithState(SERVICE_RUNNING), true, true).strStatusLine.str());
    EXPECT_EQ(" .....(Stopped)",
              scm::DescribeServiceState("", WithState(SERVICE_STOPPED), false, false).strStatusLine.str());
    EXPECT_EQ(" x  .....", scm::DescribeServiceState(" x ", WithState(8), false, false).strStatusLine.str());
}

TEST(DescribeServiceState, FlagsComeFromTheCallerNotFromTheRecord)
{
    const DWORD both = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    const scm::ServiceStateDisplay running =
        scm::DescribeServiceState("S", WithState(SERVICE_RUNNING, both), false, false);
    EXPECT_FALSE(running.bEnableStop);
    EXPECT_FALSE(running.bEnablePause);
    const scm::ServiceStateDisplay paused =
        scm::DescribeServiceState("S", WithState(SERVICE_PAUSED, both), false, false);
    EXPECT_FALSE(paused.bEnableStop);
    EXPECT_FALSE(paused.bEnableContinue);

    // And the other way round: flags set on a record that accepts nothing.
    const scm::ServiceStateDisplay granted = scm::DescribeServiceState("S", WithState(SERVICE_RUNNING, 0), true, true);
    EXPECT_TRUE(granted.bEnableStop);
    EXPECT_TRUE(granted.bEnablePause);
}

TEST(DescribeServiceState, OtherFieldsOfTheRecordAreIgnored)
{
    SERVICE_STATUS noisy = WithState(SERVICE_PAUSED, 0xFFFFFFFF);
    noisy.dwWin32ExitCode = 1066;
    noisy.dwCheckPoint = 7;
    noisy.dwWaitHint = 3000;
    const scm::ServiceStateDisplay d = scm::DescribeServiceState("S", noisy, true, false);
    EXPECT_EQ("S .....(Paused)", d.strStatusLine.str());
    EXPECT_TRUE(d.bSetButtons);
    EXPECT_TRUE(d.bEnableStop);
    EXPECT_FALSE(d.bEnableContinue);
}

} // namespace
