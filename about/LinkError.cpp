#include "about/LinkError.h"

namespace
{
struct Reason {
    int code;
    const char* text;
};

// Line breaks are single line feeds; code 26 keeps its trailing blank.
const Reason kReasons[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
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
