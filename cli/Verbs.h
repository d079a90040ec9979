#pragma once
// korvaldc's verbs. Each returns the process's exit code: 0, or the Win32
// error code of what failed, after printing the error line.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "services/commands/ServiceCommands.h"

int RunList(bool json);
int RunStatus(const std::string& name, bool json);
int RunUninstall(const std::string& name);
// "korvaldc VERSION", or {"version", "commit", "built"}: built is the commit's
// time, never the clock's.
int RunVersion(bool json);
int RunConfig(const std::string& name, bool json);

struct SetRequest {
    std::string name;
    std::string field;
    std::vector<std::string> values;
    bool passwordStdin = false;
};
// Writes one field of the configuration as the properties window writes it.
int RunSet(const SetRequest& request);

struct InstallRequest {
    std::string name;
    std::string path;
    std::string display; // empty: the name
    bool displayGiven = false;
    std::string type = "own";
    bool interactive = false;
    std::string start = "demand";
    std::string error = "ignore";
    std::vector<std::string> depend;
    std::string account;
    bool passwordStdin = false;
    std::string description;
    bool descriptionGiven = false;
    bool hosted = false;    // --hosted
    bool notHosted = false; // --not-hosted
    bool harden = false;    // --harden: korvaldc harden once installed
    // korvaldc host: PATH is the program and these its arguments, as one line.
    std::optional<std::string> hostArguments;
};
int RunInstall(const InstallRequest& request);

struct ControlRequest {
    commands::ControlAction action = commands::ControlAction::Start;
    std::string name;
    std::string parameter; // start only
    bool wait = false;
    unsigned waitSeconds = 30;
};
int RunControl(const ControlRequest& request);
// Asks a hosted service to rotate its output files now; 0 once it took the control.
int RunRotate(const std::string& name);

struct AuditRequest {
    bool json = false;
    bool fix = false; // make the audit window's fixes, one line (or JSON key) each
    bool failOnGiven = false;
    std::string failOn; // high, medium or low
};
// Exit code 0, or 1 when --fail-on is given and a row weighs at least that much
// (with --fix: a row that was not fixed).
int RunAudit(const AuditRequest& request);

struct AdoptRequest {
    std::string name; // empty with --all
    bool all = false; // every service whose program is nssm.exe
    bool restart = false;
    bool json = false;
    bool harden = false; // korvaldc harden once adopted
};
// Points services of the other wrapper (nssm.exe) at Korvald's host: one line,
// or JSON object, each. Exit code 0, or the first failure's.
int RunAdopt(const AdoptRequest& request);

struct ExportRequest {
    std::vector<std::string> names; // UTF-8
    bool all = false;               // every service that is not a driver
};
// Prints the services file of the services.
int RunExport(const ExportRequest& request);

struct ApplyRequest {
    std::string file; // UTF-8; "-": standard input
    bool check = false;
    bool json = false;
    bool stop = false;
    bool setPasswords = false;
    bool restart = false;
};
// Makes the services of the file so; exit code 0 when every entry was done.
int RunApply(const ApplyRequest& request);

struct HardenRequest {
    std::vector<std::string> names;
    bool check = false;
    bool json = false;
    bool undo = false;
    bool restart = false;
    std::vector<std::string> writable;
    std::vector<std::string> keepPrivileges;
    bool quiet = false; // only a failure is told (a verb that hardens what it made, in JSON)
};
// Moves each service off Local System (or, with --undo, back): one line per
// change, or a JSON array of one object per service. Exit code 0, or the
// first failure's.
int RunHarden(const HardenRequest& request);
