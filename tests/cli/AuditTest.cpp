// korvaldc audit: the audit window's rows as JSON or lines, and --fail-on for
// a scheduled check.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <sddl.h>

#include <algorithm>

#include "cli/Korvaldc.h"
#include "services/audit/Audit.h"

namespace
{

// The rows of the JSON document that belong to the service.
std::vector<nlohmann::json> RowsOf(const nlohmann::json& rows, const std::string& service)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& row : rows)
        if (row["service"] == service)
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

} // namespace
