#include "about/LinkError.h"

#include <windows.h>

#include <shellapi.h>

namespace
{
struct Reason {
    int code;
    const char* text;
};

// Line breaks are single line feeds; the sharing violation keeps its trailing blank.
const Reason kReasons[] = {
    {0, "The operating system is out\nof memory or resources."},
    {SE_ERR_FNF, "The specified file was not found."},
    {SE_ERR_PNF, "The specified path was not found."},
    {SE_ERR_ACCESSDENIED, "The operating system denied\naccess to the specified file."},
    {SE_ERR_OOM, "There was not enough memory to complete the operation."},
    {ERROR_BAD_FORMAT, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {SE_ERR_SHARE, "A sharing violation occurred. "},
    {SE_ERR_ASSOCINCOMPLETE, "The filename association is\nincomplete or invalid."},
    {SE_ERR_DDETIMEOUT, "The DDE transaction could not\nbe completed because the request timed out."},
    {SE_ERR_DDEFAIL, "The DDE transaction failed."},
    {SE_ERR_DDEBUSY,
     "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {SE_ERR_NOASSOC, "There is no application associated\nwith the given filename extension."},
    {SE_ERR_DLLNOTFOUND, "The specified dynamic-link library was not found."},
};
} // namespace

CString LinkErrorReason(int code)
{
    for (const Reason& reason : kReasons) {
        if (reason.code == code)
            return CString(reason.text);
    }
    CString text;
    text.Format("Unknown Error (%d) occurred.", code);
    return text;
}

CString LinkErrorMessage(int code)
{
    return "Can't open link:\n\n" + LinkErrorReason(code);
}
