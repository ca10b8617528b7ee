#include "mail/Message.h"
#include "mail/MailDate.h"

#include "support/Python.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace sendolin;
using test::ScopedVariable;
using Lines = std::vector<std::string>;

namespace {

constexpr platform::DateTime kDate{2002, 3, 5, 14, 3, 9};
constexpr const char* kDateLine = "Date: Tue, 5 Mar 2002 14:03:09 +0100";

class HeaderBlockTest : public ::testing::Test {
protected:
    HeaderBlockTest()
    {
        message.From().SetText("Hans <hans@example.com>");
        message.Recipients().SetAddressesText("eva@example.com");
        message.SetSubject("Hallo");
        message.SetContentType("text/plain");
        message.SetDate(kDate);
    }

    ScopedVariable tz{"TZ", "XYZ-1"};
    Message message;
};

// Folding keeps a line to 80 characters at most (a first line of 80 whose
// 79th character is a blank, or a continuation line ending one character
// past column 79); only a line that cannot be broken, because it has no blank
// outside double quotes after its first character, may be longer.
bool FitsTheFolding(const std::string& line)
{
    if (line.size() <= 80)
        return true;
    bool quoted = false;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if ((line[i] == ' ' || line[i] == '\t') && !quoted)
            return false;
    }
    return true;
}

std::string WireText(const HeaderFields& header)
{
    std::string text;
    for (const std::string& line : header.Lines())
        text += line + "\r\n";
    return text + "\r\n";
}

// The fields as Python's email package reads them back (RFC 2047 decoding,
// every encoded word on its own), in UTF-8.
std::map<std::string, std::string> DecodedByPython(const HeaderFields& header)
{
    const std::string decoded = test::RunPython(R"(
import email, email.policy, sys
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
out = []
for name in ('Subject',):
    if message[name] is not None:
        out.append(name + '\t' + str(message[name]).strip())
for name in ('From', 'To', 'Cc', 'Reply-To', 'Disposition-Notification-To'):
    if message[name] is not None:
        for n, address in enumerate(message[name].addresses):
            out.append('%s %d\t%s <%s>' % (name, n, address.display_name, address.addr_spec))
sys.stdout.buffer.write('\n'.join(out).encode('utf-8'))
)", WireText(header));
    std::map<std::string, std::string> fields;
    std::istringstream lines(decoded);
    for (std::string line; std::getline(lines, line);)
        fields[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    return fields;
}

} // namespace

TEST_F(HeaderBlockTest, APlainMessage)
{
    EXPECT_EQ(message.GenerateHeaderBlock().Lines(),
              (Lines{"From: \"Hans\" <hans@example.com>", "Subject: Hallo", "To: eva@example.com",
                     "Content-Type: text/plain", "MIME-Version: 1.0", kDateLine, "X-Library: Sendolin 1.0"}));
}

// Whatever content field a message has makes it a MIME message; without
// any it is plain RFC 5322 text.
struct MimeVersionCase {
    const char* name;
    const char* contentType;
    const char* transferEncoding;
    bool attachment;
    bool mimeVersion;
};

void PrintTo(const MimeVersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderBlockMimeVersionTest : public HeaderBlockTest, public ::testing::WithParamInterface<MimeVersionCase> {};

TEST_P(HeaderBlockMimeVersionTest, StandsRightAfterTheContentTypeWhenAnyContentFieldDoes)
{
    message.SetContentType(GetParam().contentType);
    message.SetContentTransferEncoding(GetParam().transferEncoding);
    if (GetParam().attachment)
        message.Parts().AddAttachment("/tmp/a.txt");

    const Lines lines = message.GenerateHeaderBlock().Lines();

    const auto version = std::find(lines.begin(), lines.end(), "MIME-Version: 1.0");
    ASSERT_EQ(version != lines.end(), GetParam().mimeVersion);
    if (GetParam().mimeVersion && *GetParam().contentType != '\0')
        EXPECT_EQ(*(version - 1), std::string("Content-Type: ") + GetParam().contentType);
}

INSTANTIATE_TEST_SUITE_P(
    ContentFields, HeaderBlockMimeVersionTest,
    ::testing::Values(MimeVersionCase{"NoContentField", "", "", false, false},
                      MimeVersionCase{"ContentTypeOnly", "text/plain", "", false, true},
                      MimeVersionCase{"TransferEncodingOnly", "", "8bit", false, true},
                      MimeVersionCase{"AttachmentWithoutType", "", "", true, true},
                      MimeVersionCase{"Everything", "multipart/mixed", "7bit", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderBlockTest, EveryFieldInItsPlace)
{
    message.From().SetText("Hans Muster <h@x.de>");
    message.SetSubject("Grüße");
    message.Recipients().SetAddressesText("eva@x.de, Otto <o@x.de>");
    message.CCList().SetAddressesText("c@x.de");
    message.BccList().SetAddressesText("geheim@x.de");
    message.SetContentTransferEncoding("8bit");
    message.Sender().SetText("Jörg <j@x.de>");
    message.ReplyTo().SetAddressesText("r@x.de");
    message.ReceiptRecipient().SetText("Jörg <j@x.de>");
    message.SetPriority(Priority::Highest);
    message.SetMessageId("<a1b2@x.de>");
    message.ExtraHeaders().WriteValue("Date", "Mon, 1 Jan 2001 00:00:00 +0000");
    message.ExtraHeaders().WriteValue("X-Mailer", "Test");
    message.Parts().AddText();

    EXPECT_EQ(message.GenerateHeaderBlock().Lines(),
              (Lines{
                  "From: \"Hans Muster\" <h@x.de>",
                  "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=",
                  "To: eva@x.de, \"Otto\" <o@x.de>",
                  "Cc: c@x.de",
                  "Content-Type: text/plain",
                  "MIME-Version: 1.0",
                  "Content-Transfer-Encoding: 8bit",
                  "Sender: Jörg <j@x.de>",  // the sender is written as typed
                  "Reply-To: r@x.de",
                  "Disposition-Notification-To: =?ISO-8859-1?Q?J=F6rg?= <j@x.de>",
                  kDateLine,
                  "Message-ID: <a1b2@x.de>",
                  "X-Priority: 1",
                  "X-Library: Sendolin 1.0",
                  "Date: Mon, 1 Jan 2001 00:00:00 +0000",
                  "X-Mailer: Test",
              }));
    EXPECT_EQ(message.ExtraHeaders().Count(), 2) << "generating changes nothing in the message";
}

// Normal is what a message without the field has.
TEST_F(HeaderBlockTest, EveryPriorityButNormalGivesItsDigit)
{
    const std::pair<Priority, const char*> cases[] = {
        {Priority::Highest, "1"}, {Priority::High, "2"}, {Priority::Normal, ""}, {Priority::Low, "4"}, {Priority::Lowest, "5"}};
    for (const auto& [priority, digit] : cases) {
        message.SetPriority(priority);
        const HeaderFields header = message.GenerateHeaderBlock();
        EXPECT_EQ(header.ReadValue("X-Priority"), digit) << digit;
        const bool present = std::any_of(header.Lines().begin(), header.Lines().end(),
                                         [](const std::string& line) { return line.starts_with("X-Priority:"); });
        EXPECT_EQ(present, *digit != '\0') << digit;
    }
}

TEST_F(HeaderBlockTest, WithoutADateTheTimeOfTheCall)
{
    message.SetDate({});
    const std::string before = FormatMailDate(platform::NowLocal());
    const std::string date = message.GenerateHeaderBlock().ReadValue("Date");
    const std::string after = FormatMailDate(platform::NowLocal());
    EXPECT_TRUE(date == before || date == after) << date;
    EXPECT_TRUE(message.UseNowForDate());
}

TEST_F(HeaderBlockTest, LongEncodedFieldsStayWithinTheFoldingAndDecodeBack)
{
    const std::string subject = "Schöne Grüße aus Köln: Übersicht über alle "
                                "Änderungen = groß? ja_nein " + std::string(40, 'x') + " äöüÄÖÜß"
                                "äöüÄÖÜßäöüÄÖÜßäöüÄÖÜß";
    message.SetSubject(subject);
    message.From().SetText("\"Müller, Jörg\" <j@x.de>");
    message.Recipients().SetAddressesText(
        "\"Bäcker, Ute (Vertrieb)\" <ute.baecker@example.com>, \"Groß, René\" <rene@example.com>, "
        "\"Average Joe \\\"AJ\\\"\" <joe@example.com>, plain@example.com, "
        "\"Åsa Østergaard-Ærøe\" <aasa@example.com>");
    const HeaderFields header = message.GenerateHeaderBlock();
    for (const std::string& line : header.Lines()) {
        EXPECT_TRUE(FitsTheFolding(line)) << line;
        EXPECT_FALSE(line.empty());
    }

    const auto fields = DecodedByPython(header);
    EXPECT_EQ(fields.at("Subject"), subject);
    EXPECT_EQ(fields.at("From 0"), "Müller, Jörg <j@x.de>");
    for (int i = 0; i < message.Recipients().Count(); ++i) {
        const MailAddress& item = message.Recipients()[i];
        EXPECT_EQ(fields.at("To " + std::to_string(i)), item.Name() + " <" + item.Address() + ">");
    }
}

TEST_F(HeaderBlockTest, AJapaneseSubjectIsConvertedToIso2022Jp)
{
    test::ScopedLocale japanese("ja_JP.UTF-8");
    // With half-width katakana at the end, which go out full-width.
    const std::string subject =
        "会議の議事録と来週の予定について、皆様にご確認をお願いいたします。ｶﾞﾊﾟｰﾄ";
    message.SetSubject(subject);
    message.From().SetText("山田 太郎 <taro@example.jp>");

    const HeaderFields header = message.GenerateHeaderBlock();
    const std::string encodedSubject = header.ReadValue("Subject");
    EXPECT_EQ(encodedSubject.rfind("=?ISO-2022-JP?B?", 0), 0u) << encodedSubject;
    for (const std::string& line : header.Lines())
        EXPECT_TRUE(FitsTheFolding(line)) << line;

    const auto fields = DecodedByPython(header);
    EXPECT_EQ(fields.at("Subject"), "会議の議事録と来週の予定について、皆様にご確認をお願いいたします。ガパート");
    EXPECT_EQ(fields.at("From 0"), "山田 太郎 <taro@example.jp>");
}
