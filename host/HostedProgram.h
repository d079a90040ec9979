#pragma once
// One run of the hosted program: its process in a job object that ends it when
// the job closes (the host's end included, even a killed host), with the
// whole tree it starts unless the tree is to be left running, its standard
// handles redirected as its settings say, and the steps that stop it.
#include <windows.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "host/HostRules.h"
#include "host/OutputLog.h"
#include "services/hosting/HostedSettings.h"

namespace host
{

// The program's command line as the host starts it: a batch file under its
// interpreter, the start's extra arguments added.
std::string ProgramCommandLine(const hosted::Settings& settings, const std::vector<std::string>& extraArguments);

class HostedProgram
{
  public:
    HostedProgram() = default;
    ~HostedProgram();
    HostedProgram(const HostedProgram&) = delete;
    HostedProgram& operator=(const HostedProgram&) = delete;

    // Starts the program as `plan` says; 0, or the Win32 error with what
    // failed in *what.
    // `rotation` is shared with the output's log files (OutputRedirection).
    DWORD Start(const hosted::Settings& settings, const ProcessPlan& plan,
                const std::vector<std::string>& extraArguments, std::string* what,
                std::shared_ptr<RotationRequests> rotation = nullptr);
    // Where the writers of its output tell of failed writes, rotations and
    // reopens; before Start.
    void ReportOutputTo(LogReport report) { m_output.ReportTo(std::move(report)); }
    HANDLE Process() const { return m_process.get(); }
    DWORD ProcessId() const { return m_processId; }
    bool Running() const;
    DWORD ExitCode() const;
    // Ends what is left of the tree (the program alone when its children are
    // left running, nothing when the stop left it running) and, when nothing
    // of it can be left, waits for the output to be copied.
    void EndTree();
    // True when something the program started may still write to its output
    // after EndTree: then only the destructor waits for the copying to end.
    bool MayOutliveItsEnd() const { return !m_killTree || m_leftRunning; }
    // True once a stop without its terminate step left the program running.
    bool LeftRunning() const { return m_leftRunning; }

    // The steps of the ladder, in order, each taken only while the program,
    // or with its tree anything else in its job, runs, and each waiting up to
    // its time for the program to end and then, in what is left of that
    // time, for its job to empty (a launcher's children flushing their
    // output). What still runs then goes through the later steps. `step` is
    // told what each did, and how long it will wait, before the wait.
    void Stop(const std::vector<StopStep>& ladder, const std::function<void(const std::string&, DWORD)>& step);

  private:
    // Joins the program's console and sends it Ctrl+C; the host stays joined
    // (LeaveConsole) until the event can no longer reach it.
    bool SendCtrlC();
    void LeaveConsole();
    int CloseWindows(const std::vector<DWORD>& processes);
    int QuitThreads(const std::vector<DWORD>& processes);
    bool WaitEnd(DWORD timeout);
    // Waits up to `timeout` for the program and then, with its tree, for the
    // rest of its job to end; `programEnded` (when given) is called between.
    void WaitTreeEnd(DWORD timeout, const std::function<void()>& programEnded = nullptr);
    // The processes of the job (the program's tree); none without the tree.
    std::vector<DWORD> TreeProcesses() const;
    bool TreeRunning() const;

    KernelHandle m_job;
    KernelHandle m_process;
    DWORD m_processId = 0;
    bool m_killTree = true;
    bool m_leftRunning = false;
    OutputRedirection m_output;
};

} // namespace host
