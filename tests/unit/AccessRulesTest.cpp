#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/audit/AccessRules.h"
#include "services/audit/AuditRules.h"
#include "services/audit/ServiceSid.h"

namespace
{

using namespace audit;

// A self-relative descriptor from SDDL, as the system hands one out.
std::vector<uint8_t> Descriptor(const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << sddl << " error " << ::GetLastError();
    if (!descriptor)
        return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(descriptor);
    std::vector<uint8_t> copy(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
    ::LocalFree(descriptor);
    return copy;
}

ParsedDescriptor Parse(const char* sddl)
{
    const std::vector<uint8_t> bytes = Descriptor(sddl);
    ParsedDescriptor parsed;
    EXPECT_TRUE(ParseDescriptor(bytes.data(), bytes.size(), &parsed)) << sddl;
    return parsed;
}

// Administrators own it, and its DACL is present but null. Built by hand:
// Wine reads "D:NO_ACCESS_CONTROL" as an empty DACL, which Windows does not.
std::vector<uint8_t> NullDaclDescriptor()
{
    SECURITY_DESCRIPTOR absolute;
    EXPECT_TRUE(::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(::SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE));
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(administrators);
    EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize));
    EXPECT_TRUE(::SetSecurityDescriptorOwner(&absolute, administrators, FALSE));
    DWORD size = 0;
    ::MakeSelfRelativeSD(&absolute, nullptr, &size);
    std::vector<uint8_t> relative(size);
    EXPECT_TRUE(::MakeSelfRelativeSD(&absolute, relative.data(), &size)) << ::GetLastError();
    return relative;
}

// An administrator account of the machine, a plain user, and the service being audited.
const char kAdminUser[] = "S-1-5-21-1-2-3-500";
const char kPlainUser[] = "S-1-5-21-1-2-3-1001";
const char kDomainUsers[] = "S-1-5-21-1-2-3-513";
const char kOwnService[] = "S-1-5-80-1-2-3-4-5";
const char kOtherService[] = "S-1-5-80-6-7-8-9-10";

bool IsAdmin(const std::string& sid)
{
    return IsWellKnownAdministrator(sid) || sid == kAdminUser || sid == kOwnService;
}

struct WriteCase {
    const char* what;
    std::string sddl;
    const GenericMapping* mapping;
    uint32_t rights;
    std::vector<std::string> writers;
};

std::string With(const char* format, const char* sid, const char* other = "")
{
    char text[512];
    std::snprintf(text, sizeof(text), format, sid, other);
    return text;
}

TEST(AccessRulesTest, WhoMayWriteAsWindowsDecides)
{
    const GenericMapping* file = &kFileGenericMapping;
    const GenericMapping* key = &kKeyGenericMapping;
    const GenericMapping* service = &kServiceGenericMapping;
    const WriteCase cases[] = {
        {"administrators and the system", "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)", file, kFileWriteRights, {}},
        {"TrustedInstaller",
         "D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)",
         file,
         kFileWriteRights,
         {}},
        {"a single user", With("D:(A;;FW;;;%s)", kPlainUser), file, kFileWriteRights, {kPlainUser}},
        {"a user of Administrators", With("D:(A;;FA;;;%s)", kAdminUser), file, kFileWriteRights, {}},
        {"Domain Users, generic write", With("D:(A;;GW;;;%s)", kDomainUsers), file, kFileWriteRights, {kDomainUsers}},
        {"LOCAL", "D:(A;;0x2;;;S-1-2-0)", file, kFileWriteRights, {"S-1-2-0"}},
        {"the service's own SID", With("D:(A;;FA;;;%s)", kOwnService), file, kFileWriteRights, {}},
        {"another service's SID", With("D:(A;;FA;;;%s)", kOtherService), file, kFileWriteRights, {kOtherService}},
        {"OWNER RIGHTS, no owner given", "D:(A;;FA;;;OW)", file, kFileWriteRights, {"S-1-3-4"}},
        {"OWNER RIGHTS, owned by an administrator", "O:BAD:(A;;FA;;;OW)", file, kFileWriteRights, {}},
        {"OWNER RIGHTS give a user owner write",
         With("O:%sD:(A;;FW;;;OW)", kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser}},
        {"OWNER RIGHTS take the owner's DACL right away",
         With("O:%sD:(A;;FR;;;OW)", kPlainUser),
         file,
         kFileWriteRights,
         {}},
        {"a user owner may rewrite the DACL",
         With("O:%sD:(A;;FA;;;SY)", kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser}},
        {"an administrator owner", With("O:%sD:(A;;FA;;;SY)", kAdminUser), file, kFileWriteRights, {}},
        {"no DACL", "O:BA", key, kKeyWriteRights, {"S-1-1-0"}},
        {"empty DACL", "D:", service, kServiceWriteRights, {}},
        {"deny for the user first",
         With("D:(D;;FW;;;%s)(A;;FW;;;%s)", kPlainUser, kPlainUser),
         file,
         kFileWriteRights,
         {}},
        {"deny for the user after the allow",
         With("D:(A;;FW;;;%s)(D;;FW;;;%s)", kPlainUser, kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser}},
        {"deny for Everyone binds every user",
         With("D:(D;;FA;;;WD)(A;;FA;;;%s)", kPlainUser),
         file,
         kFileWriteRights,
         {}},
        {"deny for a group the user may not hold",
         With("D:(D;;FA;;;BU)(A;;FA;;;%s)", kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser}},
        {"deny of writing leaves append",
         With("D:(D;;0x2;;;%s)(A;;0x6;;;%s)", kPlainUser, kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser}},
        {"inherit-only applies to children", With("D:(A;OICIIO;FA;;;%s)", kPlainUser), file, kFileWriteRights, {}},
        {"CREATOR OWNER on the object itself", "D:(A;;FA;;;CO)", file, kFileWriteRights, {}},
        {"change the owner", "D:(A;;WO;;;AU)", file, kFileWriteRights, {"S-1-5-11"}},
        {"read and run only", "D:(A;;0x1200a9;;;WD)", file, kFileWriteRights, {}},
        {"several, in DACL order",
         With("D:(A;;FW;;;%s)(A;;FW;;;BU)(A;;FR;;;AU)(A;;SD;;;WD)", kPlainUser),
         file,
         kFileWriteRights,
         {kPlainUser, "S-1-5-32-545", "S-1-1-0"}},
        // Keys: setting a value or adding a subkey.
        {"a key Users may set values in", "D:(A;;KA;;;BA)(A;;0x2;;;BU)", key, kKeyWriteRights, {"S-1-5-32-545"}},
        {"a key Users may add subkeys to", "D:(A;;0x4;;;BU)", key, kKeyWriteRights, {"S-1-5-32-545"}},
        {"a key Users read", "D:(A;;KA;;;BA)(A;;KR;;;BU)", key, kKeyWriteRights, {}},
        {"a key, generic write", "D:(A;;GW;;;IU)", key, kKeyWriteRights, {"S-1-5-4"}},
        {"a key, generic read", "D:(A;;GR;;;WD)", key, kKeyWriteRights, {}},
        // Services: change the configuration or own the DACL; starting is no takeover.
        {"a service users query",
         "D:(A;;CCLCSWLOCRRC;;;IU)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;SY)",
         service,
         kServiceWriteRights,
         {}},
        {"a service users start", "D:(A;;RP;;;IU)", service, kServiceWriteRights, {}},
        {"a service users reconfigure", "D:(A;;DC;;;AU)", service, kServiceWriteRights, {"S-1-5-11"}},
        {"a service users stop only", "D:(A;;WP;;;BU)", service, kServiceWriteRights, {}},
        {"a service, generic write", "D:(A;;GW;;;BU)", service, kServiceWriteRights, {"S-1-5-32-545"}},
        {"a service, generic execute starts it", "D:(A;;GX;;;BU)", service, kServiceWriteRights, {}},
        {"a service's DACL", "D:(A;;WD;;;WD)", service, kServiceWriteRights, {"S-1-1-0"}},
    };
    const std::vector<uint8_t> open = NullDaclDescriptor();
    ParsedDescriptor nullDacl;
    ASSERT_TRUE(ParseDescriptor(open.data(), open.size(), &nullDacl));
    for (const GenericMapping* mapping : {file, key, service}) {
        const WriteAccess access = CheckWriteAccess(nullDacl, kFileWriteRights, *mapping, IsAdmin);
        EXPECT_EQ(std::vector<std::string>{"S-1-1-0"}, access.writers) << "NULL DACL";
        EXPECT_EQ(mapping->all, access.granted & mapping->all) << "NULL DACL";
    }
    for (const WriteCase& c : cases) {
        const WriteAccess access = CheckWriteAccess(Parse(c.sddl.c_str()), c.rights, *c.mapping, IsAdmin);
        EXPECT_EQ(c.writers, access.writers) << c.what << ": " << c.sddl;
        EXPECT_EQ(!c.writers.empty(), (access.granted & c.rights) != 0) << c.what;
    }
}

TEST(AccessRulesTest, GenericMappingsAreTheSystems)
{
    const struct {
        const GenericMapping& mapping;
        DWORD read, write, execute, all;
    } cases[] = {
        {kFileGenericMapping, FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS},
        {kKeyGenericMapping, KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS},
        {kServiceGenericMapping,
         STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
             SERVICE_ENUMERATE_DEPENDENTS,
         STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
         STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL,
         SERVICE_ALL_ACCESS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read, c.mapping.read);
        EXPECT_EQ(c.write, c.mapping.write);
        EXPECT_EQ(c.execute, c.mapping.execute);
        EXPECT_EQ(c.all, c.mapping.all);
        EXPECT_EQ(c.write | FILE_READ_DATA, MapGenericRights(GENERIC_WRITE | FILE_READ_DATA, c.mapping));
    }
}

TEST(AccessRulesTest, ReadsTheDescriptorAsTheSystemWroteIt)
{
    const ParsedDescriptor parsed = Parse("O:S-1-5-21-1-2-3-1001D:(D;;FW;;;WD)(A;OICIIO;0x1f01ff;;;BU)(A;ID;GR;;;AU)");
    EXPECT_EQ("S-1-5-21-1-2-3-1001", parsed.owner);
    EXPECT_TRUE(parsed.daclPresent);
    EXPECT_FALSE(parsed.nullDacl);
    ASSERT_EQ(3u, parsed.aces.size());
    EXPECT_EQ(ACCESS_DENIED_ACE_TYPE, parsed.aces[0].type);
    EXPECT_EQ(static_cast<uint32_t>(FILE_GENERIC_WRITE), parsed.aces[0].mask);
    EXPECT_EQ("S-1-1-0", parsed.aces[0].sid);
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, parsed.aces[1].flags);
    EXPECT_EQ("S-1-5-32-545", parsed.aces[1].sid);
    EXPECT_EQ(static_cast<uint32_t>(GENERIC_READ), parsed.aces[2].mask);
    EXPECT_EQ(INHERITED_ACE, parsed.aces[2].flags);

    const std::vector<uint8_t> open = NullDaclDescriptor();
    ParsedDescriptor nullDacl;
    ASSERT_TRUE(ParseDescriptor(open.data(), open.size(), &nullDacl));
    EXPECT_TRUE(nullDacl.daclPresent);
    EXPECT_TRUE(nullDacl.nullDacl);
    EXPECT_EQ("S-1-5-32-544", nullDacl.owner);
    EXPECT_FALSE(Parse("O:BA").daclPresent);
    EXPECT_EQ("S-1-5-32-544", Parse("O:BA").owner);
}

TEST(AccessRulesTest, SidsReadAsTheSystemWritesThem)
{
    for (const char* text : {"S-1-1-0", "S-1-5-32-545", "S-1-5-21-4294967295-1-2-1000",
                             "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", "S-1-16-12288"}) {
        PSID sid = nullptr;
        ASSERT_TRUE(::ConvertStringSidToSidA(text, &sid)) << text;
        char* expected = nullptr;
        ASSERT_TRUE(::ConvertSidToStringSidA(sid, &expected));
        std::string read;
        EXPECT_TRUE(SidToString(static_cast<const uint8_t*>(sid), ::GetLengthSid(sid), &read)) << text;
        // The digits of a large authority come in either case.
        EXPECT_EQ(0, lstrcmpiA(expected, read.c_str())) << text << " read as " << read;
        EXPECT_FALSE(SidToString(static_cast<const uint8_t*>(sid), ::GetLengthSid(sid) - 1, &read)) << text;
        ::LocalFree(expected);
        ::LocalFree(sid);
    }
}

// An authority past 32 bits is written in hexadecimal. Built by hand: Wine's
// ConvertStringSidToSidA does not read that form.
TEST(AccessRulesTest, ALargeAuthorityIsWrittenInHexadecimal)
{
    SID_IDENTIFIER_AUTHORITY authority = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
    PSID sid = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&authority, 1, 7, 0, 0, 0, 0, 0, 0, 0, &sid));
    std::string read;
    EXPECT_TRUE(SidToString(static_cast<const uint8_t*>(sid), ::GetLengthSid(sid), &read));
    EXPECT_EQ("S-1-0x123456789ABC-7", read);
    ::FreeSid(sid);
}

TEST(AccessRulesTest, BrokenDescriptorsAreRefused)
{
    const std::vector<uint8_t> good = Descriptor("O:BUD:(A;;FA;;;WD)(D;;FA;;;S-1-5-21-1-2-3-1000)");
    ParsedDescriptor parsed;
    ASSERT_TRUE(ParseDescriptor(good.data(), good.size(), &parsed));
    const struct {
        const char* what;
        size_t at; // byte to change
        uint8_t value;
    } cases[] = {
        {"descriptor revision", 0, 2},
        {"not self-relative", 3, 0x00},
        {"owner offset past the end", 4, 0xF0},
        {"DACL offset past the end", 16, 0xF0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> broken = good;
        broken[c.at] = c.value;
        EXPECT_FALSE(ParseDescriptor(broken.data(), broken.size(), &parsed)) << c.what;
    }
    // Cut short anywhere, the entries no longer fit.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(ParseDescriptor(good.data(), size, &parsed)) << size;
    EXPECT_FALSE(ParseDescriptor(nullptr, 0, &parsed));
}

TEST(AccessRulesTest, ServiceSidsFromTheirNames)
{
    const struct {
        std::string text;
        const char* digest;
    } hashes[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& c : hashes) {
        std::string hex;
        for (const uint8_t byte : Sha1(c.text.data(), c.text.size())) {
            char two[3];
            std::snprintf(two, sizeof(two), "%02x", byte);
            hex += two;
        }
        EXPECT_EQ(c.digest, hex) << c.text.size();
    }
    const std::string trustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    EXPECT_EQ(trustedInstaller, ServiceSid("TrustedInstaller"));
    EXPECT_EQ(trustedInstaller, ServiceSid("trustedinstaller")) << "the name counts in upper case";
    EXPECT_TRUE(IsWellKnownAdministrator(ServiceSid("TrustedInstaller")));
    EXPECT_NE(ServiceSid("KvOne"), ServiceSid("KvTwo"));
    EXPECT_EQ(0u, ServiceSid("KvOne").rfind("S-1-5-80-", 0));
}

TEST(AccessRulesTest, WellKnownNames)
{
    EXPECT_STREQ("Everyone", WellKnownSidName("S-1-1-0"));
    EXPECT_STREQ("Users", WellKnownSidName("S-1-5-32-545"));
    EXPECT_STREQ("LOCAL", WellKnownSidName("S-1-2-0"));
    EXPECT_STREQ("OWNER RIGHTS", WellKnownSidName("S-1-3-4"));
    EXPECT_EQ(nullptr, WellKnownSidName(kPlainUser));
    EXPECT_TRUE(IsWellKnownAdministrator("S-1-5-18"));
    EXPECT_TRUE(IsWellKnownAdministrator("S-1-5-32-544"));
    EXPECT_FALSE(IsWellKnownAdministrator("S-1-5-32-545"));
}

} // namespace
