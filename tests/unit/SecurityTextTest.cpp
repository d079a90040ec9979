// The text a user gives for a service's security descriptor: the DACL alone,
// read by the system and spelt again as the system spells it, so that two
// texts of one DACL compare equal and a copied owner or system ACL is refused.
#include <gtest/gtest.h>

#include "services/scm/SecurityText.h"
#include "services/scm/ServiceSecurity.h"

namespace
{

TEST(SecurityTextTest, TheDaclAloneIsTakenInTheSystemsSpelling)
{
    const struct {
        const char* given;
        const char* canonical;
    } taken[] = {
        {"D:(A;;GA;;;SY)", "D:(A;;GA;;;SY)"},
        // The same DACL by numbers: one text for both, so they compare equal.
        {"D:(A;;0x10000000;;;S-1-5-18)", "D:(A;;GA;;;SY)"},
        {"  D:(A;;GA;;;SY)(A;;GA;;;BA)", "D:(A;;GA;;;SY)(A;;GA;;;BA)"},
        {"D:P(A;;GA;;;SY)", "D:P(A;;GA;;;SY)"},
        // No entries at all: nobody may open the service but its owner.
        {"D:", "D:"},
    };
    for (const auto& c : taken) {
        std::string canonical, problem;
        EXPECT_EQ(DWORD(ERROR_SUCCESS), scm::CanonicalDacl(c.given, &canonical, &problem))
            << c.given << ": " << problem;
        EXPECT_EQ(c.canonical, canonical) << c.given;
    }
    std::string spelled, numbered, problem;
    scm::CanonicalDacl("D:(A;;CCLCSWLOCRRC;;;IU)", &spelled, &problem);
    scm::CanonicalDacl("D:(A;;0x2018d;;;S-1-5-4)", &numbered, &problem);
    EXPECT_EQ(spelled, numbered);
}

TEST(SecurityTextTest, AnythingButOneDaclIsRefusedNamingWhatIsWrong)
{
    const struct {
        const char* given;
        const char* problem; // empty: the system's refusal of the entries
    } refused[] = {
        {"O:BAD:(A;;GA;;;SY)", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)) only: the owner "
                               "(O:) is not changed here."},
        {"D:(A;;GA;;;SY)G:SY", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)) only: the group "
                               "(G:) is not changed here."},
        {"D:(A;;GA;;;SY)S:(AU;FA;GA;;;WD)", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)) "
                                            "only: the system ACL (S:) is not changed here."},
        {"", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA))."},
        {"(A;;GA;;;SY)", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA))."},
        {"D:(A;;GA;;;SY)D:(A;;GA;;;BA)",
         "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)), once and first."},
        {"D:(A;;GA;;;SY", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)): an entry is not "
                          "closed."},
        {"D:A;;GA;;;SY)", "takes the D: part of an SDDL text (such as D:(A;;GA;;;SY)(A;;GA;;;BA)): a \")\" closes no "
                          "entry."},
        // Letters inside an entry are the entry's: only the system can tell these apart.
        {"D:(A;;GA;;;NOBODY)", ""},
        {"D:(Q;;GA;;;SY)", ""},
    };
    for (const auto& c : refused) {
        std::string canonical, problem;
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), scm::CanonicalDacl(c.given, &canonical, &problem)) << c.given;
        if (*c.problem) {
            EXPECT_EQ(c.problem, scm::DaclOnlyProblem(c.given)) << c.given;
            EXPECT_EQ(c.problem, problem) << c.given;
        } else {
            EXPECT_EQ("", scm::DaclOnlyProblem(c.given)) << c.given;
            EXPECT_EQ("takes the D: part of an SDDL text: the system does not read this one.", problem) << c.given;
        }
    }
}

} // namespace
