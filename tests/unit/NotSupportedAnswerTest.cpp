// Which answers of the SCM say that the system has no such item, as opposed to
// a failure to read or write an item it has.
#include <gtest/gtest.h>

#include "services/scm/ServiceConfig.h"

namespace
{

TEST(NotSupportedAnswerTest, OnlyInvalidLevelSaysAReadHasNoSuchItem)
{
    const struct {
        DWORD error;
        bool notSupported;
    } cases[] = {
        {ERROR_INVALID_LEVEL, true},
        {ERROR_INVALID_PARAMETER, false},
        {ERROR_NOT_SUPPORTED, false},
        {ERROR_ACCESS_DENIED, false},
        {ERROR_INSUFFICIENT_BUFFER, false},
        {ERROR_SUCCESS, false},
        {ERROR_SERVICE_MARKED_FOR_DELETE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(c.notSupported, scm::IsNotSupportedAnswer(c.error));
    }
}

TEST(NotSupportedAnswerTest, AWriteIsNotSupportedOnlyWhereTheWriteOrTheReadSaidSo)
{
    const struct {
        DWORD writeError;
        bool readNotSupported;
        bool notSupported;
    } cases[] = {
        // The write itself says the system has no such item.
        {ERROR_INVALID_LEVEL, false, true},
        {ERROR_INVALID_LEVEL, true, true},
        // An item the system reads: 87 and the others are failures of the write.
        {ERROR_INVALID_PARAMETER, false, false},
        {ERROR_NOT_SUPPORTED, false, false},
        {ERROR_ACCESS_DENIED, false, false},
        // An item the system cannot read, refused as a system without it refuses it.
        {ERROR_INVALID_PARAMETER, true, true},
        {ERROR_NOT_SUPPORTED, true, true},
        // Wine's wide write of the triggers, whose record its interface has no form of.
        {RPC_S_INVALID_TAG, true, true},
        {RPC_S_INVALID_TAG, false, false},
        // Any other refusal is a failure even there.
        {ERROR_ACCESS_DENIED, true, false},
        {ERROR_SERVICE_MARKED_FOR_DELETE, true, false},
        {ERROR_INVALID_HANDLE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.writeError << (c.readNotSupported ? " unreadable" : " read"));
        EXPECT_EQ(c.notSupported, scm::IsNotSupportedWrite(c.writeError, c.readNotSupported));
    }
}

} // namespace
