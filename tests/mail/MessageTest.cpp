#include "mail/AssignError.h"
#include "mail/MailErrors.h"
#include "mail/Message.h"

#include <gtest/gtest.h>

using namespace sendolin;
using Lines = std::vector<std::string>;

namespace {

void ExpectEmpty(const Message& message)
{
    EXPECT_TRUE(message.Body().empty());
    EXPECT_EQ(message.Recipients().Count(), 0);
    EXPECT_EQ(message.CCList().Count(), 0);
    EXPECT_EQ(message.BccList().Count(), 0);
    EXPECT_EQ(message.ReplyTo().Count(), 0);
    EXPECT_EQ(message.Parts().Count(), 0);
    EXPECT_TRUE(message.NewsGroups().empty());
    EXPECT_EQ(message.ExtraHeaders().Count(), 0);
    for (const MailAddress* item : {&message.From(), &message.Sender(), &message.ReceiptRecipient()}) {
        EXPECT_EQ(item->Address(), "");
        EXPECT_EQ(item->Name(), "");
    }
    for (const std::string* text : {&message.CharSet(), &message.ContentType(), &message.ContentTransferEncoding(),
                                    &message.Organization(), &message.References(), &message.Subject()})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(message.Priority(), Priority::Normal);
    EXPECT_TRUE(message.Date().IsZero());
    EXPECT_TRUE(message.UseNowForDate());
}

} // namespace

TEST(Message, ANewMessageIsEmpty)
{
    Message message;
    ExpectEmpty(message);
    EXPECT_FALSE(message.NoDecode());
}

TEST(Message, ResetMessageEmptiesEveryField)
{
    Message message;
    message.Body() = {"Hallo"};
    message.Recipients().SetAddressesText("a@x.de, b@x.de");
    message.CCList().SetAddressesText("c@x.de");
    message.BccList().SetAddressesText("d@x.de");
    message.ReplyTo().SetAddressesText("e@x.de");
    message.From().SetText("Hans <h@x.de>");
    message.Sender().SetText("Eva <e@x.de>");
    message.ReceiptRecipient().SetText("Hans <h@x.de>");
    message.NewsGroups() = {"de.test"};
    message.ExtraHeaders().WriteValue("X-Test", "1");
    message.SetCharSet("utf-8");
    message.SetContentType("text/plain");
    message.SetContentTransferEncoding("8bit");
    message.SetOrganization("Firma");
    message.SetReferences("<1@x>");
    message.SetSubject("Betreff");
    message.SetPriority(Priority::Highest);
    message.SetDate({2002, 3, 5, 14, 3, 9});
    message.Parts().AddAttachment("/tmp/a.txt");
    message.Parts().AddText();

    message.ResetMessage();
    ExpectEmpty(message);
}

TEST(Message, UseNowForDateFollowsTheDate)
{
    Message message;
    message.SetDate({2002, 3, 5, 14, 3, 9});
    EXPECT_FALSE(message.UseNowForDate());
    message.SetUseNowForDate(false);
    EXPECT_TRUE(message.Date().IsZero()) << "assigning any value clears the date";
    EXPECT_TRUE(message.UseNowForDate());
    message.SetDate({2002, 3, 5, 14, 3, 9});
    message.SetUseNowForDate(true);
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

TEST(MessageParts, TheBaseClassCannotBeCreated)
{
    Message message;
    message.Parts().AddText();
    try {
        message.Parts().Add();
        FAIL() << "no error";
    } catch (const PartCreationError& error) {
        EXPECT_STREQ(error.what(), "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. ");
    }
    EXPECT_EQ(message.Parts().Count(), 1);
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

TEST(MessageParts, AssignCopiesAPartOfTheSameClass)
{
    Attachment source("/tmp/quelle.txt");
    source.SetContentType("text/plain");
    source.SetContentTransfer("base64");
    source.SetContentDisposition("inline");
    source.ExtraHeaders().WriteValue("Content-ID", "<1@x>");
    source.SetTempFilePath("/tmp/Sendolin123");

    Attachment target("/tmp/ziel.txt");
    target.ExtraHeaders().WriteValue("X-Old", "1");
    target.Assign(source);
    EXPECT_EQ(target.FileName(), "/tmp/quelle.txt");
    EXPECT_EQ(target.ContentType(), "text/plain");
    EXPECT_EQ(target.ContentTransfer(), "base64");
    EXPECT_EQ(target.ContentDisposition(), "inline");
    EXPECT_EQ(target.ExtraHeaders().Lines(), (Lines{"Content-ID: <1@x>"}));
    EXPECT_EQ(target.TempFilePath(), "") << "the temporary file belongs to one write";

    TextPart text({"Zeile"});
    text.SetContentType("text/html");
    TextPart textTarget;
    textTarget.Assign(text);
    EXPECT_EQ(textTarget.Body(), (Lines{"Zeile"}));
    EXPECT_EQ(textTarget.ContentType(), "text/html");
}

TEST(MessageParts, AssignRefusesAPartOfAnotherClass)
{
    Attachment attachment("a.txt");
    TextPart text({"Zeile"});
    try {
        attachment.Assign(text);
        FAIL() << "no error";
    } catch (const AssignError& error) {
        EXPECT_STREQ(error.what(), "TIdText kann nicht zu TIdAttachment zugewiesen werden.");
    }
    EXPECT_EQ(attachment.FileName(), "a.txt");
    EXPECT_THROW(text.Assign(attachment), AssignError);
    EXPECT_EQ(text.Body(), (Lines{"Zeile"}));
}
