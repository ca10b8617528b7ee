#include "mail/Message.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sendolin;
using Lines = std::vector<std::string>;

TEST(MessagePartsTest, AnAttachmentKeepsItsFileNameAndStartsWithoutContentFields)
{
    Message message;
    Attachment& attachment = message.Parts().AddAttachment("/home/eva/Dokumente/Bericht 2024.pdf");
    EXPECT_EQ(&message.Parts()[0], &attachment);
    EXPECT_EQ(attachment.FileName(), "/home/eva/Dokumente/Bericht 2024.pdf");
    EXPECT_EQ(attachment.ContentType(), "");
    EXPECT_EQ(attachment.ContentTransferEncoding(), "");
    EXPECT_EQ(attachment.ContentDisposition(), "");
}

TEST(MessagePartsTest, ContentFieldsReadWithoutLeadingBlanksAndEmptyTextRemovesThem)
{
    Attachment part("a.txt");
    part.SetContentType(" \t image/png");
    part.SetContentTransferEncoding("base64");
    part.SetContentDisposition("attachment");
    EXPECT_EQ(part.ContentType(), "image/png");
    EXPECT_EQ(part.ContentTransferEncoding(), "base64");
    EXPECT_EQ(part.ContentDisposition(), "attachment");

    // A long value is folded inside the part and read back whole.
    const std::string longType = "application/octet-stream; name=\"" + std::string(80, 'n') + ".bin\"";
    part.SetContentType(longType);
    EXPECT_EQ(part.ContentType(), longType);

    part.SetContentType("");
    EXPECT_EQ(part.ContentType(), "");
    EXPECT_EQ(part.ContentTransferEncoding(), "base64") << "removing one field leaves the others";
    EXPECT_EQ(part.ExtraHeaders().Count(), 0) << "the content fields are not extra header lines";
}

TEST(MessagePartsTest, ATextPartCopiesTheGivenLines)
{
    Message message;
    Lines lines{"eins", "zwei"};
    TextPart& text = message.Parts().AddText(lines);
    lines.push_back("drei");
    EXPECT_EQ(text.Body(), (Lines{"eins", "zwei"}));
    EXPECT_TRUE(message.Parts().AddText().Body().empty());
}

TEST(MessagePartsTest, DeletingAPartKeepsTheOthersInOrder)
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
