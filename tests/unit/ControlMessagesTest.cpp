#include <gtest/gtest.h>

#include "services/commands/ControlMessages.h"

namespace
{

struct Row {
    DWORD error;
    const char* text;
};

const char kControl[] = "Error while controlling the service.\rError type:\r\t";

TEST(ControlMessages, OpenTable)
{
    const char open[] = "Error while opening the service.\rError type:\r\t";
    const Row rows[] = {
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_NAME, "Invalid service name."},
        {ERROR_SERVICE_DOES_NOT_EXIST, "Service does not exist."},
        {0, "Not known."},
        {ERROR_SERVICE_MARKED_FOR_DELETE, "Not known."},
        {ERROR_INVALID_HANDLE, "Not known."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(open) + row.text, commands::OpenServiceErrorText(row.error).str()) << row.error;
}

TEST(ControlMessages, StartTable)
{
    const Row rows[] = {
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
        {ERROR_SERVICE_ALREADY_RUNNING, "Not known."},
        {ERROR_FILE_NOT_FOUND, "Not known."},
        {ERROR_INVALID_SERVICE_CONTROL, "Not known."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(kControl) + row.text, commands::StartServiceErrorText(row.error).str()) << row.error;
}

TEST(ControlMessages, ControlTable)
{
    const Row rows[] = {
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_DEPENDENT_SERVICES_RUNNING,
         "The service cannot be stopped because other running services are dependent on it."},
        {ERROR_INVALID_SERVICE_CONTROL, "Specified action is not availaible for this service."},
        {ERROR_SERVICE_REQUEST_TIMEOUT, "The service did not respond to the start request in a timely fashion."},
        {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "Not known."},
        {ERROR_SERVICE_NOT_ACTIVE, "Not known."},
        {ERROR_SERVICE_DISABLED, "Not known."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(kControl) + row.text, commands::ControlServiceErrorText(row.error).str()) << row.error;
}

} // namespace
