#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;

TEST(TextTest, TrimRemovesBytesOfCode32AndBelow)
{
    EXPECT_EQ(Trim(" \t\r\nabc \x01"), "abc");
    EXPECT_EQ(TrimLeft("  a b "), "a b ");
    EXPECT_EQ(TrimRight("  a b \r\n"), "  a b");
    EXPECT_EQ(Trim("\xE4"), "\xE4") << "bytes above 127 stay";
    EXPECT_EQ(Trim("   "), "");
}

TEST(TextTest, UpperCaseTurnsOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("ab@c.de \xE4"), "AB@C.DE \xE4");
    EXPECT_TRUE(SameText("Content-Type", "content-TYPE"));
    EXPECT_FALSE(SameText("To", "Tx"));
}
