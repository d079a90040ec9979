#include "services/hosting/NamedKeys.h"

#include "base/Utf8.h"

namespace hosted
{

LONG OpenKey(HKEY root, const std::string& path, REGSAM access, platform::RegKey* key, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::RegOpenKeyExA(root, path.c_str(), 0, access, key->put());
    return platform::RegOpenKeyExW(root, base::Utf8ToWide(path).c_str(), 0, access, key->put());
}

LONG CreateKey(HKEY root, const std::string& path, REGSAM access, platform::RegKey* key, DWORD* disposition,
               base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, access, nullptr, key->put(), disposition);
    return platform::RegCreateKeyExW(root, base::Utf8ToWide(path).c_str(), 0, nullptr, 0, access, nullptr, key->put(),
                                     disposition);
}

LONG DeleteTree(HKEY root, const std::string& path, base::TextEncoding encoding)
{
    if (encoding == base::TextEncoding::Ansi)
        return platform::RegDeleteTreeA(root, path.c_str());
    return platform::RegDeleteTreeW(root, base::Utf8ToWide(path).c_str());
}

} // namespace hosted
