#include "services/commands/InstallMessages.h"

#include "framework/SystemMessage.h"
#include "services/ErrorText.h"

namespace commands
{
const char kScmOpenErrorText[] = "Error while opening Service Control Manager.";
const char kInstalledText[] = "New service registered. Installation completed successfuly";
const char kMarkedForDeletionText[] = "The service has been marked for deletion.";
const char kMarkedForDeletionRestartText[] = "\rYou will have to restart the system for complete\runinstall.";
const char kNotServiceProgramText[] =
    " is not a service program: Windows would end it about 30 seconds after each start."
    "\r\rYes: install it hosted by Korvald, which runs it as a service."
    "\rNo: install it as it is.\rCancel: install nothing.";
const char kDelayedStartRefusedText[] =
    "Delayed start is not supported by this system: the service starts automatically.";

namespace
{
const char kNotKnown[] = "Not known.";
const char kCreating[] = "Error while creating the service.";
const char kDeleting[] = "Error while deleting the service.";

const ErrorReason kCreationReasons[] = {
    {ERROR_ACCESS_DENIED, "Access is denied."},
    // Current SCMs answer a display name in use with 1078 rather than 52.
    {ERROR_DUP_NAME, "The display name is already in use."},
    {ERROR_DUPLICATE_SERVICE_NAME, "The display name is already in use."},
    {ERROR_INVALID_NAME, "Invalid service name."},
    {ERROR_SERVICE_EXISTS, "Service already exists."},
};

const ErrorReason kOpeningReasons[] = {
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_NAME, "Invalid service name."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "Service does not exist."},
};

const ErrorReason kDeletionReasons[] = {
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has already been marked for deletion."},
};
} // namespace

const char* CreationErrorText(DWORD code)
{
    static const StepMessages messages(kCreating, kCreationReasons, kCreating, kNotKnown);
    return messages.For(code);
}

const char* OpeningErrorText(DWORD code)
{
    // The uninstall's open has always named its unknown failure this way.
    static const StepMessages messages(kDeleting, kOpeningReasons, "Error deleting opening the service.", kNotKnown);
    return messages.For(code);
}

const char* DeletionErrorText(DWORD code)
{
    static const StepMessages messages(kDeleting, kDeletionReasons, kDeleting, kNotKnown);
    return messages.For(code);
}

CString InstallChangeErrorText(const char* item, DWORD code)
{
    return StepErrorText("Error while changing the service.", GetSystemErrorText(code), item);
}

} // namespace commands
