// korvaldc set run in-process, so that the platform layer's faults reach the
// service manager's answers it acts on: which refusals say the system has no
// such item, and which are failures with their own code and message.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"
#include "integration/StreamCapture.h"
#include "services/commands/ConfigMessages.h"
#include "services/ErrorText.h"
#include "services/scm/ServiceConfig.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

class ConfigSetFaultsTest : public harness::PlatformTest
{
  protected:
    void TearDown() override
    {
        for (const std::string& name : made)
            support::DeleteService(name);
        harness::PlatformTest::TearDown();
    }

    std::vector<std::string> made;
};

std::string Line(const CString& message)
{
    return FlattenMessage(message.str()) + "\n";
}

// Wine answers 124 to reading the delayed start, the failure actions and their
// flag, 87 to setting the delayed start and the flag through the ANSI entry, and
// takes failure actions it cannot read back. Faults stand in for the other
// answers: 87 to reading an item says the read failed, not that the item is
// missing, so an 87 to writing it is a failure like any other.
TEST_F(ConfigSetFaultsTest, OnlyInvalidLevelMakesAnItemNotSupported)
{
    const struct {
        const char* what;
        std::vector<std::string> words; // after NAME
        DWORD readFault;                // every extended read answers it; 0: Wine's answers
        DWORD writeFault;               // the first extended write answers it; 0: Wine's answer
        DWORD exitCode;
        std::string line;
    } rows[] = {
        {"an 87 to writing the description, which reads",
         {"description", "Kv text"},
         0,
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         Line(commands::ChangeErrorText(ERROR_INVALID_PARAMETER, scm::ConfigPart::Description))},
        {"an 87 to reading and to writing the failure actions",
         {"recovery", "restart/60000"},
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         Line(commands::ChangeErrorText(ERROR_INVALID_PARAMETER, scm::ConfigPart::FailureActions))},
        {"an 87 to reading the delayed start and Wine's 87 to setting it",
         {"start", "delayed"},
         ERROR_INVALID_PARAMETER,
         0,
         ERROR_INVALID_PARAMETER,
         Line(commands::ChangeErrorText(ERROR_INVALID_PARAMETER, scm::ConfigPart::DelayedStart))},
        {"Wine's 124 to reading the delayed start and 87 to setting it",
         {"start", "delayed"},
         0,
         0,
         ERROR_INVALID_PARAMETER,
         std::string(commands::kDelayedStartNotSupported) + "\n"},
        {"Wine's 124 to reading the failure actions and an 87 to writing them",
         {"recovery", "restart/60000"},
         0,
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         std::string(scm::ConfigPartName(scm::ConfigPart::FailureActions)) + ": " + commands::kNotSupportedNote + "\n"},
        {"a 124 to writing the failure actions",
         {"recovery", "restart/60000"},
         ERROR_ACCESS_DENIED,
         ERROR_INVALID_LEVEL,
         ERROR_INVALID_LEVEL,
         std::string(scm::ConfigPartName(scm::ConfigPart::FailureActions)) + ": " + commands::kNotSupportedNote + "\n"},
        {"Wine takes the failure actions", {"recovery", "restart/60000"}, 0, 0, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = support::UniqueName("KvSetFault");
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, kSvchost));
        made.push_back(name);
        SetRequest request;
        request.name = name;
        request.field = row.words[0];
        request.values.assign(row.words.begin() + 1, row.words.end());
        if (row.readFault)
            platform::InjectFault(platform::Call::QueryServiceConfig2, 0, row.readFault);
        // The reads come first; the first write made is the item's.
        platform::ResetCallLog();
        int exitCode = -1;
        harness::StreamCapture capture(stderr);
        {
            if (row.writeFault)
                platform::InjectFault(platform::Call::ChangeServiceConfig2, 1, row.writeFault);
            exitCode = RunSet(request);
        }
        const std::string line = capture.Text();
        platform::ClearFaults();
        EXPECT_EQ(row.exitCode, static_cast<DWORD>(exitCode));
        EXPECT_EQ(row.line, line);
        const auto& log = platform::CallLog();
        EXPECT_EQ(1, std::count(log.begin(), log.end(), platform::Call::ChangeServiceConfig2)) << "one item, one write";
        EXPECT_EQ(0, platform::OpenScHandleCount());
    }
}

} // namespace
