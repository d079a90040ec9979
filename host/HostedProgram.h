#pragma once
// One run of the hosted program: its process in a job object that ends the
// whole tree when the job closes (the host's end included, even a killed host),
// its standard handles redirected as its settings say, and the steps that stop it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/OutputLog.h"
#include "services/hosting/HostedSettings.h"

namespace host
{

class HostedProgram
{
  public:
    HostedProgram() = default;
    ~HostedProgram();
    HostedProgram(const HostedProgram&) = delete;
    HostedProgram& operator=(const HostedProgram&) = delete;

    // Starts the program; 0, or the Win32 error with what failed in *what.
    DWORD Start(const hosted::Settings& settings, const std::vector<std::string>& extraArguments, std::string* what);
    HANDLE Process() const { return m_process.get(); }
    DWORD ProcessId() const { return m_processId; }
    bool Running() const;
    DWORD ExitCode() const;
    // Ends what is left of the tree and waits for the output to be copied.
    void EndTree();

    // The stop steps, in order, each taken only while the program runs and
    // each waiting up to `timeout` ms for it to end. `step` is told what each
    // did before the wait.
    void Stop(DWORD timeout, const std::function<void(const std::string&)>& step);

  private:
    bool SendCtrlC();
    int CloseWindows();
    int QuitThreads();
    bool WaitEnd(DWORD timeout);

    KernelHandle m_job;
    KernelHandle m_process;
    DWORD m_processId = 0;
    OutputRedirection m_output;
};

} // namespace host
