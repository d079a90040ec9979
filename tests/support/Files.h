#pragma once
// Files and folders for the tests of which korvaldc.exe a hosted service runs:
// a folder that others than administrators may write, and the copy in the
// Program Files folder. Straight through kernel32 and advapi32.
#include <windows.h>

#include <string>
#include <vector>

namespace support
{

// A new folder under Z:\tmp, the Unix /tmp, so that its Unix mode can be
// changed; removed with the files it holds when it goes.
class UnixTempFolder
{
  public:
    UnixTempFolder();
    ~UnixTempFolder();
    UnixTempFolder(const UnixTempFolder&) = delete;
    UnixTempFolder& operator=(const UnixTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const char* name) const { return m_path + "\\" + name; }
    // chmod o+w on the folder, then polls until the DACL Wine reports for it
    // grants Everyone to add files (Wine gives a file without a descriptor of
    // its own one made from its mode). False when it never does.
    bool LetOthersWrite();

  private:
    std::string m_path;
    std::string m_unixPath;
};

// A new folder of its own in the temporary folder, its name made from
// `prefix`; removed with the files it holds when it goes.
class TempFolder
{
  public:
    explicit TempFolder(const char* prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
    // The paths of the files in it whose names match `pattern` ("out-*.log").
    std::vector<std::string> Matching(const char* pattern) const;

  private:
    std::string m_path;
};

// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string> SplitLines(const std::string& text);
// The lines of a text file, as above; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

// True when an allowed entry of the path's DACL grants Everyone `rights` (a
// missing DACL grants all).
bool EveryoneMay(const std::string& path, ACCESS_MASK rights);

// Gives the file or folder the DACL of an SDDL string (protected from
// inheritance), straight through advapi32; the error of the call that failed.
DWORD SetFileDacl(const std::string& path, const char* sddl);

bool FileExists(const std::string& path);
// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// "%ProgramFiles%\Korvald\korvaldc.exe", the copy a hosted service runs when
// the one beside Korvald may be changed by others.
std::string ProgramFilesHost();
// Removes that copy and its folder.
void RemoveProgramFilesHost();

} // namespace support
