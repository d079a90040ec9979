#include "support/Files.h"

#include <aclapi.h>
#include <sddl.h>

#include <sstream>
#include <vector>

#include "support/Names.h"

namespace support
{
namespace
{
// Wine starts a Unix program given to CreateProcess; its exit code is not
// reported back, so callers look at the outcome instead.
bool StartUnixProgram(const std::string& program, std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const std::string path = "Z:" + WindowsPath(program);
    if (!::CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\'));
}

void RemoveFolderWithFiles(const std::string& folder)
{
    WIN32_FIND_DATAA found = {};
    const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(folder.c_str());
}
} // namespace

UnixTempFolder::UnixTempFolder()
{
    m_unixPath = "/tmp/" + UniqueName("kv-host-source");
    m_path = "Z:" + WindowsPath(m_unixPath);
    ::CreateDirectoryA(m_path.c_str(), nullptr);
}

UnixTempFolder::~UnixTempFolder()
{
    RemoveFolderWithFiles(m_path);
}

bool UnixTempFolder::LetOthersWrite()
{
    if (!StartUnixProgram("/bin/chmod", "chmod o+w " + m_unixPath))
        return false;
    for (int i = 0; i < 200; ++i, ::Sleep(100))
        if (EveryoneMay(m_path, FILE_ADD_FILE))
            return true;
    return false;
}

bool EveryoneMay(const std::string& path, ACCESS_MASK rights)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool granted = dacl == nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (ace->Header.AceFlags & INHERIT_ONLY_ACE) || !::EqualSid(&ace->SidStart, everyone))
            continue;
        ACCESS_MASK mask = ace->Mask;
        ::MapGenericMask(&mask, &mapping);
        if ((mask & rights) == rights)
            granted = true;
    }
    ::FreeSid(everyone);
    ::LocalFree(descriptor);
    return granted;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::string& path)
{
    // Shared as a log's writer shares it, so that a file still being written reads too.
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    DWORD read = 0;
    while (::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0)
        bytes.append(chunk.data(), read);
    ::CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

std::string ProgramFilesHost()
{
    char folder[MAX_PATH] = {};
    ::ExpandEnvironmentStringsA("%ProgramFiles%", folder, MAX_PATH);
    return std::string(folder) + "\\Korvald\\korvaldc.exe";
}

void RemoveProgramFilesHost()
{
    RemoveFolderWithFiles(FolderOf(ProgramFilesHost()));
}

DWORD SetFileDacl(const std::string& path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return ::GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD set = ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return set;
}

TempFolder::TempFolder(const char* prefix)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    m_path = std::string(temp) + UniqueName(prefix);
    ::CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    for (const std::string& file : Matching("*"))
        ::DeleteFileA(file.c_str());
    ::RemoveDirectoryA(m_path.c_str());
}

std::vector<std::string> TempFolder::Matching(const char* pattern) const
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA found = {};
    const HANDLE find = ::FindFirstFileA(File(pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(File(found.cFileName));
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return files;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    return SplitLines(ReadFileBytes(path));
}

} // namespace support
