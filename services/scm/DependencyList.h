#pragma once
// The dependency list the SCM takes for a new service: each name followed by
// one NUL, and one more NUL after the last; group names carry a leading "+".
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/String.h"

namespace scm
{
// Room for a whole dependency list, every NUL included.
const size_t kDependencyListSize = 10000;

// Follows a name that is already in the list.
extern const char kDependencyAlreadyPresent[];
// A list that would not fit in kDependencyListSize bytes.
extern const char kDependencyListTooLong[];

// The names in the first `length` bytes of a registry value's data: each run of
// non-NUL bytes that a NUL ends. Empty runs give nothing; a last name that no
// NUL ends is dropped.
std::vector<CString> SplitGroupNames(const BYTE* data, DWORD length);

// Bytes the list of these entries takes, the closing NUL included.
size_t DependencyListLength(const std::vector<CString>& entries);

// The list of the entries, in their order, in a buffer of kDependencyListSize
// bytes; null when there are no entries or when they would not fit. Empty
// entries are left out: a reader would take one for the end of the list.
std::unique_ptr<char[]> BuildDependencyList(const std::vector<CString>& entries);

// Why these entries cannot make a dependency list, or "" when they can: an
// entry that equals an earlier one without regard to case (the entry followed
// by kDependencyAlreadyPresent), or more than kDependencyListSize bytes.
CString DependencyListProblem(const std::vector<CString>& entries);

} // namespace scm
