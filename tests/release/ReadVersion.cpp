// Prints what Windows' file properties read from each program's version
// resource, through GetFileVersionInfo, one line per file:
//   FILE<TAB>FILEVERSION NUMBERS<TAB>FileVersion<TAB>ProductVersion
// Exit code 1 when a file has no version resource. Built and run by
// check-release.sh on the released (signed) programs.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string Text(const std::vector<char>& data, const char* name)
{
    void* value = nullptr;
    UINT chars = 0;
    const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (!::VerQueryValueA(data.data(), key.c_str(), &value, &chars) || chars == 0)
        return "";
    return static_cast<const char*>(value);
}

bool PrintVersion(const char* path)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return false;
    std::vector<char> data(size);
    void* fixed = nullptr;
    UINT length = 0;
    if (!::GetFileVersionInfoA(path, 0, size, data.data()) || !::VerQueryValueA(data.data(), "\\", &fixed, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    const VS_FIXEDFILEINFO& info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    std::printf("%s\t%u.%u.%u.%u\t%s\t%s\n", path, HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS), Text(data, "FileVersion").c_str(),
                Text(data, "ProductVersion").c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (!PrintVersion(argv[i])) {
            std::printf("%s\tno version resource (error %lu)\n", argv[i], ::GetLastError());
            status = 1;
        }
    }
    return status;
}
