#include "mail/MailDate.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin;
using test::ScopedVariable;

TEST(MailDateTest, FormatsTheExampleOneHourEastOfUtc)
{
    ScopedVariable tz("TZ", "XYZ-1");
    EXPECT_EQ(FormatMailDate({2002, 3, 5, 14, 3, 9}), "Tue, 5 Mar 2002 14:03:09 +0100");
}

TEST(MailDateTest, WritesDayWithoutAndTimeWithLeadingZeros)
{
    ScopedVariable tz("TZ", "UTC0");
    EXPECT_EQ(FormatMailDate({2026, 12, 24, 9, 5, 7}), "Thu, 24 Dec 2026 09:05:07 +0000");
    EXPECT_EQ(FormatMailDate({2000, 1, 1, 0, 0, 0}), "Sat, 1 Jan 2000 00:00:00 +0000");
    EXPECT_EQ(FormatMailDate({2024, 2, 29, 23, 59, 59}), "Thu, 29 Feb 2024 23:59:59 +0000");
}

TEST(MailDateTest, TheOffsetInForceNow)
{
    const struct {
        const char* tz;
        const char* offset;
    } cases[] = {
        {"UTC0", "+0000"},
        {"NST3:30", "-0330"},
        {"IST-5:30", "+0530"},
        // Daylight time all year round: one hour east plus one hour of daylight saving.
        {"CET-1CEST,0/0,J365/25", "+0200"},
    };
    for (const auto& c : cases) {
        ScopedVariable tz("TZ", c.tz);
        EXPECT_EQ(FormatUtcOffset(LocalUtcOffset()), c.offset) << c.tz;
    }
}

TEST(MailDateTest, FormatUtcOffset)
{
    EXPECT_EQ(FormatUtcOffset(0), "+0000");
    EXPECT_EQ(FormatUtcOffset(-210), "-0330");
    EXPECT_EQ(FormatUtcOffset(330), "+0530");
    EXPECT_EQ(FormatUtcOffset(-30), "-0030");
    EXPECT_EQ(FormatUtcOffset(14 * 60), "+1400");
}
