#include <gtest/gtest.h>

#include "services/scm/ServiceParameters.h"

namespace
{

const DWORD kUntouched = 0xDEADBEEF;

TEST(ServiceParametersTest, ServiceTypeByIndexWithAndWithoutTheInteractiveBit)
{
    struct Case {
        int index;
        DWORD plain;
        DWORD interactive;
    };
    const Case cases[] = {
        {0, 0x10, 0x110}, // Stand alone service
        {1, 0x20, 0x120}, // Service that share process with other services
        {2, 0x01, 0x101}, // Driver service: the bit goes to the SCM unchanged
        {3, 0x02, 0x102}, // File system driver service
    };
    for (const Case& c : cases) {
        DWORD value = kUntouched;
        scm::MapServiceType(c.index, FALSE, value);
        EXPECT_EQ(c.plain, value) << "index " << c.index;
        value = kUntouched;
        scm::MapServiceType(c.index, TRUE, value);
        EXPECT_EQ(c.interactive, value) << "index " << c.index << " interactive";
    }
}

TEST(ServiceParametersTest, StartTypeFollowsTheRadioOrderNotTheScmOrder)
{
    const DWORD expected[] = {SERVICE_BOOT_START, SERVICE_SYSTEM_START, SERVICE_DISABLED, SERVICE_DEMAND_START,
                              SERVICE_AUTO_START};
    for (int index = 0; index < 5; ++index) {
        DWORD value = kUntouched;
        scm::MapStartType(index, value);
        EXPECT_EQ(expected[index], value) << "index " << index;
    }
}

TEST(ServiceParametersTest, ErrorControlByIndex)
{
    DWORD value = kUntouched;
    scm::MapErrorControl(0, value);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_IGNORE), value);
    scm::MapErrorControl(1, value);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), value);
}

TEST(ServiceParametersTest, IndexOutsideATableLeavesTheValueAsTheCallerSetIt)
{
    for (int index : {-1, 5, 100}) {
        DWORD start = kUntouched, error = kUntouched, type = kUntouched;
        scm::MapStartType(index, start);
        scm::MapErrorControl(index < 0 ? index : index - 3, error);
        scm::MapServiceType(index < 0 ? index : index - 1, FALSE, type);
        EXPECT_EQ(kUntouched, start) << index;
        EXPECT_EQ(kUntouched, error) << index;
        EXPECT_EQ(kUntouched, type) << index;
    }
}

TEST(ServiceParametersTest, AccessIsGenericWriteWithAllServiceAccess)
{
    EXPECT_EQ(0x400F01FFu, scm::kServiceAccess);
}

} // namespace
