// korvaldc audit: the audit window's rows as JSON or lines, and --fail-on for
// a scheduled check.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/Korvaldc.h"
#include "services/audit/Audit.h"
#include "support/Files.h"

namespace
{

// The rows of the JSON document that belong to the service, but the low
// runs-as-local-system one that every test service running as Local System has.
std::vector<nlohmann::json> RowsOf(const nlohmann::json& rows, const std::string& service)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& row : rows)
        if (row["service"] == service && row["finding"] != "runs-as-local-system")
            found.push_back(row);
    return found;
}

TEST(Audit, RowsAreTheAuditWindowsAndFailOnCountsTheirSeverity)
{
    support::ServiceCleanup cleanup;
    const std::string missing = cleanup.Add(support::UniqueName("KvAuMissing"));
    const std::string interactive = cleanup.Add(support::UniqueName("KvAuInteractive"));
    const std::string missingPath = "C:\\" + support::UniqueName("kvnowhere") + "\\agent.exe";
    ASSERT_TRUE(support::CreateService(missing, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, missingPath));
    ASSERT_TRUE(support::CreateService(interactive, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                                       SERVICE_DEMAND_START, "C:\\windows\\system32\\svchost.exe"));

    const cli::Run json = cli::Korvaldc({"audit", "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out);
    ASSERT_TRUE(rows.is_array());
    const nlohmann::json expected = {{"service", missing},
                                     {"finding", "missing-executable"},
                                     {"severity", "low"},
                                     {"path", missingPath},
                                     {"account", "LocalSystem"}};
    EXPECT_EQ(std::vector<nlohmann::json>{expected}, RowsOf(rows, missing));
    const std::vector<nlohmann::json> system = RowsOf(rows, interactive);
    ASSERT_EQ(1u, system.size()) << json.out;
    EXPECT_EQ("interactive-system", system[0]["finding"]);
    EXPECT_EQ("medium", system[0]["severity"]);
    for (const nlohmann::json& row : rows)
        EXPECT_EQ(5u, row.size()) << row.dump();

    // The same audit in this process: the same rows in the same order.
    const audit::Report report = audit::RunAudit();
    ASSERT_EQ(report.rows.size(), rows.size());
    bool high = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(report.rows[i].service, rows[i]["service"].get<std::string>());
        EXPECT_EQ(audit::FindingCode(report.rows[i].finding), rows[i]["finding"].get<std::string>());
        high = high || report.rows[i].severity == audit::Severity::High;
    }

    const cli::Run text = cli::Korvaldc({"audit"});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    EXPECT_EQ(rows.size(), text.OutLines().size());
    bool lineFound = false;
    for (const std::string& line : text.OutLines())
        lineFound = lineFound || line.rfind(missing + "\tmissing-executable\tlow\t" + missingPath + "\t", 0) == 0;
    EXPECT_TRUE(lineFound) << text.out;

    EXPECT_EQ(1u, cli::Korvaldc({"audit", "--fail-on", "low"}).exitCode);
    EXPECT_EQ(1u, cli::Korvaldc({"audit", "--fail-on", "medium", "--json"}).exitCode);
    EXPECT_EQ(high ? 1u : 0u, cli::Korvaldc({"audit", "--fail-on", "high"}).exitCode);

    const cli::Run wrong = cli::Korvaldc({"audit", "--fail-on", "severe"});
    EXPECT_EQ(87u, wrong.exitCode);
    EXPECT_EQ("korvaldc: --fail-on: severe not in {high,medium,low}", wrong.ErrLines().at(0));
}

TEST(Audit, AServiceKeyUsersMayChangeIsAHighRow)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAuKey"));
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       "C:\\windows\\system32\\svchost.exe"));
    const std::string key = "System\\CurrentControlSet\\Services\\" + name;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "O:BAD:(A;;KA;;;BA)(A;;KA;;;SY)(A;;0x20019;;;BU)(A;;0x2;;;BU)", SDDL_REVISION_1, &descriptor, nullptr));
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, WRITE_DAC | WRITE_OWNER, &opened));
    const LONG set = ::RegSetKeySecurity(opened, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor);
    ::RegCloseKey(opened);
    ::LocalFree(descriptor);
    ASSERT_EQ(ERROR_SUCCESS, set);

    const cli::Run json = cli::Korvaldc({"audit", "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    const nlohmann::json expected = {{"service", name},
                                     {"finding", "writable-service-key"},
                                     {"severity", "high"},
                                     {"path", "HKLM\\" + key},
                                     {"account", "LocalSystem"}};
    EXPECT_EQ(std::vector<nlohmann::json>{expected}, RowsOf(nlohmann::json::parse(json.out), name));

    const cli::Run text = cli::Korvaldc({"audit"});
    const std::string line =
        name + "\twritable-service-key\thigh\tHKLM\\" + key + "\tRemove write access for Users from HKLM\\" + key;
    const std::vector<std::string> lines = text.OutLines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << text.out;
    EXPECT_EQ(1u, cli::Korvaldc({"audit", "--fail-on", "high"}).exitCode);
}

// Gives the file or folder a DACL from SDDL.
void SetDacl(const std::string& path, const char* sddl)
{
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), support::SetFileDacl(path, sddl)) << path;
}

// Administrators and the system may do anything, users only read and run.
const char kAdminsOnly[] = "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;WD)";
// Anyone may add a file (FILE_ADD_FILE), and only read and run otherwise.
const char kAnyoneAddsFiles[] = "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;WD)(A;;0x2;;;WD)";

// Files and folders of one case under C:\, only administrators may write
// them, removed at the end: the folder "C:\<unique> Dir" holds a blank, and
// "C:\<unique>.exe" is where Windows looks first for an unquoted path in it.
class Tree
{
  public:
    Tree() : m_base("C:\\" + support::UniqueName("KvFix")), m_root(m_base + " Dir")
    {
        ::CreateDirectoryA(m_root.c_str(), nullptr);
        SetDacl(m_root, kAdminsOnly);
    }
    ~Tree()
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            ::DeleteFileA(it->c_str());
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
            ::RemoveDirectoryA(it->c_str());
        ::RemoveDirectoryA(m_root.c_str());
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::string& Root() const { return m_root; }
    const std::string& Base() const { return m_base; }
    // A folder under the root.
    std::string Folder(const std::string& relative, const char* sddl = kAdminsOnly)
    {
        const std::string path = m_root + "\\" + relative;
        EXPECT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << path;
        SetDacl(path, sddl);
        m_folders.push_back(path);
        return path;
    }
    // An empty file under the root (its folders made as needed), or
    // "<base>.exe" for the file beside the root.
    std::string File(const std::string& relative)
    {
        const std::string path = relative == "<base>.exe" ? m_base + ".exe" : m_root + "\\" + relative;
        for (size_t slash = path.find('\\', m_root.size() + 1); slash != std::string::npos;
             slash = path.find('\\', slash + 1)) {
            if (::GetFileAttributesA(path.substr(0, slash).c_str()) == INVALID_FILE_ATTRIBUTES)
                Folder(path.substr(m_root.size() + 1, slash - m_root.size() - 1));
        }
        const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
        ::CloseHandle(file);
        SetDacl(path, kAdminsOnly);
        m_files.push_back(path);
        return path;
    }

  private:
    std::string m_base;
    std::string m_root;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};

std::string ImagePath(const std::string& service)
{
    std::string path;
    EXPECT_TRUE(support::ReadString(service, "ImagePath", path)) << service;
    return path;
}

const char kNoProgramFound[] = "No file that this path can name exists, so where its program ends is unknown.";

// Each unquoted path is fixed or refused as the window's Fix does it: the first
// file Windows would try that exists goes in quotes, the rest stays outside.
TEST(Audit, FixQuotesWhatWindowsRunsOrSaysWhyNot)
{
    struct Case {
        const char* what;
        std::vector<std::string> files; // made under the case's folder
        std::string line;               // after the folder
        bool fixed;
        std::string after;  // the path afterwards, "<root>" for the case's folder
        std::string reason; // when refused, "<base>" for the file beside the folder
    };
    const Case cases[] = {
        {"arguments", {"App\\svc.exe"}, "\\App\\svc.exe -k run", true, "\"<root>\\App\\svc.exe\" -k run", ""},
        {"wrapper before the program it runs",
         {"Wrapper\\wrapper.exe", "svc\\wrapped.exe"},
         "\\Wrapper\\wrapper -c <root>\\svc\\wrapped.exe",
         true,
         "\"<root>\\Wrapper\\wrapper\" -c <root>\\svc\\wrapped.exe",
         ""},
        {"nothing exists", {}, "\\None\\svc.exe -x", false, "<root>\\None\\svc.exe -x", kNoProgramFound},
        {"a file where Windows looks first",
         {"<base>.exe", "App\\svc.exe"},
         "\\App\\svc.exe",
         false,
         "<root>\\App\\svc.exe",
         "Windows runs <base>.exe, the first file this path can name: quotes cannot change that."},
    };
    const auto fill = [](std::string text, const Tree& tree) {
        for (const auto& [mark, value] :
             {std::make_pair(std::string("<root>"), tree.Root()), std::make_pair(std::string("<base>"), tree.Base())}) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    };

    support::ServiceCleanup cleanup;
    std::vector<std::unique_ptr<Tree>> trees;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        trees.push_back(std::make_unique<Tree>());
        for (const std::string& file : c.files)
            trees.back()->File(file);
        names.push_back(cleanup.Add(support::UniqueName("KvAuFix")));
        ASSERT_TRUE(support::CreateService(names.back(), SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                           trees.back()->Root() + fill(c.line, *trees.back())))
            << c.what;
    }

    // Without --fix, nothing changes and no row says anything of fixing.
    const cli::Run plain = cli::Korvaldc({"audit", "--json"});
    ASSERT_EQ(0u, plain.exitCode) << plain.err;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(trees[i]->Root() + fill(cases[i].line, *trees[i]), ImagePath(names[i])) << cases[i].what;
        for (const nlohmann::json& row : RowsOf(nlohmann::json::parse(plain.out), names[i]))
            EXPECT_EQ(5u, row.size()) << row.dump();
    }

    const cli::Run text = cli::Korvaldc({"audit", "--fix"});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    for (size_t i = 0; i < names.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string after = fill(c.after, *trees[i]);
        EXPECT_EQ(after, ImagePath(names[i]));
        const std::string told = c.fixed
                                     ? "The path of " + names[i] + " is now " + after
                                     : "The path of " + names[i] + " could not be quoted: " + fill(c.reason, *trees[i]);
        const std::vector<std::string> lines = text.OutLines();
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), told)) << text.out;
    }

    // Asked again, the fixed paths need nothing more; the refused ones are
    // refused again, with the reason, and every row says whether it was fixed.
    const cli::Run json = cli::Korvaldc({"audit", "--fix", "--json"});
    ASSERT_EQ(0u, json.exitCode) << json.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out);
    for (size_t i = 0; i < names.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        bool unquoted = false;
        for (const nlohmann::json& row : RowsOf(rows, names[i])) {
            ASSERT_TRUE(row.contains("fixed")) << row.dump();
            if (row["finding"] != "unquoted-path") {
                EXPECT_EQ(false, row["fixed"]) << row.dump();
                EXPECT_EQ("Only an unquoted path and a host outside the Program Files folder can be fixed here.",
                          row["reason"])
                    << row.dump();
                continue;
            }
            unquoted = true;
            EXPECT_FALSE(c.fixed) << row.dump();
            EXPECT_EQ(false, row["fixed"]);
            EXPECT_EQ(fill(c.reason, *trees[i]), row["reason"]);
            EXPECT_EQ(7u, row.size()) << row.dump();
        }
        EXPECT_EQ(!c.fixed, unquoted) << json.out;
    }
    for (const nlohmann::json& row : rows)
        EXPECT_EQ(row["fixed"] == true ? 6u : 7u, row.size()) << row.dump();
}

// A hosted service whose host lies outside the Program Files folder is a high
// row; --fix points it at the copy there and says so as for a quoted path.
TEST(Audit, FixPointsAHostOutsideProgramFilesAtTheCopyThere)
{
    support::ServiceCleanup cleanup;
    const std::string name = cleanup.Add(support::UniqueName("KvAuHost"));
    const std::string outside = "\"" + cli::KorvaldcPath() + "\" host";
    ASSERT_TRUE(support::CreateService(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, outside));

    const cli::Run before = cli::Korvaldc({"audit", "--json", "--fail-on", "high"});
    EXPECT_EQ(1u, before.exitCode) << before.err;
    const nlohmann::json expected = {{"service", name},
                                     {"finding", "host-outside-program-files"},
                                     {"severity", "high"},
                                     {"path", cli::KorvaldcPath()},
                                     {"account", "LocalSystem"}};
    EXPECT_EQ(std::vector<nlohmann::json>{expected}, RowsOf(nlohmann::json::parse(before.out), name));
    EXPECT_EQ(outside, ImagePath(name)) << "nothing changes without --fix";

    const cli::Run fixing = cli::Korvaldc({"audit", "--fix"});
    ASSERT_EQ(0u, fixing.exitCode) << fixing.err;
    const std::string inside = "\"" + support::ProgramFilesHost() + "\" host";
    const std::vector<std::string> lines = fixing.OutLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "The path of " + name + " is now " + inside)) << fixing.out;
    EXPECT_EQ(inside, ImagePath(name));
    EXPECT_EQ(support::ReadFileBytes(cli::KorvaldcPath()), support::ReadFileBytes(support::ProgramFilesHost()));
    EXPECT_TRUE(RowsOf(nlohmann::json::parse(cli::Korvaldc({"audit", "--json"}).out), name).empty());
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, support::ServiceKeyPath("EventLog\\Application\\" + name).c_str());
}

// --fail-on weighs only the rows a Fix left: an unquoted path that a user can
// plant a program in front of is high until it is quoted.
TEST(Audit, FailOnCountsTheRowsLeftAfterFixing)
{
    Tree tree;
    // Anyone may add a file to the folder Windows looks in first (and do no
    // more there, so the program below stays the administrators').
    tree.Folder("Open", kAnyoneAddsFiles);
    tree.Folder("Open\\App Dir");
    const std::string program = tree.File("Open\\App Dir\\svc.exe");

    support::ServiceCleanup cleanup;
    const std::string service = cleanup.Add(support::UniqueName("KvAuFailFix"));
    ASSERT_TRUE(support::CreateService(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, program + " -x"));

    // Wine also reports the program and its folder as writable below such a
    // folder: rows a Fix leaves, which --fail-on must still count.
    const auto unquotedRow = [&](const nlohmann::json& rows) {
        for (const nlohmann::json& row : RowsOf(rows, service))
            if (row["finding"] == "unquoted-path")
                return row;
        return nlohmann::json();
    };
    const cli::Run before = cli::Korvaldc({"audit", "--json", "--fail-on", "high"});
    const nlohmann::json found = unquotedRow(nlohmann::json::parse(before.out));
    ASSERT_FALSE(found.is_null()) << before.out;
    EXPECT_EQ("high", found["severity"]) << "a user may plant a program in front of it";
    EXPECT_EQ(1u, before.exitCode);

    const cli::Run fixing = cli::Korvaldc({"audit", "--fix", "--json", "--fail-on", "high"});
    const nlohmann::json rows = nlohmann::json::parse(fixing.out);
    const nlohmann::json fixed = unquotedRow(rows);
    ASSERT_FALSE(fixed.is_null()) << fixing.out;
    EXPECT_EQ(true, fixed["fixed"]);
    EXPECT_EQ("\"" + program + "\" -x", ImagePath(service));
    // Once fixed, the row is gone from the next audit.
    EXPECT_TRUE(unquotedRow(nlohmann::json::parse(cli::Korvaldc({"audit", "--json"}).out)).is_null());
    bool highLeft = false;
    for (const nlohmann::json& row : rows)
        highLeft = highLeft || (row["severity"] == "high" && row["fixed"] == false);
    EXPECT_EQ(highLeft ? 1u : 0u, fixing.exitCode) << fixing.out;
}

} // namespace
