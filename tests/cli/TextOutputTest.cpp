// What korvaldc writes to a pipe is UTF-8, whatever code page the text came
// through: a display name outside the ANSI code page (held through the wide
// call) and a text held in the ANSI code page alike.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "cli/Korvaldc.h"

namespace
{
const wchar_t kSvchost[] = L"C:\\windows\\system32\\svchost.exe";

// "Υπηρεσία 服务": Greek and Chinese, which no single ANSI code page holds.
// The service's name follows, as display names are unique.
const wchar_t kWideDisplay[] = L"\x03A5\x03C0\x03B7\x03C1\x03B5\x03C3\x03AF\x03B1 \x670D\x52A1 ";
const char kUtf8Display[] =
    "\xCE\xA5\xCF\x80\xCE\xB7\xCF\x81\xCE\xB5\xCF\x83\xCE\xAF\xCE\xB1 \xE6\x9C\x8D\xE5\x8A\xA1 ";

// Made through the wide call, as the ANSI one cannot carry the display name.
bool CreateWideService(const std::string& name, const std::wstring& displayName)
{
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!scm)
        return false;
    const std::wstring wideName(name.begin(), name.end());
    SC_HANDLE service = ::CreateServiceW(scm, wideName.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                         kSvchost, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return service != nullptr;
}

bool HasLine(const cli::Run& run, const std::string& line)
{
    const std::vector<std::string> lines = run.OutLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(TextOutput, DisplayNameOutsideTheCodePageReachesAPipeAsUtf8)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvU8"));
    ASSERT_TRUE(CreateWideService(name, kWideDisplay + std::wstring(name.begin(), name.end())));
    const std::string display = kUtf8Display + name;

    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    EXPECT_TRUE(HasLine(text, "Display name: " + display)) << text.out;
    // Text without such characters is byte for byte what it always was.
    EXPECT_TRUE(HasLine(text, "Name: " + name)) << text.out;
    EXPECT_TRUE(HasLine(text, "Path: C:\\windows\\system32\\svchost.exe")) << text.out;

    const cli::Run json = cli::Korvaldc({"config", name, "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    EXPECT_EQ(display, nlohmann::json::parse(json.out)["display"].get<std::string>());
}

// A text the SCM holds in the ANSI code page (typed in UTF-16, which korvaldc
// takes through that code page) comes back out as UTF-8, in the text and JSON
// forms alike.
TEST(TextOutput, AnsiTextReachesAPipeAsUtf8)
{
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the text below is in the Western code page; this one is " << ::GetACP();
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvU8"));
    ASSERT_TRUE(CreateWideService(name, std::wstring(name.begin(), name.end())));
    const std::wstring wideName(name.begin(), name.end());
    const cli::Run set = cli::KorvaldcWide(L"set " + wideName + L" description \"Caf\x00E9 \x20AC 5\"");
    ASSERT_EQ(0u, set.exitCode) << set.err;

    const char utf8[] = "Caf\xC3\xA9 \xE2\x82\xAC 5";
    const cli::Run text = cli::Korvaldc({"config", name});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    EXPECT_TRUE(HasLine(text, std::string("Description: ") + utf8)) << text.out;
    const cli::Run json = cli::Korvaldc({"config", name, "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    EXPECT_EQ(utf8, nlohmann::json::parse(json.out)["description"].get<std::string>());
}

} // namespace
