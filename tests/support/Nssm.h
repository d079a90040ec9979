#pragma once
// NSSM 2.24, the other service wrapper, as an administrator uses it under
// Wine: services installed and configured with its own nssm.exe (fetched by
// scripts/setup), started by it, and removed again. Its values are the ones
// Korvald's host reads.
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

// The nssm.exe the services run, copied where administrators keep it
// ("%ProgramFiles%\NSSM 2.24\nssm.exe", a folder with a blank, which NSSM
// writes into the ImagePath unquoted) from the one scripts/setup fetched.
// Empty when there is none; NssmMissing() then says why.
std::string NssmPath();
std::string NssmMissing();

// A service that nssm.exe installed: `nssm install NAME PROGRAM ARGUMENT...`
// (NSSM joins the arguments into AppParameters with blanks, quoting none);
// stopped and removed when it goes (`nssm remove NAME confirm`, and through
// the SCM should that leave it behind).
class NssmService
{
  public:
    NssmService(const std::string& name, const std::string& program, const std::vector<std::string>& arguments = {});
    ~NssmService();
    NssmService(const NssmService&) = delete;
    NssmService& operator=(const NssmService&) = delete;

    const std::string& name() const { return m_name; }
    // nssm.exe answered 0 and the service exists.
    bool installed() const { return m_installed; }
    // Why it is not installed, for a failed test's message ("" when it is).
    std::string why() const { return m_why; }
    // `nssm set NAME VALUE WORD...`; true when nssm.exe answers 0.
    bool Set(const std::string& value, const std::vector<std::string>& words) const;

  private:
    std::string m_name;
    bool m_installed = false;
    std::string m_why;
};

} // namespace support
