#include "services/InstallMessages.h"

const char kScmOpenErrorText[] = "Error while opening Service Control Manager.";
const char kInstalledText[] = "New service registered. Installation completed successfuly";
const char kMarkedForDeletionText[] = "The service has been marked for deletion.";
const char kMarkedForDeletionRestartText[] = "\rYou will have to restart the system for complete\runinstall.";
const char kNotServiceProgramText[] =
    " is not a service program: Windows would end it about 30 seconds after each start."
    "\r\rYes: install it hosted by Korvald, which runs it as a service."
    "\rNo: install it as it is.\rCancel: install nothing.";

const char* CreationErrorText(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED: return "Error while creating the service.\rError type:\r\tAccess is denied.";
    // Current SCMs answer a display name in use with 1078 rather than 52.
    case ERROR_DUP_NAME:
    case ERROR_DUPLICATE_SERVICE_NAME:
        return "Error while creating the service.\rError type:\r\tThe display name is already in use.";
    case ERROR_INVALID_NAME: return "Error while creating the service.\rError type:\r\tInvalid service name.";
    case ERROR_SERVICE_EXISTS: return "Error while creating the service.\rError type:\r\tService already exists.";
    default: return "Error while creating the service.\rError type:\r\tNot known.";
    }
}

const char* OpeningErrorText(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED: return "Error while deleting the service.\rError type:\r\tAccess is denied.";
    case ERROR_INVALID_NAME: return "Error while deleting the service.\rError type:\r\tInvalid service name.";
    case ERROR_SERVICE_DOES_NOT_EXIST:
        return "Error while deleting the service.\rError type:\r\tService does not exist.";
    default: return "Error deleting opening the service.\rError type:\r\tNot known.";
    }
}

const char* DeletionErrorText(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED: return "Error while deleting the service.\rError type:\r\tAccess is denied.";
    case ERROR_SERVICE_MARKED_FOR_DELETE:
        return "Error while deleting the service.\rError type:\r\tThe specified service has already been marked for "
               "deletion.";
    default: return "Error while deleting the service.\rError type:\r\tNot known.";
    }
}
