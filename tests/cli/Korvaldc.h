#pragma once
// Runs korvaldc.exe as a script would (its own process, standard input,
// output and error redirected) and reads what the SCM and the registry hold,
// straight through advapi32.
#include <windows.h>

#include <string>
#include <vector>

namespace cli
{

struct Run {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    // Output and error as lines, line ends removed.
    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

enum class Input { Closed, Text, None };

// korvaldc with the arguments, each quoted as the C runtime splits them back.
// Standard input: `Text` feeds `input` then the end of the file; `Closed` an
// empty one; `None` no handle at all.
Run Korvaldc(const std::vector<std::string>& arguments, Input inputKind = Input::Closed,
             const std::string& input = std::string());
// The same with a command-line tail given in UTF-16, for text no code page has.
Run KorvaldcWide(const std::wstring& argumentsTail);

// One argument as it must appear on a command line.
std::string QuoteArgument(const std::string& argument);

// Where korvaldc.exe and the fixtures are (Windows path).
std::string BinDir();
std::string KorvaldcPath();
// A service name no other test uses.
std::string UniqueName(const char* prefix);

// Creates a service directly; false on failure.
bool CreateService(const std::string& name, DWORD type, DWORD start, const std::string& path,
                   const char* displayName = nullptr);
// Stops (best effort) and deletes the service if there is one.
void RemoveService(const std::string& name);

// What the SCM reports.
bool QueryStatus(const std::string& name, SERVICE_STATUS_PROCESS& status);
bool ServiceExists(const std::string& name);

// HKLM\System\CurrentControlSet\Services\<name> values.
bool ReadDword(const std::string& name, const char* value, DWORD& out);
bool ReadString(const std::string& name, const char* value, std::string& out);
std::vector<std::string> ReadMultiString(const std::string& name, const char* value);
bool HasValue(const std::string& name, const char* value);

// Deletes every service it was given when it goes.
class ServiceCleanup
{
  public:
    ~ServiceCleanup();
    std::string Add(const std::string& name);

  private:
    std::vector<std::string> m_names;
};

} // namespace cli
