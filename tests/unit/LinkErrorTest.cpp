#include <gtest/gtest.h>

#include "about/LinkError.h"

namespace
{

struct ReasonCase {
    int code;
    const char* reason;
};

const ReasonCase kReasons[] = {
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
    // Codes without a reason of their own.
    {1, "Unknown Error (1) occurred."},
    {-5, "Unknown Error (-5) occurred."},
    {33, "Unknown Error (33) occurred."},
    {4, "Unknown Error (4) occurred."},
    {-2147483647 - 1, "Unknown Error (-2147483648) occurred."},
};

TEST(LinkError, EveryCodeGetsItsReasonWordForWord)
{
    for (const ReasonCase& c : kReasons)
        EXPECT_EQ(std::string(c.reason), LinkErrorReason(c.code).str()) << "code " << c.code;
}

TEST(LinkError, MessageIsHeadingBlankLineAndReason)
{
    for (const ReasonCase& c : kReasons)
        EXPECT_EQ("Can't open link:\n\n" + std::string(c.reason), LinkErrorMessage(c.code).str()) << "code " << c.code;
}

TEST(LinkError, LineBreaksAreBareLineFeeds)
{
    for (const ReasonCase& c : kReasons)
        EXPECT_EQ(std::string::npos, LinkErrorMessage(c.code).str().find('\r')) << "code " << c.code;
}

} // namespace
