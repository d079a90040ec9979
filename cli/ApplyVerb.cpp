// korvaldc apply: makes the services of a services file so, entry by entry,
// after the whole file was checked; one line (or one JSON document) of results.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "cli/HardenOutput.h"
#include "cli/Output.h"
#include "cli/Verbs.h"
#include "base/UniqueHandle.h"
#include "base/Utf8.h"
#include "services/commands/ConfigMessages.h"
#include "services/manifest/ManifestCommands.h"

namespace
{
using Json = nlohmann::ordered_json;

// A services file is small; a larger input is no such file.
const DWORD kMaxFileBytes = 64 * 1024 * 1024;

// The whole of the file, or of standard input for "-"; the code of a failed read.
// The path is UTF-8, as the verb's words come (the verb table says so).
DWORD ReadInput(const std::string& path, std::string* text)
{
    HANDLE file = GetStdHandle(STD_INPUT_HANDLE);
    base::FileHandle opened;
    if (path != "-") {
        opened.reset(::CreateFileW(base::Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!opened)
            return ::GetLastError();
        file = opened.get();
    }
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE)
                break;
            return error;
        }
        if (read == 0)
            break;
        if (text->size() + read > kMaxFileBytes)
            return ERROR_FILE_TOO_LARGE;
        text->append(buffer, read);
    }
    return ERROR_SUCCESS;
}

// The variable's value as UTF-8, read through the wide call: a password
// reaches the service manager as it was set, whatever the ANSI code page.
// The name is the file's, UTF-8.
bool Environment(const std::string& variable, std::string* value)
{
    value->clear();
    const std::wstring name = base::Utf8ToWide(variable);
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    // A variable set to nothing is a password of nothing.
    if (length == 0)
        return ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    std::wstring wide(length, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(name.c_str(), &wide[0], length);
    wide.resize(written);
    *value = base::WideToUtf8(wide);
    ::SecureZeroMemory(&wide[0], wide.size() * sizeof(wchar_t));
    return true;
}

// "NAME: changed: KEY, KEY", then "; restart needed" and, for the entry that
// failed, "; failed" (the error follows on standard error).
std::string ResultLine(const manifest::EntryResult& result, bool failed)
{
    std::string line = result.name + ": " + manifest::ActionWord(result.action);
    for (size_t i = 0; i < result.fields.size(); ++i)
        line += (i == 0 ? ": " : ", ") + result.fields[i];
    if (result.restartNeeded)
        line += "; restart needed";
    if (failed)
        line += "; failed";
    return line;
}

// What harden did (or, with --check, would do) to the entries that ask for
// it, by name; a service --check would make has no plan yet.
struct Hardened {
    std::map<std::string, commands::HardenResult> results;
    std::set<std::string> onceMade;
    int exitCode = 0;
};

Hardened HardenEntries(const std::vector<manifest::Entry>& entries, const manifest::ApplyResult& result, bool check)
{
    Hardened hardened;
    for (const manifest::EntryResult& done : result.done) {
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](const manifest::Entry& e) { return e.name == done.name; });
        if (entry == entries.end() || !entry->harden || done.action == manifest::Action::Removed)
            continue;
        if (check && done.action == manifest::Action::Created) {
            hardened.onceMade.insert(done.name);
            continue;
        }
        std::string name;
        commands::HardenResult harden;
        if (!base::Utf8ToAnsi(done.name, &name)) {
            harden.plan.name = done.name;
            harden.step = commands::HardenStep::OpenService;
            harden.error = ERROR_NO_UNICODE_TRANSLATION;
        } else {
            harden = check ? commands::PlanHarden(name, commands::HardenOptions())
                           : commands::HardenService(name, commands::HardenOptions());
        }
        if (!harden.Succeeded()) {
            PrintError(AnsiToUtf8(commands::HardenErrorText(harden)));
            if (hardened.exitCode == 0)
                hardened.exitCode = static_cast<int>(harden.error);
            continue;
        }
        hardened.results[done.name] = harden;
    }
    return hardened;
}

Json ResultJson(const manifest::EntryResult& result, const Hardened& hardened)
{
    Json row;
    row["name"] = result.name;
    row["action"] = manifest::ActionWord(result.action);
    row["fields"] = result.fields;
    if (result.restartNeeded)
        row["restart_needed"] = true;
    const auto harden = hardened.results.find(result.name);
    if (harden != hardened.results.end())
        row["harden"] = HardenJson(harden->second, false);
    else if (hardened.onceMade.count(result.name))
        row["harden"] = nullptr; // --check: made first, then hardened
    return row;
}

void PrintResults(const manifest::ApplyResult& result, const Hardened& hardened, bool json, bool check)
{
    // The failed entry has its row too: what was written of it stays written.
    std::vector<manifest::EntryResult> rows = result.done;
    if (result.failedEntry)
        rows.push_back(*result.failedEntry);
    if (!json) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool failed = result.failedEntry && i + 1 == rows.size();
            PrintLine(ResultLine(rows[i], failed));
            if (failed)
                continue;
            const auto harden = hardened.results.find(rows[i].name);
            if (harden != hardened.results.end())
                PrintHarden(harden->second, check, false);
            else if (hardened.onceMade.count(rows[i].name))
                PrintLine(rows[i].name + ": hardened once made.");
        }
        return;
    }
    Json document;
    bool changed = false;
    Json services = Json::array();
    for (const manifest::EntryResult& done : result.done) {
        const auto harden = hardened.results.find(done.name);
        changed = changed || done.action != manifest::Action::Unchanged ||
                  (harden != hardened.results.end() && harden->second.plan.Changes());
    }
    changed = changed || (result.failedEntry && !result.failedEntry->fields.empty());
    for (const manifest::EntryResult& row : rows)
        services.push_back(ResultJson(row, hardened));
    document["changed"] = changed;
    document["services"] = services;
    if (result.failedEntry) {
        Json error;
        error["name"] = result.failedEntry->name;
        error["code"] = result.failure.code;
        error["message"] = FlattenMessage(result.failure.message);
        document["error"] = error;
    }
    PrintLine(document.dump());
}
} // namespace

int RunApply(const ApplyRequest& request)
{
    std::string text;
    const DWORD read = ReadInput(request.file, &text);
    if (read != ERROR_SUCCESS)
        return Fail(read, "Cannot read " + request.file + ": " + AnsiToUtf8(commands::SystemText(read).str()));
    std::vector<manifest::Entry> entries;
    manifest::Error error;
    if (!manifest::Parse(text, &entries, &error))
        return Fail(error.code, error.message);

    manifest::ApplyOptions options;
    options.check = request.check;
    options.stop = request.stop;
    options.setPasswords = request.setPasswords;
    options.restart = request.restart;
    options.environment = Environment;
    const manifest::ApplyResult result = manifest::ApplyEntries(entries, options);
    if (result.refused)
        return Fail(result.failure.code, result.failure.message);
    // Hardened once made or changed, as install --harden does: a failed harden
    // undoes only itself.
    const Hardened hardened = HardenEntries(entries, result, request.check);
    PrintResults(result, hardened, request.json, request.check);
    for (const manifest::EntryResult& done : result.done)
        PrintWritableWarnings(done.writable);
    if (result.failedEntry)
        return Fail(result.failure.code, result.failure.message);
    return hardened.exitCode;
}
