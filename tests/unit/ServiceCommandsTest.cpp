// The pure rules of the shared commands.
#include <gtest/gtest.h>

#include "services/commands/ConfigMessages.h"
#include "services/ErrorText.h"
#include "services/commands/ServiceCommands.h"

namespace
{

TEST(ServiceCommandsTest, OnlyOwnAndSharedProcessServicesMayBeHosted)
{
    const struct {
        DWORD type;
        bool hostable;
    } cases[] = {
        {SERVICE_WIN32_OWN_PROCESS, true},
        {SERVICE_WIN32_SHARE_PROCESS, true},
        {SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, true},
        {SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS, true},
        {SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS, false},
        {SERVICE_KERNEL_DRIVER, false},
        {SERVICE_FILE_SYSTEM_DRIVER, false},
        {SERVICE_KERNEL_DRIVER | SERVICE_INTERACTIVE_PROCESS, false},
        {SERVICE_INTERACTIVE_PROCESS, false},
        {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hostable, scm::IsOwnOrSharedProcess(c.type)) << "type " << c.type;
}

TEST(ServiceCommandsTest, StepMessagesGiveTheRowsTextOrTheFallback)
{
    const ErrorReason reasons[] = {{ERROR_ACCESS_DENIED, "Access is denied."}, {ERROR_INVALID_NAME, "Bad name."}};
    const StepMessages messages("Doing it.", reasons, "Doing it somehow.", "Not known.");
    const struct {
        DWORD error;
        const char* text;
    } cases[] = {
        {ERROR_ACCESS_DENIED, "Doing it.\rError type:\r\tAccess is denied."},
        {ERROR_INVALID_NAME, "Doing it.\rError type:\r\tBad name."},
        {ERROR_SUCCESS, "Doing it somehow.\rError type:\r\tNot known."},
        {ERROR_FILE_NOT_FOUND, "Doing it somehow.\rError type:\r\tNot known."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, messages.For(c.error)) << "error " << c.error;
    // The text stays where it is, for a caller that keeps the pointer.
    EXPECT_EQ(messages.For(ERROR_ACCESS_DENIED), messages.For(ERROR_ACCESS_DENIED));
}

TEST(ServiceCommandsTest, StepErrorTextPutsTheItemOnALastLine)
{
    EXPECT_EQ("Step.\rError type:\r\tReason.", StepErrorText("Step.", "Reason.").str());
    EXPECT_EQ("Step.\rError type:\r\tReason.\rItem", StepErrorText("Step.", "Reason.", "Item").str());
    EXPECT_EQ("Step. Error type: Reason. Item", FlattenMessage(StepErrorText("Step.", "Reason.", "Item").str()));
}

TEST(ServiceCommandsTest, TheLogonRightFailureIsInTheAccountsEncoding)
{
    // Wine's text for ERROR_NONE_MAPPED, what looking up an unknown account answers.
    const std::string reason = "No security ID mapped.";
    const struct {
        const char* account;
        base::TextEncoding encoding;
    } cases[] = {
        {".\\KvNoSuchUser", base::TextEncoding::Ansi},
        {".\\KvNoSuchUser", base::TextEncoding::Utf8},
        {".\\Caf\xE9", base::TextEncoding::Ansi},                          // code page 1252
        {".\\Caf\xC3\xA9", base::TextEncoding::Utf8},                      // the same name in UTF-8
        {".\\\xCE\x95\xCE\xBB\xF0\x9F\x94\x91", base::TextEncoding::Utf8}, // none of it in 1252
    };
    for (const auto& c : cases) {
        // The account is shown as it was given, never converted again.
        EXPECT_EQ(std::string("The account ") + c.account +
                      " could not be granted the Log On As A Service right.\rError type:\r\t" + reason,
                  commands::LogonRightFailedText(c.account, ERROR_NONE_MAPPED, c.encoding).str())
            << c.account;
    }
}

} // namespace
