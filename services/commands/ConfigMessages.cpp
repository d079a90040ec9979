#include "services/commands/ConfigMessages.h"

#include "base/Utf8.h"
#include "framework/SystemMessage.h"
#include "services/ErrorText.h"

namespace commands
{
const char kPasswordsDiffer[] = "The passwords do not match.";
const char kResetDaysInvalid[] = "Enter a whole number of days from 0 to 49710.";
const char kRestartMinutesInvalid[] = "Enter a whole number of minutes from 0 to 71582.";
const char kNotSupportedNote[] = "Not supported by this system.";
const char kDelayedStartNotSupported[] = "Automatic (delayed start): Not supported by this system.";
const char kHostedApplicationEmpty[] = "Enter the program that Korvald's host runs: the Application cannot be empty.";
const char kHostedRestartDelayInvalid[] =
    "Enter the restart delay as a whole number of milliseconds from 0 to 4294967295.";
const char kHostedRotateBytesInvalid[] =
    "Enter the size past which the files are rotated as a whole number of bytes from 0 to 18446744073709551615.";
const char kHostedRotateKeepInvalid[] =
    "Enter the rotated files kept as a whole number from 0 (all of them) to 4294967295.";

namespace
{
const char kChanging[] = "Error while changing the service.";
} // namespace

CString SystemText(DWORD error)
{
    std::string text = GetSystemErrorText(error).str();
    const size_t end = text.find_last_not_of("\r\n ");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return CString(text);
}

CString ReadErrorText(DWORD error)
{
    return StepErrorText("Error while reading the service.", SystemText(error));
}

CString ChangeErrorText(DWORD error, scm::ConfigPart part)
{
    return StepErrorText(kChanging, SystemText(error), CString("Failed item: ") + scm::ConfigPartName(part) + ".");
}

CString HostedChangeErrorText(DWORD error, const char* valueName)
{
    const std::string name = valueName ? valueName : "";
    const std::string item = name == "Parameters" ? "the hosted program's settings (key Parameters)"
                                                  : "the hosted program's setting " + name;
    return StepErrorText(kChanging, SystemText(error), "Failed item: " + CString(item) + ".");
}

CString LogonRightGrantedText(const CString& account)
{
    return "The account " + account + " has been granted the Log On As A Service right.";
}

CString LogonRightFailedText(const CString& account, DWORD error, base::TextEncoding encoding)
{
    const CString reason = SystemText(error);
    return StepErrorText("The account " + account + " could not be granted the Log On As A Service right.",
                         encoding == base::TextEncoding::Utf8 ? CString(base::AnsiToUtf8(reason.str())) : reason);
}

} // namespace commands
