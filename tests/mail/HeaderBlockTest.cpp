/*
 * Builds messages and checks the header block they generate: field order, MIME-Version, priority,
 * date, folding, and what control characters in user text turn into. A fixture supplies a small
 * filled-in message under a fixed time zone, and the tests change some of its fields before
 * generating. Where the lines themselves matter they are compared literally. Where only the
 * meaning counts, the lines are joined into wire form and read back by Python's email package, so
 * a second implementation judges encoding and folding.
 */
#include "mail/MailDate.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"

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

// Months count from 1: the 3 comes out as Mar in kDateLine.
constexpr platform::DateTime kDate{2002, 3, 5, 14, 3, 9};
// The day has no leading zero, while minute and second are padded to two digits. The offset comes
// from the TZ value of the fixture: in POSIX notation XYZ-1 lies one hour east of UTC, hence
// +0100.
constexpr const char* kDateLine = "Date: Tue, 5 Mar 2002 14:03:09 +0100";

// Used by the fixture and for the extra messages of the injection test, so both start from the
// same fields and their blocks can be compared.
void FillPlainMessage(Message& message)
{
    message.From().SetText("Hans <hans@example.com>");
    message.To().SetAddressesText("eva@example.com");
    message.SetSubject("Hallo");
    message.SetContentType("text/plain");
    message.SetDate(kDate);
}

class HeaderBlockTest : public ::testing::Test {
protected:
    HeaderBlockTest() { FillPlainMessage(message); }

    // Declared before the message, so the time zone is in place before the message is built and
    // outlives it. Without it the offset in kDateLine would depend on the machine.
    ScopedVariable tz{"TZ", "XYZ-1"};
    Message message;
};

// Every line of a header block made of user texts and short addresses fits
// the 78 characters of RFC 5322 section 2.1.1.
void ExpectLinesWithin78(const HeaderFields& header)
{
    for (const std::string& line : header.Lines()) {
        // Lines come without their CR LF, so the size is the very number the limit counts, in
        // bytes.
        EXPECT_LE(line.size(), 78u) << line;
        // An empty line ends the header for a reader, and the fields after it would turn into body
        // text.
        EXPECT_FALSE(line.empty());
    }
}

// Removes the space character only; a tab stays and still counts in a comparison.
std::string WithoutBlanks(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// The names of the fields, in order; continuation lines have none.
std::vector<std::string> FieldNames(const HeaderFields& header)
{
    std::vector<std::string> names;
    // Needs lines that are not empty, as front() is undefined on an empty string. A line without a
    // colon gives its whole text, because find returns npos and substr then takes everything, so a
    // stray line shows up in the result too.
    for (const std::string& line : header.Lines())
        if (line.front() != ' ' && line.front() != '\t')
            names.push_back(line.substr(0, line.find(':')));
    return names;
}

std::string WireText(const HeaderFields& header)
{
    std::string text;
    for (const std::string& line : header.Lines())
        text += line + "\r\n";
    // The empty line at the end closes the header, which makes this a complete message with an
    // empty body.
    return text + "\r\n";
}

// The fields as Python's email package reads them back (RFC 2047 decoding,
// every encoded word on its own), in UTF-8.
std::map<std::string, std::string> DecodedByPython(const HeaderFields& header)
{
    // The script prints one line for each value: a key, a tab and the text. Address fields carry
    // an index in the key, counted from 0, so the second recipient is "To 1". An address without a
    // name gives a text that begins with the blank before the angle bracket. A field the message
    // lacks gives no key, so at() throws in the test that asks for it.
    const std::string decoded = test::RunPython(R"(
import email, email.policy, sys
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
out = []
for name in ('Subject',):
    if message[name] is not None:
        out.append(name + '\t' + str(message[name]).strip())
for name in ('From', 'To', 'Cc', 'Reply-To'):
    if message[name] is not None:
        for n, address in enumerate(message[name].addresses):
            out.append('%s %d\t%s <%s>' % (name, n, address.display_name, address.addr_spec))
sys.stdout.buffer.write('\n'.join(out).encode('utf-8'))
)",
                                                WireText(header));
    std::map<std::string, std::string> fields;
    std::istringstream lines(decoded);
    // Only the first tab of a line separates key and text. Later tabs stay in the text, which the
    // injection test needs for its case with a tab after CR LF.
    for (std::string line; std::getline(lines, line);)
        fields[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    return fields;
}

} // namespace

// An ASCII name is put in quotes, an address without a name stands bare, and the lists that hold
// nothing give no line.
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

// HeaderBlockTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HeaderBlockMimeVersionTest : public HeaderBlockTest, public ::testing::WithParamInterface<MimeVersionCase> {};

TEST_P(HeaderBlockMimeVersionTest, StandsRightAfterTheContentTypeWhenAnyContentFieldDoes)
{
    // The fixture has already set text/plain, so each case has to overwrite it.
    message.SetContentType(GetParam().contentType);
    message.SetContentTransferEncoding(GetParam().transferEncoding);
    if (GetParam().attachment)
        message.Parts().AddAttachment("/tmp/a.txt");

    const Lines lines = message.GenerateHeaderBlock().Lines();

    const auto version = std::find(lines.begin(), lines.end(), "MIME-Version: 1.0");
    // Stops the case on a mismatch, since the step below may only go back from an iterator that
    // was found.
    ASSERT_EQ(version != lines.end(), GetParam().mimeVersion);
    // The From line stands ahead of MIME-Version in this message, so going back one line stays
    // inside the vector. Cases without a content type have some other field there and are left
    // out.
    if (GetParam().mimeVersion && *GetParam().contentType != '\0') {
        EXPECT_EQ(*(version - 1), std::string("Content-Type: ") + GetParam().contentType);
    }
}

INSTANTIATE_TEST_SUITE_P(ContentFields, HeaderBlockMimeVersionTest,
                         ::testing::Values(MimeVersionCase{"NoContentField", "", "", false, false},
                                           MimeVersionCase{"ContentTypeOnly", "text/plain", "", false, true},
                                           MimeVersionCase{"TransferEncodingOnly", "", "8bit", false, true},
                                           MimeVersionCase{"AttachmentWithoutType", "", "", true, true},
                                           MimeVersionCase{"Everything", "multipart/mixed", "7bit", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order of the lines does not follow the order of the setters: Cc is set after To but Sender,
// set before Reply-To, still comes after the content fields. Extra headers close the block in the
// order written. The Bcc list gives no line at all, so its address does not show up in the block.
TEST_F(HeaderBlockTest, EveryFieldInItsPlace)
{
    message.From().SetText("Hans Muster <h@x.de>");
    // In ISO-8859-1 ü is the byte FC and ß is DF, which gives Gr=FC=DFe in Q encoding.
    message.SetSubject("Grüße");
    message.To().SetAddressesText("eva@x.de, Otto <o@x.de>");
    message.Cc().SetAddressesText("c@x.de");
    message.Bcc().SetAddressesText("geheim@x.de");
    message.SetContentTransferEncoding("8bit");
    message.Sender().SetText("Jörg <j@x.de>");
    message.ReplyTo().SetAddressesText("r@x.de");
    message.ReceiptRecipient().SetText("Jörg <j@x.de>");
    message.SetPriority(Priority::Highest);
    message.SetMessageId("<a1b2@x.de>");
    // An extra header does not replace the generated field of the same name: the block has the
    // message's own date in its usual place and this one among the extras.
    message.ExtraHeaders().WriteValue("Date", "Mon, 1 Jan 2001 00:00:00 +0000");
    message.ExtraHeaders().WriteValue("X-Mailer", "Test");
    // The text part leaves the content type as set and adds no line of its own.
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
                  "Sender: =?ISO-8859-1?Q?J=F6rg?= <j@x.de>",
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
    const std::pair<Priority, const char*> cases[] = {{Priority::Highest, "1"},
                                                      {Priority::High, "2"},
                                                      {Priority::Normal, ""},
                                                      {Priority::Low, "4"},
                                                      {Priority::Lowest, "5"}};
    for (const auto& [priority, digit] : cases) {
        message.SetPriority(priority);
        const HeaderFields header = message.GenerateHeaderBlock();
        EXPECT_EQ(header.ReadValue("X-Priority"), digit) << digit;
        // An empty value alone would not tell a missing field from one without text, so the lines
        // are searched for the field name as well.
        const bool present = std::any_of(header.Lines().begin(), header.Lines().end(),
                                         [](const std::string& line) { return line.starts_with("X-Priority:"); });
        EXPECT_EQ(present, *digit != '\0') << digit;
    }
}

TEST_F(HeaderBlockTest, WithoutADateTheTimeOfTheCall)
{
    message.SetDate({});
    // The clock may pass to the next second while the block is generated. The time is therefore
    // taken on both sides, and a date equal to either one passes.
    const std::string before = FormatMailDate(platform::NowLocal());
    const std::string date = message.GenerateHeaderBlock().ReadValue("Date");
    const std::string after = FormatMailDate(platform::NowLocal());
    EXPECT_TRUE(date == before || date == after) << date;
    // The current time goes into the block only; the message still has no date of its own, so a
    // later call would take the time anew.
    EXPECT_TRUE(message.UseNowForDate());
}

TEST_F(HeaderBlockTest, LongEncodedFieldsStayWithinTheFoldingAndDecodeBack)
{
    // The characters =, ? and _ have a meaning inside encoded words and must survive as text. The
    // 28 umlauts at the end have no blank to fold at: at three characters each they take 84 in Q
    // encoding, more than one encoded word of 75 can hold, so the run has to be split.
    const std::string subject = "Schöne Grüße aus Köln: Übersicht über alle "
                                "Änderungen = groß? ja_nein " +
                                std::string(40, 'x') +
                                " äöüÄÖÜß"
                                "äöüÄÖÜßäöüÄÖÜßäöüÄÖÜß";
    message.SetSubject(subject);
    message.From().SetText("\"Müller, Jörg\" <j@x.de>");
    message.To().SetAddressesText(
        "\"Bäcker, Ute (Vertrieb)\" <ute.baecker@example.com>, \"Groß, René\" <rene@example.com>, "
        "\"Average Joe \\\"AJ\\\"\" <joe@example.com>, plain@example.com, "
        "\"Åsa Østergaard-Ærøe\" <aasa@example.com>");
    const HeaderFields header = message.GenerateHeaderBlock();
    ExpectLinesWithin78(header);

    const auto fields = DecodedByPython(header);
    EXPECT_EQ(fields.at("Subject"), subject);
    EXPECT_EQ(fields.at("From 0"), "Müller, Jörg <j@x.de>");
    // The expected text comes from the parsed list, where quotes and backslashes are already
    // resolved, and so it has the form Python prints. The address without a name begins with a
    // blank on both sides.
    for (int i = 0; i < message.To().Count(); ++i) {
        const MailAddress& item = message.To()[i];
        EXPECT_EQ(fields.at("To " + std::to_string(i)), item.Name() + " <" + item.Address() + ">");
    }
}

TEST_F(HeaderBlockTest, AJapaneseSubjectIsConvertedToIso2022Jp)
{
    // The locale takes part in choosing the charset and must be set before the block is generated;
    // under a German locale Japanese text goes out in UTF-8.
    test::ScopedLocale japanese("ja_JP.UTF-8");
    // With half-width katakana at the end, which go out full-width.
    const std::string subject = "会議の議事録と来週の予定について、皆様にご確認をお願いいたします。ｶﾞﾊﾟｰﾄ";
    message.SetSubject(subject);
    message.From().SetText("山田 太郎 <taro@example.jp>");

    const HeaderFields header = message.GenerateHeaderBlock();
    const std::string encodedSubject = header.ReadValue("Subject");
    // With a start position of 0, rfind can match at the beginning only, which makes this a prefix
    // check.
    EXPECT_EQ(encodedSubject.rfind("=?ISO-2022-JP?B?", 0), 0u) << encodedSubject;
    ExpectLinesWithin78(header);

    const auto fields = DecodedByPython(header);
    // The voicing marks join their letters on the way to full width: six half-width characters at
    // the end of the subject become four.
    EXPECT_EQ(fields.at("Subject"), "会議の議事録と来週の予定について、皆様にご確認をお願いいたします。ガパート");
    EXPECT_EQ(fields.at("From 0"), "山田 太郎 <taro@example.jp>");
}

namespace {

// A user text that tries to start header lines of its own, set into one field
// of the message; Python shows what a reader reads in that field.
struct InjectionCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in as arguments.
    void (*set)(Message& message, const std::string& text);
    // A key of the map DecodedByPython returns, with the index of the address for address fields.
    const char* readField;
    // What Python prints behind the user text: the address in angle brackets for a display name,
    // nothing for the subject.
    const char* readSuffix;
};

void PrintTo(const InjectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderInjectionTest : public HeaderBlockTest, public testing::WithParamInterface<InjectionCase> {};

} // namespace

TEST_P(HeaderInjectionTest, AControlCharacterBecomesABlankAndStartsNoLine)
{
    const InjectionCase& c = GetParam();
    // The same words with an ordinary blank serve as the yardstick: the fields this message has
    // are the ones each hostile message may have.
    c.set(message, "Max Bcc: evil@attacker.example");
    const std::vector<std::string> fields = FieldNames(message.GenerateHeaderBlock());
    // Ties the names read from the lines to the block's own count of fields, so a mistake in
    // FieldNames cannot make the comparisons below meaningless.
    ASSERT_EQ(fields.size(), static_cast<size_t>(message.GenerateHeaderBlock().Count()));
    // CR LF, lone LF and CR, CR LF TAB (a fold), VT, ESC, DEL, NEL (U+0085) and
    // LINE TABULATION before a field name; each control character is one blank.
    const std::pair<std::string, std::string> breaks[] = {
        {"\r\n", "  "}, {"\n", " "},   {"\r", " "},   {"\r\n\t", "  \t"},
        {"\v", " "},    {"\x1B", " "}, {"\x7F", " "}, {"\u0085", " "},
    };
    // Characters count here, not bytes: CR LF gives two blanks, while U+0085, two bytes in UTF-8,
    // gives one. The tab after CR LF stays a tab.
    for (const auto& [lineBreak, blanks] : breaks) {
        // Some setters add an address, so a message used twice would collect them and the index in
        // readField would point to an older one.
        Message hostile;
        FillPlainMessage(hostile);
        c.set(hostile, "Max" + lineBreak + "Bcc: evil@attacker.example");
        const HeaderFields header = hostile.GenerateHeaderBlock();
        // A line started by the user text would add a Bcc to these names. Comparing the whole list
        // also catches a field that was lost or moved.
        EXPECT_EQ(FieldNames(header), fields);
        ExpectLinesWithin78(header);
        EXPECT_EQ(DecodedByPython(header).at(c.readField),
                  "Max" + blanks + "Bcc: evil@attacker.example" + c.readSuffix);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryUserText, HeaderInjectionTest,
    testing::Values(InjectionCase{"Subject", [](Message& m, const std::string& text) { m.SetSubject(text); }, "Subject",
                                  ""},
                    InjectionCase{"FromName", [](Message& m, const std::string& text) { m.From().SetName(text); },
                                  "From 0", " <hans@example.com>"},
                    InjectionCase{"ToNameAsTyped",
                                  [](Message& m, const std::string& text) {
                                      // Here the text passes through the list parser inside quotes
                                      // before it reaches the header. The address in front of it
                                      // is why the result is read as "To 1".
                                      m.To().SetAddressesText("a@x.de, \"" + text + "\" <t@x.de>");
                                  },
                                  "To 1", " <t@x.de>"},
                    InjectionCase{"CcName",
                                  [](Message& m, const std::string& text) {
                                      // The list is empty in a new message, so the added item has
                                      // index 0.
                                      MailAddress& cc = m.Cc().Add();
                                      cc.SetName(text);
                                      cc.SetAddress("c@x.de");
                                  },
                                  "Cc 0", " <c@x.de>"},
                    InjectionCase{"ReplyToName",
                                  [](Message& m, const std::string& text) {
                                      MailAddress& replyTo = m.ReplyTo().Add();
                                      replyTo.SetName(text);
                                      replyTo.SetAddress("r@x.de");
                                  },
                                  "Reply-To 0", " <r@x.de>"}),
    [](const testing::TestParamInfo<InjectionCase>& info) { return std::string(info.param.name); });

TEST_F(HeaderBlockTest, SixtyAddressesWithQuotedNamesFoldWithin78AndReadBack)
{
    // The third name has 75 characters, 77 with its quotes and 96 with the address behind it, so
    // that one item already needs more than one line.
    std::string to =
        R"("Q\"uote" <q@example.com>, "Average Joe \"AJ\" \\ Sons" <joe@example.com>, )"
        R"("A display name of many words that is longer than a whole line of the header" <long@example.com>)";
    for (int i = 0; i < 60; ++i)
        to += ", \"Muster, Teilnehmer " + std::to_string(i) + "\" <teilnehmer" + std::to_string(i) + "@example.com>";
    message.To().SetAddressesText(to);
    // Three fixed and sixty numbered recipients. The count also proves that the comma in each
    // "Muster, Teilnehmer" name splits nothing.
    ASSERT_EQ(message.To().Count(), 63);
    EXPECT_EQ(message.To()[0].Name(), "Q\"uote");

    const HeaderFields header = message.GenerateHeaderBlock();
    ExpectLinesWithin78(header);
    const auto fields = DecodedByPython(header);
    for (int i = 0; i < message.To().Count(); ++i) {
        const MailAddress& item = message.To()[i];
        EXPECT_EQ(fields.at("To " + std::to_string(i)), item.Name() + " <" + item.Address() + ">");
    }
}

// Folding needs a blank, and a word of 300 letters has none. The way to keep within 78 characters
// is to cut it into encoded words, because readers drop the white space between those and get the
// word back in one piece.
TEST_F(HeaderBlockTest, AWordTooLongToFoldGoesOutAsEncodedWords)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a 2000-character word", std::string(2000, 'x')},
        {"a long word between others", "Bericht " + std::string(300, 'y') + " Ende"},
        {"a long word with umlauts", std::string(100, 'a') + std::string("äöü") + std::string(100, 'b')},
        {"an unpaired quote before long text", "\"" + std::string(1500, 'z')},
        {"quotes and blanks",
         [] {
             // Each round adds six characters: a quote, ab, a backslash, a quote and a blank. That
             // makes 1800 in all, with quotes and backslashes that a quoted name would have to
             // escape.
             std::string text;
             for (int i = 0; i < 300; ++i)
                 text += "\"ab\\\" ";
             return text;
         }()},
    };
    for (const auto& c : cases) {
        message.SetSubject(c.text);
        // Replaces the name only; the address from the fixture stays and is expected below.
        message.From().SetName(c.text);
        const HeaderFields header = message.GenerateHeaderBlock();
        ExpectLinesWithin78(header);
        const auto fields = DecodedByPython(header);
        // DecodedByPython strips the subject, so the blank that ends the last text has to be
        // trimmed here too.
        EXPECT_EQ(fields.at("Subject"), Trim(c.text)) << c.name;
        // Python's address parser keeps a blank between the encoded words of
        // a display name (RFC 2047 section 6.2 drops it); blanks are compared
        // apart from that.
        EXPECT_EQ(WithoutBlanks(fields.at("From 0")), WithoutBlanks(c.text) + "<hans@example.com>") << c.name;
    }
}
