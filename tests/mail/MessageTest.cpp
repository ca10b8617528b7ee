/*
 * Checks what a Message holds before anything is set, and that UseNowForDate is tied to the value
 * of the date: the flag is on while the date is zero.
 */
#include "mail/Message.h"

#include <gtest/gtest.h>

using namespace sendolin;

TEST(MessageTest, ANewMessageIsEmpty)
{
    const Message message;
    EXPECT_TRUE(message.Body().empty());
    EXPECT_EQ(message.To().Count(), 0);
    EXPECT_EQ(message.Cc().Count(), 0);
    EXPECT_EQ(message.Bcc().Count(), 0);
    EXPECT_EQ(message.ReplyTo().Count(), 0);
    EXPECT_EQ(message.Parts().Count(), 0);
    EXPECT_EQ(message.ExtraHeaders().Count(), 0);
    for (const MailAddress* item : {&message.From(), &message.Sender(), &message.ReceiptRecipient()}) {
        EXPECT_EQ(item->Address(), "");
        EXPECT_EQ(item->Name(), "");
    }
    for (const std::string* text : {&message.ContentType(), &message.ContentTransferEncoding(), &message.Subject()})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(message.Priority(), Priority::Normal);
    EXPECT_TRUE(message.Date().IsZero());
    EXPECT_TRUE(message.UseNowForDate());
}

TEST(MessageTest, UseNowForDateFollowsTheDate)
{
    Message message;
    message.SetDate({2002, 3, 5, 14, 3, 9});
    EXPECT_FALSE(message.UseNowForDate());
    // {} is the zero date, so setting it turns the flag on again: the flag follows the date held,
    // not whether SetDate has been called.
    message.SetDate({});
    EXPECT_TRUE(message.UseNowForDate());
}
