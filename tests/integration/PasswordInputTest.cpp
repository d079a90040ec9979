// korvaldc install and set run in-process, their password fed on standard
// input: what the SCM is handed is the UTF-16 of the UTF-8 line, unit for
// unit, through the wide calls. Wine's SCM ignores passwords, so the platform
// layer's record of the call is the witness.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "integration/Harness.h"

namespace
{

const char kSvchost[] = "C:\\windows\\system32\\svchost.exe";

// Standard input is a pipe holding the bytes (then its end) while it lives.
class InputFeed
{
  public:
    explicit InputFeed(const std::string& bytes)
    {
        m_saved = ::GetStdHandle(STD_INPUT_HANDLE);
        HANDLE write = nullptr;
        if (!::CreatePipe(&m_read, &write, nullptr, 0))
            return;
        DWORD written = 0;
        ::WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(write);
        ::SetStdHandle(STD_INPUT_HANDLE, m_read);
    }
    ~InputFeed()
    {
        ::SetStdHandle(STD_INPUT_HANDLE, m_saved);
        if (m_read)
            ::CloseHandle(m_read);
    }
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;

  private:
    HANDLE m_saved = nullptr;
    HANDLE m_read = nullptr;
};

std::string LocalUser()
{
    char user[256] = {};
    DWORD size = sizeof(user);
    return ::GetUserNameA(user, &size) ? std::string(".\\") + user : std::string();
}

const struct {
    const char* what;
    std::string line; // as written to standard input
    std::wstring handed;
} kPasswords[] = {
    {"ASCII", "hunter2\r\n", L"hunter2"},
    {"Greek", "\xCE\xBA\xCF\x89\xCE\xB4\xCE\xB9\xCE\xBA\xCF\x8C\xCF\x82\n",
     L"\x03BA\x03C9\x03B4\x03B9\x03BA\x03CC\x03C2"},
    {"Chinese after a byte-order mark", "\xEF\xBB\xBF\xE5\xAF\x86\xE7\xA0\x81\r\n", L"\x5BC6\x7801"},
    {"a surrogate pair, no line end", "k\xF0\x9F\x94\x91", L"k\xD83D\xDD11"},
};

class PasswordInputTest : public harness::PlatformTest
{
  protected:
    support::ServiceCleanup cleanup;
};

TEST_F(PasswordInputTest, InstallHandsTheScmTheUtf16OfTheLine)
{
    const std::string account = LocalUser();
    ASSERT_FALSE(account.empty());
    for (const auto& c : kPasswords) {
        SCOPED_TRACE(c.what);
        InstallRequest request;
        request.name = cleanup.Add(support::UniqueName("KvPwIn"));
        request.path = kSvchost;
        request.notHosted = true;
        request.account = account;
        request.passwordStdin = true;
        int exitCode = -1;
        {
            InputFeed feed(c.line);
            exitCode = RunInstall(request);
        }
        EXPECT_EQ(0, exitCode);
        std::wstring handed;
        EXPECT_TRUE(platform::LastPassword(&handed));
        EXPECT_EQ(c.handed, handed);
    }
}

TEST_F(PasswordInputTest, SetHandsTheScmTheUtf16OfTheLine)
{
    const std::string account = LocalUser();
    ASSERT_FALSE(account.empty());
    for (const auto& c : kPasswords) {
        SCOPED_TRACE(c.what);
        const std::string name = cleanup.Add(support::UniqueName("KvPwSet"));
        ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
        SetRequest request;
        request.name = name;
        request.field = "account";
        request.values = {account};
        request.passwordStdin = true;
        int exitCode = -1;
        {
            InputFeed feed(c.line);
            exitCode = RunSet(request);
        }
        EXPECT_EQ(0, exitCode);
        std::wstring handed;
        EXPECT_TRUE(platform::LastPassword(&handed));
        EXPECT_EQ(c.handed, handed);
    }
}

// A line that is not UTF-8 reaches no SCM call at all.
TEST_F(PasswordInputTest, ALineThatIsNotUtf8IsRefusedBeforeTheScm)
{
    SetRequest request;
    request.name = cleanup.Add(support::UniqueName("KvPwBad"));
    ASSERT_TRUE(support::CreateService(request.name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, kSvchost));
    request.field = "account";
    request.values = {LocalUser()};
    request.passwordStdin = true;
    platform::ResetCallLog();
    int exitCode = -1;
    {
        InputFeed feed("caf\xE9\r\n");
        exitCode = RunSet(request);
    }
    EXPECT_EQ(static_cast<int>(ERROR_NO_UNICODE_TRANSLATION), exitCode);
    EXPECT_TRUE(platform::CallLog().empty());
}

} // namespace
