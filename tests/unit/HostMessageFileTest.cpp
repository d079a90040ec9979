// Which event log sources are the host's: those whose message file is a
// korvaldc.exe, wherever it lies and however it is written.
#include <gtest/gtest.h>

#include "services/hosting/HostEventSource.h"
#include "services/hosting/HostFileRules.h"

namespace
{
TEST(HostMessageFile, OnlyAKorvaldcExeIsTheHosts)
{
    const struct {
        const char* path;
        bool host;
    } cases[] = {
        {"C:\\Program Files\\Korvald\\korvaldc.exe", true},
        {"C:\\TOOLS\\KORVALDC.EXE", true},
        {"korvaldc.exe", true},
        {"C:/tools/korvaldc.exe", true},
        {"%SystemRoot%\\System32\\netmsg.dll", false},
        {"C:\\korvaldc.exe\\other.dll", false},
        {"C:\\tools\\korvaldc.exe.dll", false},
        {"C:\\tools\\my-korvaldc.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.host, hosted::IsHostMessageFile(c.path)) << c.path;
}

TEST(HostMessageFile, TheSourceLiesUnderTheApplicationLog)
{
    // Built from the Services key the SCM queries use; the registry ignores case.
    EXPECT_EQ(0, lstrcmpiA("System\\CurrentControlSet\\Services\\EventLog\\Application\\KvService",
                           hosted::EventSourceKeyPath("KvService").c_str()));
}
} // namespace
