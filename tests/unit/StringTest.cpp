#include <gtest/gtest.h>

#include "framework/String.h"

TEST(CStringTest, FormatsSignedNumbersAndConcatenates)
{
    CString text;
    text.Format("Unknown Error (%d) occurred.", -5);
    EXPECT_STREQ("Unknown Error (-5) occurred.", text);
    EXPECT_STREQ("ab .....", CString("ab") + " .....");
    EXPECT_EQ(0, CString("TcpIp").CompareNoCase("tcpip"));
    EXPECT_NE(0, CString("TcpIp").CompareNoCase("Tcp"));
}
