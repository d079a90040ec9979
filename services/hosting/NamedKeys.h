#pragma once
// The registry calls that name a key by a path holding a service's name, with
// that path as text of `encoding`: through the narrow call as it is, or the
// wide call as UTF-16, so that a name the ANSI code page lacks finds its key.
#include <windows.h>

#include <string>

#include "base/TextEncoding.h"
#include "platform/Registry.h"

namespace hosted
{

LONG OpenKey(HKEY root, const std::string& path, REGSAM access, platform::RegKey* key, base::TextEncoding encoding);
// `disposition` may be null.
LONG CreateKey(HKEY root, const std::string& path, REGSAM access, platform::RegKey* key, DWORD* disposition,
               base::TextEncoding encoding);
LONG DeleteTree(HKEY root, const std::string& path, base::TextEncoding encoding);

} // namespace hosted
