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
        return Fail(report.listError, AnsiToUtf8(audit::ListErrorText(report)));

    // One Fix per row, as the window's Fix button makes it; nothing without --fix.
    std::vector<audit::FixResult> fixes;
    if (request.fix) {
        for (const audit::Row& row : report.rows)
            fixes.push_back(audit::FixRow(row));
    }

    if (request.json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (size_t i = 0; i < report.rows.size(); ++i) {
            const audit::Row& row = report.rows[i];
            nlohmann::ordered_json item;
            item["service"] = AnsiToUtf8(row.service);
            item["finding"] = audit::FindingCode(row.finding);
            item["severity"] = audit::SeverityName(row.severity);
            item["path"] = AnsiToUtf8(row.path);
            item["account"] = AnsiToUtf8(row.account);
            if (request.fix) {
                item["fixed"] = fixes[i].Fixed();
                if (!fixes[i].Fixed())
                    item["reason"] = AnsiToUtf8(audit::FixFailureText(fixes[i]));
            }
            rows.push_back(item);
        }
        PrintLine(rows.dump());
    } else {
        // The window's columns, then what to do about the row.
        for (const audit::Row& row : report.rows)
            PrintLine(AnsiToUtf8(row.service + "\t" + audit::FindingText(row) + "\t" +
                                 audit::SeverityName(row.severity) + "\t" + row.path + "\t" + audit::AdviceText(row)));
        // Then each Fix, told as the window tells it.
        for (size_t i = 0; i < fixes.size(); ++i) {
            const std::string& service = report.rows[i].service;
            if (!audit::IsFixable(report.rows[i]))
                continue;
            if (fixes[i].Fixed())
                PrintLine(AnsiToUtf8("The path of " + service + " is now " + fixes[i].path));
            else
                PrintLine(AnsiToUtf8(audit::FixFailedText(report.rows[i]) + ": " + audit::FixFailureText(fixes[i])));
        }
    }
    if (!request.failOnGiven)
        return 0;
    for (size_t i = 0; i < report.rows.size(); ++i)
        if (AtLeast(report.rows[i].severity, failOn) && !(request.fix && fixes[i].Fixed()))
            return 1;
    return 0;
}
