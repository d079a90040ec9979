// What korvaldc adopt decides before it changes anything: whether a service's
// command line runs NSSM, and which values stored under its Parameters key our
// host does not carry out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/hosting/HostedSettings.h"
#include "services/hosting/StoredValues.h"
#include "services/scm/CommandLine.h"

namespace
{

// An unquoted line is read as the SCM reads it; here no candidate exists, so
// the program is the first candidate written with ".exe", else the whole line.
bool NothingExists(const char*)
{
    return false;
}

TEST(AdoptionRules, AServiceRunsNssmWhenItsProgramIsNamedNssmExe)
{
    const struct {
        const char* imagePath;
        bool nssm;
    } cases[] = {
        {"C:\\nssm\\nssm.exe", true},
        {"C:\\Program Files\\NS SM\\NSSM.EXE", true}, // as NSSM writes it: unquoted, blanks and all
        {"\"C:\\Program Files\\nssm\\win64\\nssm.exe\"", true},
        {"\"D:\\tools\\Nssm.Exe\"  ", true},
        {"nssm.exe", true},
        {"C:/tools/nssm.exe", true},
        {"C:\\nssm\\nssm", true}, // Windows runs nssm.exe for it
        {"\tC:\\nssm\\nssm.exe", true},
        {"C:\\nssm\\nssm64.exe", false},
        {"C:\\tools\\notnssm.exe", false},
        {"C:\\nssm\\nssm.exe.old", false},
        {"C:\\nssm.exe\\svc.exe", false},
        {"C:\\Program Files\\svc.exe C:\\nssm\\nssm.exe", false}, // nssm.exe is an argument there
        {"\"C:\\Korvald\\korvaldc.exe\" host", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imagePath);
        EXPECT_EQ(c.nssm,
                  scm::IsNssmCommandLine(scm::ParseCommandLine(c.imagePath, scm::kScmCommandLine, NothingExists)));
    }
}

TEST(AdoptionRules, TheHostCarriesOutItsRowsAndNothingElse)
{
    const struct {
        const char* stored;
        bool carriedOut;
    } cases[] = {
        {"Application", true},
        {"application", true}, // the registry's names have no case
        {"AppStdout", true},
        {"AppStopMethodSkip", true},
        {"AppExit\\", true}, // the exit action is the default value of its subkey
        {"appexit\\", true},
        {"AppExit\\3", true},   // an action for one exit code
        {"AppExit\\x3", false}, // a name that is no exit code
        {"AppExit", false},     // a value of that name, not the subkey
        {"AppEvents", true},    // the former name of Korvald's event-line file
        // The hooks of the other wrapper's later builds: the pairs it defines, in any case.
        {"AppEvents\\Start\\Pre", true},
        {"appevents\\rotate\\post", true},
        {"AppEvents\\Power\\Resume", true},
        {"AppEvents\\Stop\\Post", false}, // no such pair
        {"AppEvents\\Start\\Pre\\x", false},
        {"AppEvents\\Start\\", false},
        {"AppEvents\\", false},
        {"AppRedirectHook", false},
        {"Application\\", false},
        {"", false}, // the default value of the Parameters key itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(c.carriedOut, hosted::IsCarriedOut(c.stored));
    }

    for (const hosted::Value& value : hosted::Values()) {
        SCOPED_TRACE(value.name);
        EXPECT_TRUE(hosted::IsCarriedOut(value.inSubkey ? std::string(value.name) + "\\" : value.name));
    }

    const std::vector<hosted::StoredName> ignored =
        hosted::NotCarriedOut({"Application", "AppEvents\\Stop\\Post", "AppStdout", "AppExit\\", "AppRedirectHook",
                               "AppExit\\1", "AppExit\\one", "AppEvents\\Start\\Pre"});
    EXPECT_EQ((std::vector<hosted::StoredName>{"AppEvents\\Stop\\Post", "AppRedirectHook", "AppExit\\one"}), ignored);
    EXPECT_TRUE(hosted::NotCarriedOut({}).empty());
}

} // namespace
