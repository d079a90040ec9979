// A netapi32.dll planted beside copies of the programs: korvaldc's verbs that
// need netapi32 (the audit's group lookup, a hosted install's check of the
// host's folder) take it from System32 and never run the planted one. The
// layer's programs start with WINEDLLOVERRIDES=netapi32=n,b (tests/CMakeLists.txt),
// so that Wine prefers a library file of that name wherever it is searched for.
#include <gtest/gtest.h>

#include "cli/Korvaldc.h"
#include "support/Files.h"
#include "support/Process.h"

namespace
{
const char kMark[] = "netapi32-ran.txt";

std::string Planted()
{
    return support::WindowsPath(KORVALD_PLANTED_DIR) + "\\netapi32.dll";
}

// Wine's own netapi32 yields to a file of that name wherever one is found.
bool LibraryFilesPreferred()
{
    char value[64] = {};
    const DWORD length = ::GetEnvironmentVariableA("WINEDLLOVERRIDES", value, sizeof(value));
    return length > 0 && length < sizeof(value) && std::string(value) == "netapi32=n,b";
}

// The folder the programs run from, with the library planted in it.
class PlantedFolder
{
  public:
    PlantedFolder()
    {
        m_korvaldc = m_folder.File("korvaldc.exe");
        m_copied = ::CopyFileA(cli::KorvaldcPath().c_str(), m_korvaldc.c_str(), FALSE) &&
                   ::CopyFileA(Planted().c_str(), m_folder.File("netapi32.dll").c_str(), FALSE);
    }
    bool Copied() const { return m_copied; }
    const std::string& Korvaldc() const { return m_korvaldc; }
    bool Ran() const { return support::FileExists(m_folder.File(kMark)); }
    const std::string& Path() const { return m_folder.Path(); }

  private:
    support::UnixTempFolder m_folder;
    std::string m_korvaldc;
    bool m_copied = false;
};

TEST(PlantedLibrary, ThePlantedLibraryLeavesItsMarkWhenLoaded)
{
    // The fixture and the override themselves: a program that loads the file
    // runs its code, which marks the folder.
    ASSERT_TRUE(LibraryFilesPreferred());
    PlantedFolder folder;
    ASSERT_TRUE(folder.Copied());
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetSystemDirectoryA(system, MAX_PATH));
    support::RunProgram(std::string(system) + "\\rundll32.exe", {folder.Path() + "\\netapi32.dll,DllMain"});
    EXPECT_TRUE(folder.Ran());
}

TEST(PlantedLibrary, NoVerbRunsALibraryPlantedBesideKorvaldc)
{
    ASSERT_TRUE(LibraryFilesPreferred());
    PlantedFolder folder;
    ASSERT_TRUE(folder.Copied());

    // The audit reads who owns each file, and looks up whether a user account is an administrator.
    const cli::Run audited = cli::KorvaldcAt(folder.Korvaldc(), {"audit", "--json"});
    EXPECT_TRUE(audited.exitCode == 0 || audited.exitCode == 1) << audited.err;
    EXPECT_FALSE(folder.Ran()) << "audit";

    // A hosted install checks who may change the korvaldc.exe it would run.
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvPl"));
    const cli::Run installed =
        cli::KorvaldcAt(folder.Korvaldc(), {"host", name, support::BinDir() + "\\kv_console.exe"});
    EXPECT_EQ(0u, installed.exitCode) << installed.err;
    EXPECT_FALSE(folder.Ran()) << "hosted install";
    const cli::Run removed = cli::KorvaldcAt(folder.Korvaldc(), {"uninstall", name});
    EXPECT_EQ(0u, removed.exitCode) << removed.err;
    support::RemoveProgramFilesHost();
    EXPECT_FALSE(folder.Ran()) << "uninstall";
}

} // namespace
