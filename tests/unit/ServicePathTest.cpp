#include <gtest/gtest.h>

#include <string>

#include "services/scm/ServicePath.h"

namespace
{

// The files that exist, as far as these cases are concerned.
bool FakeExists(const char* path)
{
    const std::string p = path;
    return p == "C:\\Program Files\\Acme\\svc.exe" || p == "C:\\Acme\\svc.exe" ||
           p == "C:\\Program Files\\Wrapper\\wrapper.exe" || p == "C:\\svc\\wrapped.exe";
}

struct Case {
    const char* what;
    const char* path;
    DWORD type;
    const char* expected;
};

TEST(ServicePathTest, QuotesTheProgramAWin32ServiceRunsWhenItHoldsABlank)
{
    const Case cases[] = {
        {"own process", "C:\\Program Files\\Acme\\svc.exe", 0x10, "\"C:\\Program Files\\Acme\\svc.exe\""},
        {"shared process", "C:\\Program Files\\Acme\\svc.exe", 0x20, "\"C:\\Program Files\\Acme\\svc.exe\""},
        {"interactive", "C:\\Program Files\\Acme\\svc.exe", 0x110, "\"C:\\Program Files\\Acme\\svc.exe\""},
        {"already quoted", "\"C:\\Program Files\\Acme\\svc.exe\"", 0x10, "\"C:\\Program Files\\Acme\\svc.exe\""},
        {"with arguments", "C:\\Program Files\\Acme\\svc.exe -k run", 0x10,
         "\"C:\\Program Files\\Acme\\svc.exe\" -k run"},
        {"wrapper", "C:\\Program Files\\Wrapper\\wrapper -c C:\\svc\\wrapped.exe", 0x10,
         "\"C:\\Program Files\\Wrapper\\wrapper\" -c C:\\svc\\wrapped.exe"},
        {"no blank, with arguments", "C:\\Acme\\svc.exe -k run", 0x10, "C:\\Acme\\svc.exe -k run"},
        {"no such file, with arguments", "C:\\Program Files\\Other\\svc.exe -k", 0x10,
         "C:\\Program Files\\Other\\svc.exe -k"},
        {"driver with arguments", "C:\\Program Files\\Acme\\svc.exe -k run", 0x1,
         "C:\\Program Files\\Acme\\svc.exe -k run"},
        {"no blank", "C:\\Acme\\svc.exe", 0x10, "C:\\Acme\\svc.exe"},
        {"no such file", "C:\\Program Files\\Other\\svc.exe", 0x10, "C:\\Program Files\\Other\\svc.exe"},
        {"kernel driver", "C:\\Program Files\\Acme\\svc.exe", 0x1, "C:\\Program Files\\Acme\\svc.exe"},
        {"file system driver", "C:\\Program Files\\Acme\\svc.exe", 0x2, "C:\\Program Files\\Acme\\svc.exe"},
        {"interactive driver", "C:\\Program Files\\Acme\\svc.exe", 0x101, "C:\\Program Files\\Acme\\svc.exe"},
        {"empty", "", 0x10, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, scm::ServicePathForScm(c.path, c.type, FakeExists)) << c.what;
}

} // namespace
