// The one reading of a decimal number, and the bounds and forms its callers
// add to it: the properties form's boxes (blanks around, ten characters at
// most), the recovery words (ten digits at most) and the host's values (any
// number of leading zeros).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/Decimal.h"
#include "services/hosting/HostedSettings.h"
#include "services/scm/ConfigRules.h"

namespace
{
const DWORD kUntouched = 12345;

struct NumberCase {
    std::string text;
    DWORD max;
    bool taken;
    DWORD value; // when taken
};

TEST(DecimalTest, DigitsUpToTheBound)
{
    const NumberCase cases[] = {
        {"0", 0, true, 0},
        {"7", 10, true, 7},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"4294967295", MAXDWORD, true, MAXDWORD},
        {"4294967296", MAXDWORD, false, 0},
        {"18446744073709551616", MAXDWORD, false, 0}, // past 64 bits: no wrap-around
        {"99999999999999999999999999", MAXDWORD, false, 0},
        {"000000000000042", 100, true, 42},
        {"", MAXDWORD, false, 0},
        {" 1", MAXDWORD, false, 0},
        {"1 ", MAXDWORD, false, 0},
        {"+1", MAXDWORD, false, 0},
        {"-1", MAXDWORD, false, 0},
        {"0x10", MAXDWORD, false, 0},
        {"1e3", MAXDWORD, false, 0},
        {std::string("1\0"
                     "2",
                     3),
         MAXDWORD, false, 0},
        {"\xD9\xA3", MAXDWORD, false, 0}, // an Arabic-Indic three is no digit here
    };
    for (const NumberCase& c : cases) {
        DWORD value = kUntouched;
        EXPECT_EQ(c.taken, base::ParseDecimal(c.text, c.max, &value)) << '"' << c.text << '"';
        EXPECT_EQ(c.taken ? c.value : kUntouched, value) << '"' << c.text << '"';
    }
}

// Sizes past 4 GB: the whole 64-bit range, never wrapping, each bound exact.
TEST(DecimalTest, SixtyFourBitDigitsUpToTheBound)
{
    const struct {
        const char* text;
        ULONGLONG max;
        bool taken;
        ULONGLONG value;
    } cases[] = {
        {"18446744073709551615", ~0ULL, true, ~0ULL},
        {"18446744073709551616", ~0ULL, false, 0},
        {"18446744073709551620", ~0ULL, false, 0},
        {"4294967296", ~0ULL, true, 4294967296ULL},
        {"0", 0, true, 0},
        {"5", 0, false, 0}, // a digit above a bound below ten
        {"9", 8, false, 0},
        {"100", 99, false, 0},
        {"", ~0ULL, false, 0},
    };
    for (const auto& c : cases) {
        ULONGLONG value = 77;
        EXPECT_EQ(c.taken, base::ParseDecimal64(c.text, c.max, &value)) << c.text;
        EXPECT_EQ(c.taken ? c.value : 77, value) << c.text;
    }
    ULONGLONG size = 0;
    EXPECT_TRUE(hosted::ParseNumber64("18446744073709551615", &size));
    EXPECT_EQ(~0ULL, size);
}

// Each caller keeps its own form around the shared reading.
TEST(DecimalTest, CallersKeepTheirOwnForms)
{
    const struct {
        std::string text;
        bool box;    // ParseBoundedNumber, bound MAXDWORD
        bool stored; // hosted::ParseNumber
    } cases[] = {
        {"42", true, true},         {"  42\t", true, false},    {"00000000042", false, true},
        {"0000000042", true, true}, {"4294967295", true, true}, {"4294967296", false, false},
        {"", false, false},         {"   ", false, false},
    };
    for (const auto& c : cases) {
        DWORD value = 0;
        EXPECT_EQ(c.box, scm::ParseBoundedNumber(c.text, MAXDWORD, &value)) << '"' << c.text << '"';
        EXPECT_EQ(c.stored, hosted::ParseNumber(c.text, &value)) << '"' << c.text << '"';
    }
}

} // namespace
