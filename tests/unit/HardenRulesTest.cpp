// Which services harden may move, the undo record's lines, and the DACL rules
// it adds and removes its entries by.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/audit/HardenRules.h"

namespace
{
using audit::HardenFacts;

const char kService[] = "S-1-5-80-1-2-3-4-5";

HardenFacts Own()
{
    HardenFacts facts;
    facts.name = "Web";
    facts.serviceType = SERVICE_WIN32_OWN_PROCESS;
    facts.account = "LocalSystem";
    facts.programFile = "C:\\Program Files\\Korvald\\korvaldc.exe";
    return facts;
}

TEST(HardenRules, OnlyAnOwnProcessLocalSystemServiceOfItsOwnIsMoved)
{
    const struct {
        const char* what;
        void (*change)(HardenFacts&);
        const char* refusal; // the start of the reason; null: moved
    } rows[] = {
        {"own process as LocalSystem", [](HardenFacts&) {}, nullptr},
        {"no account at all", [](HardenFacts& f) { f.account.clear(); }, nullptr},
        {".\\LocalSystem", [](HardenFacts& f) { f.account = ".\\LocalSystem"; }, nullptr},
        {"already its own account", [](HardenFacts& f) { f.account = "nt service\\web"; }, nullptr},
        {"SYSTEM", [](HardenFacts& f) { f.account = "SYSTEM"; }, nullptr},
        {"NT AUTHORITY\\SYSTEM", [](HardenFacts& f) { f.account = "NT AUTHORITY\\SYSTEM"; }, nullptr},
        {"LocalService spelt with a blank", [](HardenFacts& f) { f.account = "NT AUTHORITY\\Local Service"; },
         "Web runs as"},
        {"a managed account", [](HardenFacts& f) { f.account = "DOMAIN\\web$"; }, "Web runs as DOMAIN\\web$"},
        {"a driver", [](HardenFacts& f) { f.serviceType = SERVICE_KERNEL_DRIVER; }, "Web is a driver"},
        {"shared", [](HardenFacts& f) { f.serviceType = SERVICE_WIN32_SHARE_PROCESS; }, "Web shares its process"},
        {"interactive", [](HardenFacts& f) { f.serviceType |= SERVICE_INTERACTIVE_PROCESS; }, "Web is interactive"},
        {"another account", [](HardenFacts& f) { f.account = "NT AUTHORITY\\NetworkService"; },
         "Web runs as NT AUTHORITY\\NetworkService, not Local System"},
        {"another service's account", [](HardenFacts& f) { f.account = "NT SERVICE\\Other"; }, "Web runs as"},
        {"a network program", [](HardenFacts& f) { f.programOnNetwork = true; },
         "The program of Web lies on a network"},
        {"Windows' own", [](HardenFacts& f) { f.programUnderWindows = true; },
         "The program of Web lies under the Windows"},
        {"a host outside Program Files", [](HardenFacts& f) { f.hostOutsideProgramFiles = true; },
         "The host of Web runs from outside the Program Files folder"},
    };
    for (const auto& row : rows) {
        HardenFacts facts = Own();
        row.change(facts);
        const std::string refusal = audit::HardenRefusal(facts);
        if (row.refusal)
            EXPECT_EQ(0u, refusal.find(row.refusal)) << row.what << ": " << refusal;
        else
            EXPECT_EQ("", refusal) << row.what;
    }
}

TEST(HardenRules, PathsUnderAFolderAndOnShares)
{
    EXPECT_TRUE(audit::IsUnderFolder("C:\\Windows\\System32\\svchost.exe", "C:\\WINDOWS"));
    EXPECT_TRUE(audit::IsUnderFolder("c:\\windows\\x", "C:\\Windows\\"));
    EXPECT_FALSE(audit::IsUnderFolder("C:\\WindowsApps\\x.exe", "C:\\Windows"));
    EXPECT_FALSE(audit::IsUnderFolder("C:\\Windows", "C:\\Windows"));
    EXPECT_FALSE(audit::IsUnderFolder("C:\\x", ""));
    EXPECT_TRUE(audit::IsUncPath("\\\\server\\share\\app.exe"));
    EXPECT_TRUE(audit::IsUncPath("\\\\?\\UNC\\server\\share\\app.exe"));
    EXPECT_FALSE(audit::IsUncPath("\\\\?\\C:\\app.exe"));
    EXPECT_FALSE(audit::IsUncPath("\\\\.\\pipe\\x"));
    EXPECT_FALSE(audit::IsUncPath("C:\\app.exe"));
}

TEST(HardenRules, GrantLinesRoundTripAndBadOnesAreRefused)
{
    const audit::Grant grants[] = {
        {"C:\\Program Files\\App\\app.exe", audit::ObjectKind::File, audit::GrantRights::ReadExecute},
        {"D:\\logs", audit::ObjectKind::Folder, audit::GrantRights::Modify},
        {"MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Web\\Parameters", audit::ObjectKind::Key,
         audit::GrantRights::Read},
    };
    for (const audit::Grant& grant : grants) {
        audit::Grant read;
        ASSERT_TRUE(audit::ParseGrantLine(audit::GrantLine(grant), &read)) << audit::GrantLine(grant);
        EXPECT_TRUE(read == grant);
    }
    EXPECT_EQ("modify\tfolder\tD:\\logs", audit::GrantLine(grants[1]));
    for (const char* bad : {"", "modify", "modify\tfolder", "modify\tfolder\t", "write\tfolder\tC:\\x",
                            "modify\tpipe\tC:\\x", "modify\tfolder\tC:\\a\tb"}) {
        audit::Grant read;
        EXPECT_FALSE(audit::ParseGrantLine(bad, &read)) << bad;
    }
}

audit::ParsedDescriptor Parse(const std::string& sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        << sddl;
    audit::ParsedDescriptor parsed;
    EXPECT_TRUE(audit::ParseDescriptor(static_cast<const uint8_t*>(sd), ::GetSecurityDescriptorLength(sd), &parsed));
    ::LocalFree(sd);
    return parsed;
}

TEST(HardenRules, WhatAnEntryAlreadyGives)
{
    const uint32_t modify = audit::GrantMask(audit::GrantRights::Modify, audit::ObjectKind::Folder);
    const uint8_t folder = audit::GrantFlags(audit::ObjectKind::Folder);
    const std::string sid = kService;
    const struct {
        const char* what;
        std::string sddl;
        bool holds;
    } rows[] = {
        {"nothing for it", "D:(A;OICI;FA;;;BA)", false},
        {"full control passed on", "D:(A;OICI;FA;;;" + sid + ")", true},
        {"generic all passed on", "D:(A;OICI;GA;;;" + sid + ")", true},
        {"inherited", "D:(A;OICIID;FA;;;" + sid + ")", true},
        {"not passed on to files", "D:(A;CI;FA;;;" + sid + ")", false},
        {"read only", "D:(A;OICI;FR;;;" + sid + ")", false},
        {"for what it holds only", "D:(A;OICIIO;FA;;;" + sid + ")", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.holds, audit::HoldsGrant(Parse(row.sddl), sid, modify, folder, audit::kFileGenericMapping))
            << row.what;
    // A null DACL, or none, gives everything.
    audit::ParsedDescriptor open;
    open.daclPresent = true;
    open.nullDacl = true;
    EXPECT_TRUE(audit::HoldsGrant(open, sid, modify, folder, audit::kFileGenericMapping));
    EXPECT_EQ(0xFFFFFFFFu, audit::AllowedTo(open, {sid}, audit::kFileGenericMapping));
    EXPECT_TRUE(audit::HoldsGrant(audit::ParsedDescriptor(), sid, modify, folder, audit::kFileGenericMapping));

    const std::vector<std::string> sids = audit::ServiceTokenGroups();
    EXPECT_EQ(static_cast<uint32_t>(KEY_READ),
              audit::AllowedTo(Parse("D:(A;CI;KR;;;BU)"), sids, audit::kKeyGenericMapping) & KEY_READ);
    EXPECT_EQ(0u, audit::AllowedTo(Parse("D:(A;CI;KA;;;BA)(A;CI;KA;;;SY)"), sids, audit::kKeyGenericMapping));
    EXPECT_EQ(0u, audit::AllowedTo(Parse("D:(D;;KR;;;WD)(A;;KR;;;BU)"), sids, audit::kKeyGenericMapping) & KEY_READ);
}

TEST(HardenRules, AnEntryGoesBeforeTheInheritedOnesAndOnlyItComesOut)
{
    const std::string sid = kService;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const std::string sddl = "D:(A;OICI;FA;;;BA)(A;OICI;FR;;;" + sid + ")(A;OICIID;FA;;;SY)";
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    const uint32_t modify = audit::GrantMask(audit::GrantRights::Modify, audit::ObjectKind::Folder);
    const uint8_t flags = audit::GrantFlags(audit::ObjectKind::Folder);

    std::vector<uint8_t> added = audit::AclWithGrant(dacl, sid, modify, flags);
    ASSERT_FALSE(added.empty());
    const auto* acl = reinterpret_cast<const ACL*>(added.data());
    ASSERT_EQ(4, acl->AceCount);
    void* third = nullptr;
    ASSERT_TRUE(::GetAce(const_cast<ACL*>(acl), 2, &third));
    EXPECT_EQ(modify, static_cast<ACCESS_ALLOWED_ACE*>(third)->Mask);
    EXPECT_EQ(flags, static_cast<ACE_HEADER*>(third)->AceFlags);

    bool removed = false;
    std::vector<uint8_t> back = audit::AclWithoutGrant(acl, sid, modify, flags, &removed);
    EXPECT_TRUE(removed);
    ASSERT_GE(back.size(), static_cast<size_t>(dacl->AclSize));
    EXPECT_EQ(3, reinterpret_cast<const ACL*>(back.data())->AceCount);
    EXPECT_EQ(0, memcmp(reinterpret_cast<const BYTE*>(dacl) + sizeof(ACL), back.data() + sizeof(ACL),
                        dacl->AclSize - sizeof(ACL)));
    // The entry someone else gave the same account is not harden's.
    audit::AclWithoutGrant(reinterpret_cast<const ACL*>(back.data()), sid, modify, flags, &removed);
    EXPECT_FALSE(removed);
    ::LocalFree(sd);
}

TEST(HardenRules, PrivilegesHardenLeaves)
{
    EXPECT_EQ(std::vector<std::string>{"SeChangeNotifyPrivilege"}, audit::HardenedPrivileges({}));
    EXPECT_EQ(
        (std::vector<std::string>{"SeChangeNotifyPrivilege", "SeImpersonatePrivilege"}),
        audit::HardenedPrivileges({"sechangenotifyprivilege", "SeImpersonatePrivilege", "", "SeImpersonatePrivilege"}));
    EXPECT_TRUE(audit::SamePrivileges({"SeA", "seb"}, {"SeB", "SeA"}));
    EXPECT_FALSE(audit::SamePrivileges({}, {"SeChangeNotifyPrivilege"}));
}

} // namespace
