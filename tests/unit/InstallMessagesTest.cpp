#include <gtest/gtest.h>

#include <string>

#include "services/commands/InstallMessages.h"

namespace
{

struct Case {
    DWORD code;
    const char* text;
};

void ExpectTable(const char* (*table)(DWORD), const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_STREQ(c->text, table(c->code)) << "code " << c->code;
}

TEST(InstallMessagesTest, CreationTable)
{
    const Case cases[] = {
        {5, "Error while creating the service.\rError type:\r\tAccess is denied."},
        {52, "Error while creating the service.\rError type:\r\tThe display name is already in use."},
        {1078, "Error while creating the service.\rError type:\r\tThe display name is already in use."},
        {123, "Error while creating the service.\rError type:\r\tInvalid service name."},
        {1073, "Error while creating the service.\rError type:\r\tService already exists."},
        {0, "Error while creating the service.\rError type:\r\tNot known."},
        {87, "Error while creating the service.\rError type:\r\tNot known."},
        {1060, "Error while creating the service.\rError type:\r\tNot known."},
    };
    ExpectTable(commands::CreationErrorText, std::begin(cases), std::end(cases));
}

TEST(InstallMessagesTest, OpeningTable)
{
    const Case cases[] = {
        {5, "Error while deleting the service.\rError type:\r\tAccess is denied."},
        {123, "Error while deleting the service.\rError type:\r\tInvalid service name."},
        {1060, "Error while deleting the service.\rError type:\r\tService does not exist."},
        {1072, "Error deleting opening the service.\rError type:\r\tNot known."},
        {6, "Error deleting opening the service.\rError type:\r\tNot known."},
    };
    ExpectTable(commands::OpeningErrorText, std::begin(cases), std::end(cases));
}

TEST(InstallMessagesTest, DeletionTable)
{
    const Case cases[] = {
        {5, "Error while deleting the service.\rError type:\r\tAccess is denied."},
        {1072, "Error while deleting the service.\rError type:\r\tThe specified service has already been marked "
               "for deletion."},
        {1060, "Error while deleting the service.\rError type:\r\tNot known."},
        {123, "Error while deleting the service.\rError type:\r\tNot known."},
    };
    ExpectTable(commands::DeletionErrorText, std::begin(cases), std::end(cases));
}

TEST(InstallMessagesTest, EveryMessageHasThreeLinesPartedByABareCarriageReturn)
{
    for (auto table : {commands::CreationErrorText, commands::OpeningErrorText, commands::DeletionErrorText}) {
        for (DWORD code : {5u, 52u, 123u, 1060u, 1072u, 1073u, 1078u, 9999u}) {
            const std::string text = table(code);
            EXPECT_EQ(std::string::npos, text.find('\n')) << text;
            const size_t first = text.find('\r');
            const size_t second = text.find('\r', first + 1);
            ASSERT_NE(std::string::npos, second) << text;
            EXPECT_EQ(std::string::npos, text.find('\r', second + 1)) << text;
            EXPECT_EQ("Error type:", text.substr(first + 1, second - first - 1));
            EXPECT_EQ('\t', text[second + 1]) << text;
        }
    }
}

} // namespace
