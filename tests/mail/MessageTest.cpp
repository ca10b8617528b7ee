#include "mail/Message.h"

#include <gtest/gtest.h>

using namespace sendolin;
using Lines = std::vector<std::string>;

TEST(Message, ANewMessageIsEmpty)
{
    const Message message;
    EXPECT_TRUE(message.Body().empty());
    EXPECT_EQ(message.Recipients().Count(), 0);
    EXPECT_EQ(message.CCList().Count(), 0);
    EXPECT_EQ(message.BccList().Count(), 0);
    EXPECT_EQ(message.ReplyTo().Count(), 0);
    EXPECT_EQ(message.Parts().Count(), 0);
    EXPECT_EQ(message.ExtraHeaders().Count(), 0);
    for (const MailAddress* item : {&message.From(), &message.Sender(), &message.ReceiptRecipient()}) {
        EXPECT_EQ(item->Address(), "");
        EXPECT_EQ(item->Name(), "");
    }
    for (const std::string* text :
         {&message.CharSet(), &message.ContentType(), &message.ContentTransferEncoding(), &message.Subject()})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(message.Priority(), Priority::Normal);
    EXPECT_TRUE(message.Date().IsZero());
    EXPECT_TRUE(message.UseNowForDate());
}

TEST(Message, UseNowForDateFollowsTheDate)
{
    Message message;
    message.SetDate({2002, 3, 5, 14, 3, 9});
    EXPECT_FALSE(message.UseNowForDate());
    message.SetDate({});
    EXPECT_TRUE(message.UseNowForDate());
}

TEST(MessageParts, AnAttachmentKeepsItsFileNameAndStartsWithoutContentFields)
{
    Message message;
    Attachment& attachment = message.Parts().AddAttachment("/home/eva/Dokumente/Bericht 2024.pdf");
    EXPECT_EQ(&message.Parts()[0], &attachment);
    EXPECT_EQ(attachment.FileName(), "/home/eva/Dokumente/Bericht 2024.pdf");
    EXPECT_EQ(attachment.ContentType(), "");
    EXPECT_EQ(attachment.ContentTransfer(), "");
    EXPECT_EQ(attachment.ContentDisposition(), "");
    EXPECT_EQ(attachment.TempFilePath(), "");
}

TEST(MessageParts, ContentFieldsReadWithoutLeadingBlanksAndEmptyTextRemovesThem)
{
    Attachment part("a.txt");
    part.SetContentType(" \t image/png");
    part.SetContentTransfer("base64");
    part.SetContentDisposition("attachment");
    EXPECT_EQ(part.ContentType(), "image/png");
    EXPECT_EQ(part.ContentTransfer(), "base64");
    EXPECT_EQ(part.ContentDisposition(), "attachment");

    // A long value is folded inside the part and read back whole.
    const std::string longType = "application/octet-stream; name=\"" + std::string(80, 'n') + ".bin\"";
    part.SetContentType(longType);
    EXPECT_EQ(part.ContentType(), longType);

    part.SetContentType("");
    EXPECT_EQ(part.ContentType(), "");
    EXPECT_EQ(part.ContentTransfer(), "base64") << "removing one field leaves the others";
    EXPECT_EQ(part.ExtraHeaders().Count(), 0) << "the content fields are not extra header lines";
}

TEST(MessageParts, ATextPartCopiesTheGivenLines)
{
    Message message;
    Lines lines{"eins", "zwei"};
    TextPart& text = message.Parts().AddText(lines);
    lines.push_back("drei");
    EXPECT_EQ(text.Body(), (Lines{"eins", "zwei"}));
    EXPECT_TRUE(message.Parts().AddText().Body().empty());
}

TEST(MessageParts, DeletingAPartKeepsTheOthersInOrder)
{
    Message message;
    MessageParts& parts = message.Parts();
    Attachment& first = parts.AddAttachment("1");
    parts.AddText();
    Attachment& third = parts.AddAttachment("3");
    parts.Delete(1);
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_EQ(&parts[0], &first);
    EXPECT_EQ(&parts[1], &third);
    EXPECT_THROW(parts.Delete(2), std::out_of_range);
}
