// A netapi32.dll planted beside a copy of Korvald.exe, which runs elevated:
// the security audit window, which looks up whether user accounts are
// administrators through netapi32, takes it from System32 and never runs the
// planted one. The layer's programs start with WINEDLLOVERRIDES=netapi32=n,b
// (tests/CMakeLists.txt), so that Wine prefers a library file of that name
// wherever it is searched for (cli.PlantedLibrary shows the file then runs).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "e2e/driver/Driver.h"
#include "res/resource.h"
#include "support/Files.h"
#include "support/Names.h"

namespace
{

TEST(PlantedLibraryWindow, TheAuditWindowRunsNoLibraryPlantedBesideKorvald)
{
    support::UnixTempFolder folder;
    const std::string korvaldPath = folder.File("Korvald.exe");
    ASSERT_TRUE(::CopyFileA(driver::KorvaldPath().c_str(), korvaldPath.c_str(), FALSE));
    const std::string planted = support::WindowsPath(KORVALD_PLANTED_DIR) + "\\netapi32.dll";
    ASSERT_TRUE(::CopyFileA(planted.c_str(), folder.File("netapi32.dll").c_str(), FALSE));

    char overrides[64] = {};
    ::GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof(overrides));
    ASSERT_EQ(std::string("netapi32=n,b"), overrides);
    driver::Process korvald(korvaldPath);
    ASSERT_TRUE(korvald.Valid());
    const HWND main = driver::StartToMainWindow(korvald);
    ASSERT_NE(nullptr, main);

    driver::PostSysCommand(main, IDM_AUDIT);
    const HWND audit = driver::WaitForTopWindow(korvald.Id(), "Security audit");
    ASSERT_NE(nullptr, audit);
    EXPECT_FALSE(driver::ListViewRows(driver::Control(audit, IDC_AUDIT_LIST), 4).empty());
    EXPECT_FALSE(support::FileExists(folder.File("netapi32-ran.txt")));
    korvald.Kill();
}

} // namespace
