// korvaldc set run in-process, so that the platform layer's faults reach the
// service manager's answers it acts on: which refusals say the system has no
// such item, and which are failures with their own code and message.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"
#include "services/commands/ConfigMessages.h"
#include "services/commands/ErrorText.h"
#include "services/scm/ServiceConfig.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

// The C runtime's standard error, into a file of its own while it lives.
class ErrorCapture
{
  public:
    ErrorCapture()
    {
        char folder[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, folder);
        ::GetTempFileNameA(folder, "kve", 0, m_path);
        std::fflush(stderr);
        m_saved = _dup(_fileno(stderr));
        m_file = std::fopen(m_path, "w+b");
        if (m_file)
            _dup2(_fileno(m_file), _fileno(stderr));
    }
    ~ErrorCapture()
    {
        Restore();
        ::DeleteFileA(m_path);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // What was written, line ends as "\n"; standard error is itself again.
    std::string Text()
    {
        Restore();
        std::string text;
        if (FILE* file = std::fopen(m_path, "rb")) {
            char buffer[512];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, got);
            std::fclose(file);
        }
        std::string lines;
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }

  private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        _dup2(m_saved, _fileno(stderr));
        _close(m_saved);
        m_saved = -1;
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

    char m_path[MAX_PATH] = {};
    int m_saved = -1;
    FILE* m_file = nullptr;
};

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
         Line(ChangeErrorText(ERROR_INVALID_PARAMETER, ConfigPart::Description))},
        {"an 87 to reading and to writing the failure actions",
         {"recovery", "restart/60000"},
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         Line(ChangeErrorText(ERROR_INVALID_PARAMETER, ConfigPart::FailureActions))},
        {"an 87 to reading the delayed start and Wine's 87 to setting it",
         {"start", "delayed"},
         ERROR_INVALID_PARAMETER,
         0,
         ERROR_INVALID_PARAMETER,
         Line(ChangeErrorText(ERROR_INVALID_PARAMETER, ConfigPart::DelayedStart))},
        {"Wine's 124 to reading the delayed start and 87 to setting it",
         {"start", "delayed"},
         0,
         0,
         ERROR_INVALID_PARAMETER,
         std::string(kDelayedStartNotSupported) + "\n"},
        {"Wine's 124 to reading the failure actions and an 87 to writing them",
         {"recovery", "restart/60000"},
         0,
         ERROR_INVALID_PARAMETER,
         ERROR_INVALID_PARAMETER,
         std::string(ConfigPartName(ConfigPart::FailureActions)) + ": " + kNotSupportedNote + "\n"},
        {"a 124 to writing the failure actions",
         {"recovery", "restart/60000"},
         ERROR_ACCESS_DENIED,
         ERROR_INVALID_LEVEL,
         ERROR_INVALID_LEVEL,
         std::string(ConfigPartName(ConfigPart::FailureActions)) + ": " + kNotSupportedNote + "\n"},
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
        ErrorCapture capture;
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
