#pragma once
// Adoption: a service that the other wrapper (nssm.exe) runs is pointed at
// Korvald's host, which reads the same values under its Parameters key. Its
// values and its own configuration stay as they are; only the ImagePath
// changes, as korvaldc host would set it. korvaldc adopt's work.
#include <windows.h>

#include <string>
#include <vector>

#include "services/hosting/HostedInstall.h"
#include "services/hosting/StoredValues.h"

namespace commands
{
// Where an adoption stopped; Done when it did not.
enum class AdoptStep {
    Done,
    OpenScm,
    OpenService,
    QueryConfig,
    AlreadyHosted, // its ImagePath runs Korvald's host already
    NotNssm,       // its program is not nssm.exe
    NoApplication, // its Parameters key holds no Application
    QueryStatus,
    NotStopped, // it runs (or is on its way), and no restart was asked for
    Stop,       // stopping it for the restart
    ReadParameters,
    Host, // which korvaldc.exe to run, its event log source or its copy (see `hosting`)
    ChangePath,
    Start, // it did not start again under the host (see putBack)
};

struct AdoptResult {
    AdoptStep step = AdoptStep::Done;
    DWORD error = ERROR_SUCCESS;
    std::string name;
    std::string formerPath;                  // the ImagePath before, as stored
    std::string program;                     // the file it names, for the refusal of one that is not nssm.exe
    std::string path;                        // the ImagePath after, as stored
    std::vector<hosted::StoredName> ignored; // values kept that the host does not carry out
    hosted::HostedInstallResult hosting;     // which korvaldc.exe it runs; for Host, the step that failed
    // For Start: the former path was put back (path then holds it), and the
    // service started again as the other wrapper's unless putBackError says
    // why not (the path's change or that start).
    bool putBack = false;
    DWORD putBackError = ERROR_SUCCESS;
    // AppTimestampLog is set: the host stamps lines in its own form.
    bool timestamps = false;
    bool Succeeded() const { return step == AdoptStep::Done; }
};

// Adopts the service: checks that its program is nssm.exe and that its
// Parameters hold an Application, and that it is stopped, or with `restart`
// stops it (waiting up to `waitSeconds`); then points its ImagePath at the
// host's copy in the Program Files folder and registers its event log source,
// putting the former path back when that fails (once adopted, hosting.writable
// holds the program's paths others than administrators may write); with
// `restart`, a service that was not stopped is started again and waited for,
// and when it does not start under the host its former path is put back and it
// is started again as the other wrapper's (Start, with putBack). The refusals
// come before anything changes: AlreadyHosted, NotNssm and NoApplication
// with ERROR_INVALID_PARAMETER, NotStopped with ERROR_SERVICE_ALREADY_RUNNING.
AdoptResult AdoptService(const std::string& name, bool restart, unsigned waitSeconds);

// The Win32 services whose program is nssm.exe, in the SCM's order; returns
// the error of the listing (the SCM's open or its enumeration). A service
// whose configuration cannot be read is left out.
DWORD FindNssmServices(std::vector<std::string>* names);

} // namespace commands
