// korvaldc audit: the security audit window's rows, for a scheduled check.
#include <nlohmann/json.hpp>

#include "cli/Output.h"
#include "cli/Verbs.h"
#include "services/audit/Audit.h"

namespace
{
// A row counts for --fail-on when it weighs at least that much.
bool AtLeast(audit::Severity severity, audit::Severity level)
{
    return static_cast<int>(severity) <= static_cast<int>(level);
}

bool SeverityFromWord(const std::string& word, audit::Severity& severity)
{
    for (const audit::Severity candidate : {audit::Severity::High, audit::Severity::Medium, audit::Severity::Low}) {
        if (word == audit::SeverityName(candidate)) {
            severity = candidate;
            return true;
        }
    }
    return false;
}
} // namespace

int RunAudit(const AuditRequest& request)
{
    audit::Severity failOn = audit::Severity::Low;
    if (request.failOnGiven && !SeverityFromWord(request.failOn, failOn))
        return Fail(ERROR_INVALID_PARAMETER, "--fail-on takes high, medium or low.");

    const audit::Report report = audit::RunAudit();
    if (report.listError != ERROR_SUCCESS)
        return Fail(report.listError, audit::ListErrorText(report));

    if (request.json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const audit::Row& row : report.rows) {
            nlohmann::ordered_json item;
            item["service"] = AnsiToUtf8(row.service);
            item["finding"] = audit::FindingCode(row.finding);
            item["severity"] = audit::SeverityName(row.severity);
            item["path"] = AnsiToUtf8(row.path);
            item["account"] = AnsiToUtf8(row.account);
            rows.push_back(item);
        }
        PrintLine(rows.dump());
    } else {
        // The window's columns, then what to do about the row.
        for (const audit::Row& row : report.rows)
            PrintLine(row.service + "\t" + audit::FindingText(row) + "\t" + audit::SeverityName(row.severity) + "\t" +
                      row.path + "\t" + audit::AdviceText(row));
    }
    if (!request.failOnGiven)
        return 0;
    for (const audit::Row& row : report.rows)
        if (AtLeast(row.severity, failOn))
            return 1;
    return 0;
}
