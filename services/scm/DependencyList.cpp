#include "services/scm/DependencyList.h"

#include <cstring>

namespace scm
{
const char kDependencyAlreadyPresent[] = " is already present in dependency list";
const char kDependencyListTooLong[] = "The dependency list is too long.\r"
                                      "All names together, each with its ending NUL, must fit in 10000 bytes.";

std::vector<CString> SplitGroupNames(const BYTE* data, DWORD length)
{
    std::vector<CString> names;
    CString current;
    for (DWORD i = 0; i < length; ++i) {
        const char byte = static_cast<char>(data[i]);
        if (byte != '\0') {
            current += byte;
        } else if (!current.IsEmpty()) {
            names.push_back(current);
            current.Empty();
        }
    }
    return names;
}

size_t DependencyListLength(const std::vector<CString>& entries)
{
    size_t length = 1;
    for (const CString& entry : entries) {
        if (!entry.IsEmpty())
            length += static_cast<size_t>(entry.GetLength()) + 1;
    }
    return length;
}

std::unique_ptr<char[]> BuildDependencyList(const std::vector<CString>& entries)
{
    const size_t length = DependencyListLength(entries);
    if (length == 1 || length > kDependencyListSize)
        return nullptr;
    std::unique_ptr<char[]> list(new char[kDependencyListSize]());
    char* next = list.get();
    for (const CString& entry : entries) {
        if (entry.IsEmpty())
            continue;
        memcpy(next, entry.GetString(), static_cast<size_t>(entry.GetLength()) + 1);
        next += entry.GetLength() + 1;
    }
    *next = '\0';
    return list;
}

CString DependencyListProblem(const std::vector<CString>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (entries[i].CompareNoCase(entries[j]) == 0)
                return entries[i] + kDependencyAlreadyPresent;
    if (DependencyListLength(entries) > kDependencyListSize)
        return kDependencyListTooLong;
    return CString();
}

} // namespace scm
