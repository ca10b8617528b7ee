/*
 * Drives an SmtpClient against a local FakeServer and compares the commands the server recorded,
 * the message data and the errors raised with what is expected. A test scripts the replies in an
 * SmtpResponder, starts a FakeServer with it, and then either calls Send, which hands back the
 * error as a pointer, or goes through Connect, DeliverMessage and CloseConnection itself.
 * Afterwards it reads the server's record and checks it, mostly as one complete transcript, so
 * that an extra, missing or misplaced command fails the test. The parameterized tests build that
 * transcript from a table of cases. The name sent in the greeting is also tested by itself,
 * without a server.
 */
#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetFixtures.h"
#include "net/NetworkError.h"
#include "net/SocketApi.h"
#include "smtp/SmtpReplyError.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <algorithm>
#include <functional>
#include <regex>

namespace sendolin {
namespace {

using test::FakeServer;
using test::SmtpResponder;

using test::Commands;
using test::LoginServer;
using test::PasswordLine;
using test::UserLine;

// The message data of every delivery in a transcript, between "Data" and
// the end-of-data line.
std::vector<std::vector<std::string>> MessageData(const std::vector<std::string>& lines)
{
    // The search for the next "Data" resumes at the end-of-data line, so a message line that
    // happens to read "Data" does not start a new message. {"Data", "a", ".", "Rset", "Data", "b",
    // "."} gives {{"a"}, {"b"}}. Without a closing "." everything to the end of the transcript
    // counts as message data, so this suits transcripts whose Data command was accepted.
    std::vector<std::vector<std::string>> messages;
    for (auto at = lines.begin(); (at = std::find(at, lines.end(), "Data")) != lines.end();) {
        const auto end = std::find(at, lines.end(), ".");
        messages.emplace_back(at + 1, end);
        at = end;
    }
    return messages;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    // Compares whole lines, with case: a line that merely contains the text does not count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// GoogleTest builds a new fixture for each test, so changes to the message or the client do not
// reach the next one. The credentials are set for all tests, but the login type is left to the
// tests that need a login.
class SmtpClientTest : public ::testing::Test {
protected:
    SmtpClientTest()
    {
        // Fixed, so this part of the message does not change from run to run. The size test sends
        // the same message several times and counts on equal sizes.
        message.SetDate({2024, 5, 6, 7, 8, 9});
        // Given with a display name on purpose: the transcripts expect the bare address in "Mail
        // from:".
        message.From().SetText("Absender <absender@example.test>");
        message.To().Add().SetAddress("to@example.test");
        message.SetSubject("Betreff");
        message.SetBody({"Hallo"});
        smtp.SetUserId("user");
        smtp.SetPassword("secret");
    }

    // Leaves the connection open, for tests that deliver more than once or look at the client
    // between steps. They call CloseConnection before reading the transcript, because "Quit"
    // belongs to it. The server must already exist, since it supplies the port.
    void Connect(const FakeServer& server)
    {
        smtp.SetHost("127.0.0.1");
        smtp.SetPort(server.Port());
        smtp.ConnectToHost();
    }

    // Returns the error instead of throwing it, so a null pointer means success and
    // ASSERT_FALSE(Send(server)) reads as "no error". The test can then still examine the
    // transcript of a failed delivery.
    std::exception_ptr Send(const FakeServer& server) { return test::DeliverAndClose(smtp, message, server); }

    // Transcripts are compared with case, so the lower-case "ehlo" and the capitalised "Helo" are
    // part of what is tested.
    std::string Ehlo() { return "ehlo " + test::HelloName(); }
    std::string Helo() { return "Helo " + test::HelloName(); }

    Message message;
    SmtpClient smtp;
};

// One server offer combined with one client setting. The name becomes part of the test's name, so
// it has to be unique within the table and made of letters, digits and underscores.
struct AuthCase {
    const char* name;
    std::string ehloReply;
    LoginType type;
    bool helo;                        // EHLO refused: HELO follows
    bool authenticates;               // the LOGIN exchange runs
    std::vector<std::string> offered; // OfferedAuthSchemes afterwards
};

// GoogleTest finds this overload through the namespace of the type and uses it when it prints the
// parameter; otherwise it would dump the bytes of the struct.
void PrintTo(const AuthCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes WithParamInterface and not TestWithParam, because SmtpClientTest already brings the
// ::testing::Test base and a second one would make the class ambiguous.
class SmtpClientAuthTest : public SmtpClientTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(SmtpClientAuthTest, TranscriptFollowsTheOfferAndTheSetting)
{
    const AuthCase& param = GetParam();
    FakeServer server(LoginServer(param.ehloReply));
    smtp.SetLoginType(param.type);

    ASSERT_FALSE(Send(server));

    // Built in the order the client has to keep: greeting, second greeting if the first was
    // refused, Rset, login, envelope. With LoginOfferedNotWanted both optional steps drop out and
    // "Mail from" follows "Rset" directly.
    std::vector<std::string> expected = {Ehlo()};
    if (param.helo)
        expected.push_back(Helo());
    expected.push_back("Rset");
    if (param.authenticates)
        expected.insert(expected.end(), {"auth LOGIN", UserLine, PasswordLine});
    expected.insert(expected.end(),
                    {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data", ".", "Quit"});
    // Commands() leaves out the message data, which is why "Data" and "." stand side by side in
    // the expected list.
    EXPECT_EQ(Commands(server.Lines()), expected);
    // Read after the connection has been closed, so the list has to outlast the session. It is
    // also filled when the client was not asked to log in.
    EXPECT_EQ(smtp.OfferedAuthSchemes(), param.offered);
}

// In a multi-line reply "250-" announces a further line and "250 " marks the last one. The schemes
// are expected back in the order given here.
const std::string LoginOffer = "250-fake.test\r\n250-AUTH LOGIN CRAM-MD5\r\n250 HELP";

// The first reply line is the salutation, so an AUTH there offers nothing. The keyword must match
// whole: X-AUTH does not count, and AUTH without schemes yields an empty list. AUTH=LOGIN and AUTH
// login name the same scheme, which is listed once. Where LOGIN is not offered,
// LoginType::Password is no error and the message goes out without a login.
INSTANTIATE_TEST_SUITE_P(
    Offers, SmtpClientAuthTest,
    ::testing::Values(
        AuthCase{"LoginOfferedAndWanted", LoginOffer, LoginType::Password, false, true, {"LOGIN", "CRAM-MD5"}},
        AuthCase{"LoginOfferedNotWanted", LoginOffer, LoginType::None, false, false, {"LOGIN", "CRAM-MD5"}},
        AuthCase{"EhloRefused", "500 5.5.1 command unrecognized", LoginType::Password, true, false, {}},
        AuthCase{"AuthOnTheSalutationLineOnly", "250 AUTH LOGIN", LoginType::Password, false, false, {}},
        AuthCase{"NoAuthKeywordOnItsOwn",
                 "250-fake.test\r\n250-X-AUTH LOGIN\r\n250 AUTH",
                 LoginType::Password,
                 false,
                 false,
                 {}},
        AuthCase{"OldAndNewFormNameLoginOnce",
                 "250-fake.test\r\n250-AUTH=LOGIN\r\n250 AUTH login CRAM-MD5",
                 LoginType::Password,
                 false,
                 true,
                 {"LOGIN", "CRAM-MD5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpClientTest, RecipientsOfToCcAndBccGetOneRcptEachInThatOrder)
{
    // The lists are filled in a different order from the one expected below, so the RCPT order
    // must come from the kind of list and not from the order of the calls.
    message.Cc().Add().SetText("Kollegin <cc@example.test>");
    message.Bcc().Add().SetAddress("bcc@example.test");
    message.To().Add().SetAddress("to@example.test"); // listed twice: two RCPT
    // The braces matter: with SmtpResponder() this line would declare a function named server
    // instead of an object.
    FakeServer server(SmtpResponder{});

    ASSERT_FALSE(Send(server));

    const auto lines = server.Lines();
    EXPECT_EQ(Commands(lines), (std::vector<std::string>{Ehlo(), "Rset", "Mail from:<absender@example.test>",
                                                         "RCPT to:<to@example.test>", "RCPT to:<to@example.test>",
                                                         "RCPT to:<cc@example.test>", "RCPT to:<bcc@example.test>",
                                                         "Data", ".", "Quit"}));
    // The header names To and Cc; BCC stays in the envelope.
    const auto data = MessageData(lines).at(0);
    EXPECT_TRUE(Holds(data, "To: to@example.test, to@example.test"));
    // The name was set without quotes; the header is expected to add them.
    EXPECT_TRUE(Holds(data, "Cc: \"Kollegin\" <cc@example.test>"));
    // Goes through the whole message data, header and body, so the address may not turn up under
    // some other header either.
    for (const std::string& line : data)
        EXPECT_EQ(line.find("bcc@"), std::string::npos) << line;
}

TEST_F(SmtpClientTest, MessageFollowsDataAndTheDotLineEndsIt)
{
    message.ExtraHeaders().WriteValue("X-Mailer", "Sendolin-Test 1.0");
    FakeServer server(SmtpResponder{});

    Connect(server);
    // The same message twice over one connection: if a delivery left anything behind in the
    // message, the second copy or the header count below would show it.
    smtp.DeliverMessage(message);
    smtp.DeliverMessage(message);
    smtp.CloseConnection();

    // The message's own header lines go out; delivering adds none to it.
    const auto connection = server.Connections().at(0);
    const auto messages = MessageData(connection.lines);
    // An ASSERT, because the following lines index into the vector.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Holds(messages[0], "X-Mailer: Sendolin-Test 1.0"));
    EXPECT_TRUE(Holds(messages[1], "X-Mailer: Sendolin-Test 1.0"));
    EXPECT_EQ(message.ExtraHeaders().Count(), 1);
    // Checks the raw bytes, since the split lines no longer show their endings. The body line, the
    // end-of-data line and "Quit" must follow each other without a stray blank line.
    EXPECT_TRUE(connection.received.ends_with("\r\nHallo\r\n.\r\nQuit\r\n")) << connection.received;
}

TEST_F(SmtpClientTest, RefusedRsetDoesNotStopTheDelivery)
{
    SmtpResponder responder;
    // The keys are upper case although the client writes "Rset" or "Mail from".
    responder.replies["RSET"] = "502 5.5.1 not implemented";
    FakeServer server(responder);

    ASSERT_FALSE(Send(server));

    // The same transcript as for an accepted Rset: a 502 here is passed over, whereas a refused
    // MAIL, RCPT or DATA ends the delivery.
    EXPECT_EQ(Commands(server.Lines()), (std::vector<std::string>{Ehlo(), "Rset", "Mail from:<absender@example.test>",
                                                                  "RCPT to:<to@example.test>", "Data", ".", "Quit"}));
}

// The verb is the key into the responder's replies, with "." standing for the end-of-data line.
// The reply is both what the server sends and the text the error must carry, and the code repeats
// its first three digits. The commands run through to the closing "Quit".
struct RefusalCase {
    const char* name;
    const char* verb;
    const char* reply;
    int code;
    std::function<void(Message&)> prepare;
    std::vector<std::string> commandsAfterEhlo;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientRefusalTest : public SmtpClientTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SmtpClientRefusalTest, RefusalEndsTheDeliveryWithTheReplyLine)
{
    const RefusalCase& param = GetParam();
    SmtpResponder responder;
    responder.replies[param.verb] = param.reply;
    FakeServer server(responder);
    // A nullptr in the table makes an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (param.prepare)
        param.prepare(message);

    const std::exception_ptr error = Send(server);

    // Has to stop the test when there is no error, because rethrowing a null exception_ptr is
    // undefined.
    ASSERT_TRUE(error);
    // An exception of another type is not caught here; it leaves the test body and GoogleTest
    // reports it as a failure.
    try {
        std::rethrow_exception(error);
    } catch (const SmtpReplyError& refusal) {
        EXPECT_EQ(refusal.Message(), param.reply);
        EXPECT_EQ(refusal.ReplyCode(), param.code);
    }
    std::vector<std::string> expected = {Ehlo()};
    expected.insert(expected.end(), param.commandsAfterEhlo.begin(), param.commandsAfterEhlo.end());
    EXPECT_EQ(Commands(server.Lines()), expected);
}

// After a refusal the next command is "Quit", with no further step of the delivery and no second
// "Rset". With an empty recipient list the client does not object by itself: it goes from "Mail
// from" straight to "Data", and the server's 554 becomes the error. In MessageRefused the error
// arises only after the complete message has been sent.
INSTANTIATE_TEST_SUITE_P(Refusals, SmtpClientRefusalTest,
                         ::testing::Values(RefusalCase{"RecipientRefused",
                                                       "RCPT",
                                                       "550 5.1.1 no such user",
                                                       550,
                                                       nullptr,
                                                       {"Rset", "Mail from:<absender@example.test>",
                                                        "RCPT to:<to@example.test>", "Quit"}},
                                           RefusalCase{"NoRecipientsAndDataRefused",
                                                       "DATA",
                                                       "554 5.5.1 No valid recipients",
                                                       554,
                                                       [](Message& message) { message.To().Clear(); },
                                                       {"Rset", "Mail from:<absender@example.test>", "Data", "Quit"}},
                                           RefusalCase{"SenderRefused",
                                                       "MAIL",
                                                       "550 5.7.1 sender rejected",
                                                       550,
                                                       nullptr,
                                                       {"Rset", "Mail from:<absender@example.test>", "Quit"}},
                                           RefusalCase{"MessageRefused",
                                                       ".",
                                                       "554 5.6.0 message rejected",
                                                       554,
                                                       nullptr,
                                                       {"Rset", "Mail from:<absender@example.test>",
                                                        "RCPT to:<to@example.test>", "Data", ".", "Quit"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// 251 ("user not local; will forward") accepts the recipient as 250 does.
TEST_F(SmtpClientTest, ARecipientAcceptedForForwardingGetsTheMessage)
{
    // A second recipient, so that the transcript shows the client going on to the next RCPT after
    // a 251 and then to Data.
    message.Cc().Add().SetAddress("cc@example.test");
    SmtpResponder responder;
    responder.replies["RCPT"] = "251 2.1.5 User not local; will forward";
    FakeServer server(responder);

    ASSERT_FALSE(Send(server));

    EXPECT_EQ(Commands(server.Lines()), (std::vector<std::string>{Ehlo(), "Rset", "Mail from:<absender@example.test>",
                                                                  "RCPT to:<to@example.test>",
                                                                  "RCPT to:<cc@example.test>", "Data", ".", "Quit"}));
}

// The message as the server stores it: the message data with the
// dot-stuffing undone, every line with its CR LF.
int64_t StoredSize(const std::vector<std::string>& data)
{
    // Dot-stuffing puts one extra dot before a line that begins with a dot, so one is taken off
    // per such line: "Hallo" counts 5 + 2 = 7, "..x" counts 3 + 2 - 1 = 4, and an empty line
    // counts 2. The end-of-data line must not be among the lines.
    int64_t size = 0;
    for (const std::string& line : data)
        size += static_cast<int64_t>(line.size()) + 2 - (line.starts_with(".") ? 1 : 0);
    return size;
}

// What the EHLO reply announces decides the MAIL parameters and how the body
// is coded: SIZE (RFC 1870) with the message's exact size, BODY=8BITMIME
// (RFC 6152) only for a message that holds 8-bit text, which it does only
// for a server that announced 8BITMIME.
struct ExtensionCase {
    // The mail parameters are appended directly after the closing ">", so a non-empty value begins
    // with a blank.
    const char* name;
    std::string ehloReply;
    std::vector<std::string> body;
    const char* mailParameters;   // "{size}" stands for the stored size
    const char* transferEncoding; // of the body; "" for none
};

void PrintTo(const ExtensionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientExtensionTest : public SmtpClientTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(SmtpClientExtensionTest, MailParametersAndBodyCodingFollowTheAnnouncement)
{
    const ExtensionCase& param = GetParam();
    SmtpResponder responder;
    responder.replies["EHLO"] = param.ehloReply;
    FakeServer server(responder);
    message.SetBody(param.body);
    message.SetContentType("text/plain");

    ASSERT_FALSE(Send(server));

    const auto lines = server.Lines();
    const auto data = MessageData(lines).at(0);
    std::string parameters = param.mailParameters;
    // The size can be filled in only after the delivery, because it depends on the header and on
    // the coding the client chose. The 6 is the length of "{size}".
    if (const size_t at = parameters.find("{size}"); at != std::string::npos)
        parameters.replace(at, 6, std::to_string(StoredSize(data)));
    // A whole-line match, so a parameter that was not announced fails the test just as a missing
    // one does.
    EXPECT_TRUE(Holds(lines, "Mail from:<absender@example.test>" + parameters)) << ::testing::PrintToString(lines);
    const std::string encoding = *param.transferEncoding == '\0'
                                     ? std::string()
                                     : std::string("Content-Transfer-Encoding: ") + param.transferEncoding;
    // Looks for the header under any value: where no coding is expected, the header must be absent
    // altogether and not merely different.
    const bool labelled = std::any_of(data.begin(), data.end(), [](const std::string& line) {
        return line.starts_with("Content-Transfer-Encoding:");
    });
    EXPECT_EQ(labelled, !encoding.empty());
    if (!encoding.empty()) {
        EXPECT_TRUE(Holds(data, encoding)) << ::testing::PrintToString(data);
    }
}

const std::vector<std::string> kAsciiBody = {"Hallo"};
// "Grüße" in UTF-8. The literal is split because a hex escape takes in every hex digit that
// follows, so "\x9Fe" would be read as a single escape.
const std::vector<std::string> kUmlautBody = {"Gr\xC3\xBC\xC3\x9F"
                                              "e"};

// Keywords count in any case, but not on the salutation line. SIZE without a number and SIZE 0
// both mean that no limit is stated, so the message still goes out with its size. 8BITMIME alone
// changes nothing for ASCII text; umlauts go out as 8bit if it was announced and as
// quoted-printable if not. When both parameters apply, BODY comes before SIZE.
INSTANTIATE_TEST_SUITE_P(
    Announcements, SmtpClientExtensionTest,
    ::testing::Values(
        ExtensionCase{"NothingAnnounced", "250 fake.test", kAsciiBody, "", ""},
        ExtensionCase{"SizeWithALimit", "250-fake.test\r\n250 SIZE 10485760", kAsciiBody, " SIZE={size}", ""},
        ExtensionCase{"SizeWithoutALimit", "250-fake.test\r\n250 SIZE", kAsciiBody, " SIZE={size}", ""},
        ExtensionCase{"EightBitMimeWithAsciiText", "250-fake.test\r\n250 8BITMIME", kAsciiBody, "", ""},
        ExtensionCase{"EightBitMimeWithUmlauts", "250-fake.test\r\n250 8BITMIME", kUmlautBody, " BODY=8BITMIME",
                      "8bit"},
        ExtensionCase{"UmlautsWithoutEightBitMime", "250-fake.test\r\n250 SIZE 0", kUmlautBody, " SIZE={size}",
                      "quoted-printable"},
        ExtensionCase{"Both", "250-fake.test\r\n250-8bitmime\r\n250 size 10485760", kUmlautBody,
                      " BODY=8BITMIME SIZE={size}", "8bit"},
        ExtensionCase{"OnTheSalutationLineOnly", "250 fake.test SIZE 8BITMIME", kUmlautBody, "", "quoted-printable"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message larger than the announced SIZE is refused before anything of
// the delivery is sent; one of exactly that size goes out.
TEST_F(SmtpClientTest, AMessageOverTheAnnouncedSizeIsRefusedBeforeMail)
{
    test::TempDir files;
    // 1 << 20 is 1,048,576, so the message size has at least seven digits and the numbers in the
    // error text need more than one group separator.
    message.Parts().AddAttachment(files.Write("gross.bin", std::string(1 << 20, 'x')));
    // The first delivery goes to a server that states no limit and serves to measure the message.
    // The limits below are derived from that result, which works because the message has the same
    // size each time it is sent.
    int64_t size = 0;
    {
        SmtpResponder roomy;
        roomy.replies["EHLO"] = "250-fake.test\r\n250 SIZE";
        FakeServer server(roomy);
        ASSERT_FALSE(Send(server));
        size = StoredSize(MessageData(server.Lines()).at(0));
    }
    ASSERT_GT(size, 1 << 20);

    // Both sides of the boundary: a limit equal to the size lets the message through, one byte
    // less refuses it.
    for (const int64_t limit : {size, size - 1}) {
        SCOPED_TRACE(limit);
        SmtpResponder responder;
        responder.replies["EHLO"] = "250-fake.test\r\n250 SIZE " + std::to_string(limit);
        FakeServer server(responder);

        const std::exception_ptr error = Send(server);

        if (limit == size) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(Holds(server.Lines(), "Mail from:<absender@example.test> SIZE=" + std::to_string(size)));
            continue;
        }
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const Error& refusal) {
            // The client raises this error itself by comparing the size with the announcement. No
            // server reply is involved, hence Error and not SmtpReplyError.
            std::smatch sizes;
            // Kept in a named string because std::smatch stores iterators into the text it
            // matched.
            const std::string text = refusal.Message();
            ASSERT_TRUE(std::regex_match(text, sizes,
                                         std::regex("Die Nachricht ist ([0-9.]+) Bytes gro\xC3\x9F; der Server "
                                                    "nimmt h\xC3\xB6"
                                                    "chstens ([0-9.]+) Bytes an\\.")))
                << text;
            // One to three digits, then groups of a dot and three digits: "1.048.576" matches,
            // "1048576" does not.
            const std::regex grouped("[0-9]{1,3}(\\.[0-9]{3})*");
            EXPECT_TRUE(std::regex_match(sizes[1].str(), grouped)) << text;
            EXPECT_TRUE(std::regex_match(sizes[2].str(), grouped)) << text;
            // Takes the text by value because it removes the dots in place: "1.048.576" becomes
            // 1048576.
            const auto number = [](std::string digits) {
                std::erase(digits, '.');
                return std::stoll(digits);
            };
            EXPECT_EQ(number(sizes[1].str()), size);
            EXPECT_EQ(number(sizes[2].str()), limit);
        }
        // Uses the unfiltered lines. Not even "Rset" may appear, so the size has to be checked
        // before the first command of the delivery.
        EXPECT_EQ(server.Lines(), (std::vector<std::string>{Ehlo(), "Quit"})) << "nothing of the delivery";
    }
}

TEST_F(SmtpClientTest, RefusedGreetingSendsQuitClosesAndReportsTheGreeting)
{
    SmtpResponder responder;
    responder.greeting = "554 5.3.2 no service here";
    FakeServer server(responder);
    // ConnectToHost has to clean up by itself when the greeting is refused: the test never calls
    // CloseConnection, yet expects a closed socket and a "Quit". No "ehlo" may come before it.
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(server.Port());

    try {
        smtp.ConnectToHost();
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Message(), "554 5.3.2 no service here");
        EXPECT_EQ(error.ReplyCode(), 554);
    }
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"Quit"});
}

TEST_F(SmtpClientTest, RefusedConnectionReportsTheSocketError)
{
    test::RefusingPort refusing;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(refusing.Port());

    // Without a connection there is no reply line to report, so the error is a NetworkError with a
    // code and not an SmtpReplyError.
    try {
        smtp.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::ConnectionRefused);
    }
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
}

TEST_F(SmtpClientTest, OneConnectionAuthenticatesOnceAndANewOneAgain)
{
    smtp.SetLoginType(LoginType::Password);
    FakeServer server(LoginServer());

    // The login belongs to the first delivery and not to the connecting: in the transcript it
    // stands between "Rset" and "Mail from".
    Connect(server);
    smtp.DeliverMessage(message);
    EXPECT_TRUE(smtp.SessionAuthenticated());
    smtp.DeliverMessage(message);
    smtp.CloseConnection();
    // Closing has to reset the flag; if it stayed set, the next connection would skip the login
    // its server expects.
    EXPECT_FALSE(smtp.SessionAuthenticated());
    ASSERT_FALSE(Send(server));

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 2u);
    const std::vector<std::string> delivery = {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data",
                                               "."};
    std::vector<std::string> expected = {Ehlo(), "Rset", "auth LOGIN", UserLine, PasswordLine};
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    // The second delivery on the connection starts with its own "Rset" and goes on to "Mail from"
    // without another login.
    expected.push_back("Rset");
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    expected.push_back("Quit");
    EXPECT_EQ(Commands(connections[0].lines), expected);
    // For the second connection it is enough that the login appears again; the full order was
    // checked on the first.
    const auto second = Commands(connections[1].lines);
    EXPECT_NE(std::find(second.begin(), second.end(), "auth LOGIN"), second.end());
}

TEST_F(SmtpClientTest, RefusedLoginEndsTheDeliveryAndLeavesTheSessionUnauthenticated)
{
    smtp.SetLoginType(LoginType::Password);
    SmtpResponder responder = LoginServer();
    // Refuses the last step of the login: the transcript below gets as far as PasswordLine, and no
    // "Mail from" follows.
    responder.replies["C2VJCMV0"] = "535 5.7.8 Authentication credentials invalid";
    FakeServer server(responder);

    Connect(server);
    try {
        smtp.DeliverMessage(message);
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Message(), "535 5.7.8 Authentication credentials invalid");
    }
    EXPECT_FALSE(smtp.SessionAuthenticated());
    smtp.CloseConnection();

    EXPECT_EQ(Commands(server.Lines()),
              (std::vector<std::string>{Ehlo(), "Rset", "auth LOGIN", UserLine, PasswordLine, "Quit"}));
}

// The field is the header name as the error text shows it, while the name has to be usable in a
// test name and so does without hyphens. The function puts the bad address into the one field
// under test.
struct InjectionCase {
    const char* name;
    const char* field;
    std::function<void(Message&, const std::string&)> put;
};

void PrintTo(const InjectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientAddressTest : public SmtpClientTest, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(SmtpClientAddressTest, ControlBytesInAnAddressStopTheDeliveryBeforeAnythingIsSent)
{
    const InjectionCase& param = GetParam();
    // Covers CR LF, a lone LF, a NUL and a tab. A line break would end the command or header line
    // early and turn the rest into a line of its own. The NUL case needs its length, 5 + 1 + 9 =
    // 15, because a string built from a plain literal would stop at the NUL.
    for (const std::string& bad :
         {std::string("x@example.test\r\nRCPT TO:<evil@example.test>"), std::string("x@example.test\nX-Evil: 1"),
          std::string("x@exa\0mple.test", 15), std::string("x@example.test\t")}) {
        SCOPED_TRACE(bad);
        // A new message for each address, because some fields are lists and would collect the bad
        // addresses of earlier rounds. From and To start out valid, so the error can only come
        // from the field under test.
        Message mail;
        mail.From().SetAddress("absender@example.test");
        mail.To().Add().SetAddress("to@example.test");
        param.put(mail, bad);
        FakeServer server(SmtpResponder{});
        Connect(server);

        try {
            smtp.DeliverMessage(mail);
            FAIL() << "no error";
        } catch (const Error& error) {
            // The prefix stops at "x@exa" because that is the longest beginning the four bad
            // addresses have in common; one of them continues with the NUL.
            EXPECT_TRUE(
                error.Message().starts_with(std::string("Ungültige E-Mail-Adresse in ") + param.field + ": x@exa"))
                << error.Message();
            // The error text quotes the address but must remain a single line, so the line breaks
            // may not be copied into it.
            EXPECT_EQ(error.Message().find_first_of("\r\n"), std::string::npos);
        }
        smtp.CloseConnection();
        // No "Rset" either: all address fields are checked before the delivery sends its first
        // command, including those that appear just in the header.
        EXPECT_EQ(server.Lines(), (std::vector<std::string>{Ehlo(), "Quit"}));
    }
}

// The function either replaces a single address, as for From, or adds one to a list, as for To,
// where the valid recipient stays in front of the bad one.
INSTANTIATE_TEST_SUITE_P(
    Fields, SmtpClientAddressTest,
    ::testing::Values(
        InjectionCase{"From", "From", [](Message& m, const std::string& a) { m.From().SetAddress(a); }},
        InjectionCase{"To", "To", [](Message& m, const std::string& a) { m.To().Add().SetAddress(a); }},
        InjectionCase{"Cc", "Cc", [](Message& m, const std::string& a) { m.Cc().Add().SetAddress(a); }},
        InjectionCase{"Bcc", "Bcc", [](Message& m, const std::string& a) { m.Bcc().Add().SetAddress(a); }},
        InjectionCase{"ReplyTo", "Reply-To", [](Message& m, const std::string& a) { m.ReplyTo().Add().SetAddress(a); }},
        InjectionCase{"Sender", "Sender", [](Message& m, const std::string& a) { m.Sender().SetAddress(a); }},
        InjectionCase{"ReadReceipt", "Disposition-Notification-To",
                      [](Message& m, const std::string& a) { m.ReceiptRecipient().SetAddress(a); }}),
    [](const auto& info) { return std::string(info.param.name); });

// RFC 5321, section 4.1.4: servers that demand a fully qualified name
// refuse a bare host name; an address literal is always acceptable.
TEST(SmtpClientHelloNameTest, AFullyQualifiedNameOrTheLocalAddressAsALiteral)
{
    // A dot counts as a sign of a full name only inside it, so "vm." and ".vm" fall back to the
    // address just like "vm". An IPv6 address gets the prefix "IPv6:", which turns "::1" into
    // "[IPv6:::1]", while an IPv4 address mapped into IPv6 is written as plain IPv4.
    const struct {
        const char* host;
        const char* localIp;
        const char* hello;
    } cases[] = {
        {"mail.example.test", "192.0.2.1", "mail.example.test"},
        {"vm", "192.0.2.1", "[192.0.2.1]"},
        {"vm", "2001:db8::1", "[IPv6:2001:db8::1]"},
        {"vm", "::ffff:192.0.2.7", "[192.0.2.7]"},
        {"vm.", "::1", "[IPv6:::1]"},
        {".vm", "127.0.0.1", "[127.0.0.1]"},
        {"localhost", "127.0.0.1", "[127.0.0.1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmtpClient::HelloName(c.host, c.localIp), c.hello) << c.host << " " << c.localIp;
}

} // namespace
} // namespace sendolin
