#include "services/commands/ControlMessages.h"

#include "services/ErrorText.h"

namespace commands
{
const char kStatusQueryErrorText[] = "Error : Acces to service is denied.";

namespace
{
const char kControlStep[] = "Error while controlling the service.";
const char kNotKnown[] = "Not known.";

const ErrorReason kOpenTexts[] = {
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_NAME, "Invalid service name."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "Service does not exist."},
};

const ErrorReason kStartTexts[] = {
    {ERROR_PATH_NOT_FOUND, "The service binary file could not be found."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_SERVICE_REQUEST_TIMEOUT, "The service did not respond to the start request in a timely fashion."},
    {ERROR_SERVICE_DATABASE_LOCKED, "The database is locked."},
    {ERROR_SERVICE_DISABLED, "The service has been disabled."},
    {ERROR_SERVICE_DEPENDENCY_FAIL, "The service depends on another service that\r\thas failed to start."},
    {ERROR_SERVICE_LOGON_FAILED, "The service could not be logged on."},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The service has been marked for deletion."},
    {ERROR_SERVICE_DEPENDENCY_DELETED,
     "The service depends on a service that does\r\tnot exist or has been marked for deletion."},
};

// Shared by stop, pause and continue as they are, so the 1051 text speaks of
// stopping and the 1053 text of starting whichever control was sent.
const ErrorReason kControlTexts[] = {
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_DEPENDENT_SERVICES_RUNNING,
     "The service cannot be stopped because other running services are dependent on it."},
    {ERROR_INVALID_SERVICE_CONTROL, "Specified action is not availaible for this service."},
    {ERROR_SERVICE_REQUEST_TIMEOUT, "The service did not respond to the start request in a timely fashion."},
};

} // namespace

CString OpenServiceErrorText(DWORD error)
{
    static const StepMessages messages("Error while opening the service.", kOpenTexts,
                                       "Error while opening the service.", kNotKnown);
    return messages.For(error);
}

CString StartServiceErrorText(DWORD error)
{
    static const StepMessages messages(kControlStep, kStartTexts, kControlStep, kNotKnown);
    return messages.For(error);
}

CString ControlServiceErrorText(DWORD error)
{
    static const StepMessages messages(kControlStep, kControlTexts, kControlStep, kNotKnown);
    return messages.For(error);
}

} // namespace commands
