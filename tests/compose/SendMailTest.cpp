// Sending a draft to the fake SMTP server: what the draft becomes on the
// wire, the log line, and the session closed in every case.
#include "FakeDialogs.h"

#include "compose/MessageDraft.h"
#include "compose/SendMail.h"
#include "compose/Settings.h"
#include "mail/Message.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "smtp/SaslOAuth.h"
#include "smtp/SmtpClient.h"
#include "support/FakeServer.h"
#include "support/LoopbackPorts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace sendolin::test {

namespace {

// A program folder with its Mail.ini and send log, the settings read from
// it, and a draft to du@example.com.
struct Sending {
    explicit Sending(int port, const std::string& extraSmtp = "")
    {
        settings.iniFileName =
            folder.Write("Mail.ini",
                         "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(port) + "\n" + extraSmtp);
        settings.ReadSmtp(platform::IniContent::Read(settings.iniFileName));
        settings.personalEmail = "ich@example.com";
        settings.logFileName = folder.Write("Email.log", "");
        message.SetContentType("text/plain");
        draft.to = "du@example.com";
        draft.subject = "Betreff";
    }
    void Send(const SendEvents& events = {})
    {
        outcome = SendOutcome::Failed; // unless SendMail returns
        RunGuarded(dialogs, [&] { outcome = SendMail(draft, settings, message, smtp, events, accessToken); });
    }
    // The log with each of the system's line ends as "\n" (the line end
    // itself is checked where the log line is).
    std::string Log() const
    {
        std::string log = TempDir::Read(folder.File("Email.log"));
        const std::string_view lineEnd = platform::kLineEnd;
        for (size_t at = log.find(lineEnd); at != std::string::npos; at = log.find(lineEnd, at + 1))
            log.replace(at, lineEnd.size(), "\n");
        return log;
    }
    std::string RawLog() const { return TempDir::Read(folder.File("Email.log")); }

    TempDir folder;
    Settings settings;
    MessageDraft draft;
    Message message;
    SmtpClient smtp;
    AccessTokenSource accessToken;
    FakeDialogs dialogs;
    SendOutcome outcome = SendOutcome::None;
};

// The dialogs' messages, one a line, for a failure's description.
std::string Joined(const std::vector<std::string>& messages)
{
    std::string joined;
    for (const std::string& message : messages)
        joined += message + "\n";
    return joined;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The message data: the lines between "Data" and the final ".".
std::vector<std::string> DataLines(const std::vector<std::string>& lines)
{
    const auto data = std::find(lines.begin(), lines.end(), "Data");
    const auto end = std::find(data, lines.end(), ".");
    return data == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(data + 1, end);
}

std::vector<std::string> BodyLines(const std::vector<std::string>& lines)
{
    const std::vector<std::string> data = DataLines(lines);
    const auto blank = std::find(data.begin(), data.end(), "");
    return blank == data.end() ? std::vector<std::string>{} : std::vector<std::string>(blank + 1, data.end());
}

// A whole session, optionally with the LOGIN exchange; with refuse set the
// recipient is refused and the client closes.
std::vector<std::string> SessionScript(bool login, bool refuse = false)
{
    std::vector<std::string> script{"S: 220 fake", "C:", "S: 250-fake\r\n250-AUTH LOGIN\r\n250 OK", "C:", "S: 250 ok"};
    if (login)
        script.insert(script.end(), {"C:", "S: 334 VXNlcm5hbWU6", "C:", "S: 334 UGFzc3dvcmQ6", "C:", "S: 235 ok"});
    script.insert(script.end(), {"C:", "S: 250 ok", "C:"});
    if (refuse)
        script.push_back("S: 550 Mailbox unbekannt");
    else
        script.insert(script.end(), {"S: 250 ok", "C:", "S: 354 go", "D:", "S: 250 ok"});
    return script;
}

} // namespace

TEST(SendMailTest, NoRecipientAnywhereSendsAndLogsNothing)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port());
    s.draft.to = " \t ";
    s.draft.cc = " ";
    s.Send();
    EXPECT_EQ(s.outcome, SendOutcome::NoRecipients);
    EXPECT_EQ(s.Log(), std::string());
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(server.Lines().empty());
}

TEST(SendMailTest, TheLogLineHoldsDateRecipientsAsTypedSubjectAndOutcome)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port());
    s.draft.to = " du@example.com ";
    s.Send();
    EXPECT_TRUE(s.dialogs.errors.empty()) << Joined(s.dialogs.errors);
    EXPECT_TRUE(
        std::regex_match(s.Log(), std::regex("[^\t]+ \\d\\d:\\d\\d:\\d\\d\t du@example.com \tBetreff\tversendet\n")))
        << s.Log();
    EXPECT_EQ(s.outcome, SendOutcome::Delivered);
}

TEST(SendMailTest, TheLogLineIsUtf8AndOneRecordOfFourFields)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port());
    s.draft.subject = "Rechnung „5“\t– 100 €\r\nОтчёт 日本 🎉\x1B[2J";
    s.Send();
    const std::string log = s.Log();
    EXPECT_TRUE(log.ends_with("\tRechnung „5“\\x09– 100 €\\x0D\\x0AОтчёт 日本 🎉\\x1B[2J\tversendet\n")) << log.c_str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3L);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1L);
    EXPECT_TRUE(s.RawLog().ends_with("\tversendet" + std::string(platform::kLineEnd)));
}

// Control characters in the recipients and in the failure's text are
// escaped as in the subject; the program's own line breaks in a failure
// become blanks.
TEST(SendMailTest, AFailedAttemptsLogLineIsOneRecordToo)
{
    FakeServer server({"S: 220 fake.test", "C:", "S: 250 fake.test", "C:", "S: 250 Reset",
                       "C:", "S: 550 Absender \x1B]0;PWNED\x07 unbekannt", "C:", "S: 221 bye"});
    Sending s(server.Port());
    s.Send();
    EXPECT_EQ(s.outcome, SendOutcome::Failed);
    std::string log = s.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3L) << log.c_str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1L) << log.c_str();
    EXPECT_EQ(log.find('\x1B'), std::string::npos) << log.c_str();
    EXPECT_NE(log.find("\tfehlgeschlagen: 550 Absender \\x1B]0;PWNED\\x07 unbekannt\n"), std::string::npos)
        << log.c_str();

    // Refused before it connects. The port stays bound, so that no test
    // running beside this one can take it.
    const RefusingPort closed;
    Sending refused(closed.Port());
    refused.draft.to = "du@example.com\t\x1B[2J";
    refused.Send();
    log = refused.Log();
    EXPECT_NE(log.find("\tdu@example.com\\x09\\x1B[2J\tBetreff\tfehlgeschlagen: "), std::string::npos) << log.c_str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3L) << log.c_str();
    EXPECT_EQ(log.find('\x1B'), std::string::npos) << log.c_str();

    Sending unanswered(closed.Port());
    unanswered.Send();
    log = unanswered.Log();
    EXPECT_TRUE(log.ends_with("\tfehlgeschlagen: Socket-Fehler # 10061 Verbindung abgelehnt.\n")) << log.c_str();
}

TEST(SendMailTest, TheBodyIsCutIntoLinesAtEveryKindOfLineBreak)
{
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"mixed", "eins\r\nzwei\ndrei\rvier"},
        {"CR LF", "eins\r\nzwei\r\ndrei\r\nvier\r\n"},
        {"LF", "eins\nzwei\ndrei\nvier\n"},
        {"CR", "eins\rzwei\rdrei\rvier"},
    };
    for (const auto& c : cases) {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.body = c.body;
        s.Send();
        EXPECT_EQ(BodyLines(server.Lines()), (std::vector<std::string>{"eins", "zwei", "drei", "vier"})) << c.name;
    }
}

TEST(SendMailTest, FromCarriesTheDisplayNameOnlyWhenThereIsOne)
{
    const struct {
        const char* name;
        const char* displayName;
        bool receipt;
        std::vector<std::string> expected;
    } cases[] = {
        {"address alone", "", false, {"From: ich@example.com"}},
        {"with name", "Ich Selbst", false, {"From: \"Ich Selbst\" <ich@example.com>"}},
        {"read receipt",
         "Ich Selbst",
         true,
         {"From: \"Ich Selbst\" <ich@example.com>", "Disposition-Notification-To: \"Ich Selbst\" <ich@example.com>"}},
        {"name with angle brackets and a comma",
         "Doe <Sales>, Vertrieb",
         true,
         {"From: \"Doe <Sales>, Vertrieb\" <ich@example.com>",
          "Disposition-Notification-To: \"Doe <Sales>, Vertrieb\" <ich@example.com>"}},
        {"name with a line break",
         "Max\r\nBcc: evil@attacker.example",
         false,
         {"From: \"Max  Bcc: evil@attacker.example\" <ich@example.com>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.displayName = c.displayName;
        s.draft.readReceipt = c.receipt;
        s.Send();
        const std::vector<std::string> data = DataLines(server.Lines());
        for (const std::string& line : c.expected)
            EXPECT_TRUE(Has(data, line)) << line;
        const bool hasReceipt = std::any_of(data.begin(), data.end(), [](const std::string& line) {
            return line.rfind("Disposition-Notification-To:", 0) == 0;
        });
        EXPECT_EQ(hasReceipt, c.receipt);
    }
}

TEST(SendMailTest, ARefusedRecipientIsShownLoggedAndTheNextSendWorks)
{
    FakeServer server(SessionScript(false, true));
    server.AddConnectionScript(SessionScript(false));
    Sending s(server.Port());
    s.Send();
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{"550 Mailbox unbekannt"});
    EXPECT_EQ(s.outcome, SendOutcome::Failed);
    s.Send();
    EXPECT_EQ(s.outcome, SendOutcome::Delivered);
    EXPECT_EQ(s.dialogs.errors.size(), 1u);
    // A script tells the failed attempt from the delivered one by the
    // last field.
    const std::string log = s.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    const size_t firstEnd = log.find('\n');
    EXPECT_TRUE(log.substr(0, firstEnd).ends_with("\tBetreff\tfehlgeschlagen: 550 Mailbox unbekannt")) << log.c_str();
    EXPECT_TRUE(log.substr(firstEnd + 1).ends_with("\tBetreff\tversendet\n")) << log.c_str();
    const auto connections = server.Connections();
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections.front().lines.back(), std::string("Quit"));
}

// The copy's temporary file goes with the failed send; nothing is kept.
TEST(SendMailTest, AFailedSendLeavesNothingInTheSentFolder)
{
    FakeServer server(SessionScript(false, true));
    Sending s(server.Port());
    s.settings.sentObjects = s.folder.File("Gesendet");
    s.Send();
    EXPECT_EQ(s.outcome, SendOutcome::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(s.settings.sentObjects));
    EXPECT_TRUE(std::filesystem::is_empty(s.settings.sentObjects));
}

// An entry that is no address stops the send before the connection,
// after the attempt is logged; the message names the entry.
TEST(SendMailTest, AnEntryThatIsNoAddressStopsTheSendBeforeConnecting)
{
    const struct {
        void (*spoil)(MessageDraft&);
        const char* shown;
    } cases[] = {
        {[](MessageDraft& d) { d.to = "du@example.com, r@example.com> NOTIFY=NEVER"; }, "r@example.com> NOTIFY=NEVER"},
        {[](MessageDraft& d) { d.cc = "Hans Muster"; }, "Hans Muster"},
        {[](MessageDraft& d) { d.replyTo = "a@x.de\r\nBcc: b@x.de"; }, "a@x.de\\x0D\\x0ABcc: b@x.de"},
    };
    for (const auto& c : cases) {
        FakeServer server(SessionScript(false));
        Sending s(server.Port());
        c.spoil(s.draft);
        s.Send();
        EXPECT_EQ(s.outcome, SendOutcome::Failed);
        const std::string message = std::string("Die Adresse „") + c.shown + "“ ist ungültig.";
        EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{message});
        EXPECT_TRUE(server.Connections().empty());
        EXPECT_TRUE(!s.Log().empty());
    }
}

// The phases in order, and the bytes of the message: the counts only
// grow, never pass what the server received after DATA up to the
// end-of-data line (the server's acknowledgements count), and the last
// report fills the bar.
// Finishing says that the server may store the message; a send that
// fails before the end-of-data line never reaches it.
TEST(SendMailTest, ASendRefusedBeforeTheEndOfDataNeverReachesFinishing)
{
    FakeServer server(SessionScript(false, true));
    Sending s(server.Port());
    std::vector<SendPhase> phases;
    SendEvents events;
    events.progress.OnPhase = [&phases](SendPhase phase) { phases.push_back(phase); };
    s.Send(events);
    EXPECT_EQ(s.outcome, SendOutcome::Failed);
    EXPECT_EQ(phases, (std::vector<SendPhase>{SendPhase::Connecting, SendPhase::LoggingIn}));
}

TEST(SendMailTest, TheProgressFollowsTheDialogueAndCountsTheMessage)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port());
    s.message.Parts().AddAttachment(s.folder.Write("Tabelle.csv", std::string(100000, ';')));
    std::vector<SendPhase> phases;
    std::vector<std::pair<int64_t, int64_t>> reports;
    SendEvents events;
    events.progress.OnPhase = [&phases](SendPhase phase) { phases.push_back(phase); };
    events.progress.OnBytes = [&reports](int64_t sent, int64_t total) { reports.emplace_back(sent, total); };
    s.Send(events);
    EXPECT_TRUE(s.dialogs.errors.empty()) << Joined(s.dialogs.errors);
    EXPECT_EQ(phases, (std::vector<SendPhase>{SendPhase::Connecting, SendPhase::LoggingIn, SendPhase::Sending,
                                              SendPhase::Finishing}));
    ASSERT_GT(reports.size(), 2u);
    const std::string received = server.Connections().front().received;
    const size_t data = received.find("\r\n", received.find("\r\nData\r\n") + 2) + 2;
    const size_t end = received.find("\r\n.\r\n", data) + 5;
    const auto wire = static_cast<int64_t>(end - data);
    EXPECT_EQ(reports.back().first, reports.back().second);
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].first >= reports[i - 1].first);
        EXPECT_TRUE(reports[i].first <= std::min(reports[i].second, wire));
    }
    // The guess before the end is near the truth.
    const int64_t guessed = reports.front().second;
    EXPECT_TRUE(guessed > wire * 95 / 100 && guessed < wire * 105 / 100) << guessed << " for " << wire;
}

TEST(SendMailTest, CopiesAloneAreRecipientsAndNameTheSendInLogAndStatus)
{
    const struct {
        const char* name;
        std::string cc;
        std::string bcc;
        std::string shown;
    } cases[] = {
        {"CC", "kopie@example.com", "", "kopie@example.com"},
        {"BCC", "", "blind@example.com", "blind@example.com"},
        {"CC before BCC", "kopie@example.com", "blind@example.com", "kopie@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.to.clear();
        s.draft.cc = c.cc;
        s.draft.bcc = c.bcc;
        std::vector<std::string> statuses;
        SendEvents events;
        events.onStatus = [&statuses](const std::string& text) { statuses.push_back(text); };
        s.Send(events);
        EXPECT_EQ(s.outcome, SendOutcome::Delivered);
        EXPECT_TRUE(s.Log().find("\t" + c.shown + "\tBetreff\tversendet\n") != std::string::npos) << s.Log();
        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_TRUE(statuses.back().ends_with(": Mail ist an " + c.shown + " versendet worden.")) << statuses.back();
        const std::vector<std::string> lines = server.Lines();
        for (const std::string& address : {c.cc, c.bcc})
            EXPECT_EQ(Has(lines, "RCPT to:<" + address + ">"), !address.empty()) << address;
    }
}

TEST(SendMailTest, TheAuthenticationTypeChoosesTheLoginExchange)
{
    FakeServer server(SessionScript(true));
    server.AddConnectionScript(SessionScript(false));
    server.AddConnectionScript(SessionScript(false));
    server.AddConnectionScript({"S: 220 fake", "C:", "S: 250-fake\r\n250-AUTH XOAUTH2 LOGIN\r\n250 OK",
                                "C:", "S: 250 ok", "C:", "S: 235 ok", "C:", "S: 250 ok", "C:", "S: 250 ok",
                                "C:", "S: 354 go", "D:", "S: 250 ok"});
    Sending s(server.Port(), "ServerUser=ich\nSMTPAuthenticationType=1\n");
    s.Send();
    // A number that names no login type logs in with none.
    s.folder.Write("Mail.ini", "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) +
                                   "\nServerUser=ich\nSMTPAuthenticationType=5\n");
    s.settings.ReadSmtp(platform::IniContent::Read(s.settings.iniFileName));
    EXPECT_EQ(s.settings.loginType, LoginType::None);
    s.Send();
    s.settings.loginType = LoginType::None;
    s.Send();
    s.settings.loginType = LoginType::OAuth;
    s.accessToken = [] { return std::string("token-1"); };
    s.Send();
    EXPECT_TRUE(s.dialogs.errors.empty()) << Joined(s.dialogs.errors);
    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), size_t{4});
    EXPECT_TRUE(Has(connections[0].lines, "auth LOGIN"));
    EXPECT_TRUE(Has(connections[0].lines, "aWNo")); // "ich"
    EXPECT_TRUE(!Has(connections[1].lines, "auth LOGIN"));
    EXPECT_TRUE(!Has(connections[2].lines, "auth LOGIN"));
    EXPECT_TRUE(Has(connections[3].lines, "AUTH XOAUTH2 " + XOAuth2InitialResponse("ich", "token-1")));
}

TEST(SendMailTest, TheSecurityAndTimeSettingsReachTheClient)
{
    const struct {
        const char* name;
        const char* settings;
        int security;
        int commandLimit;
    } cases[] = {
        {"absent", "", 1, 300000},
        {"none, no limit", "Security=0\nTimeout=0\n", 0, -2},
        {"TLS, 7 s", "Security=3\nTimeout=7\n", 3, 7000},
        {"unknown mode", "Security=9\n", 1, 300000},
        {"a day, the longest", "Timeout=86400\n", 1, 86400000},
    };
    for (const auto& [name, settings, security, commandLimit] : cases) {
        SCOPED_TRACE(name);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port(), settings + std::string("CAFile=/tmp/ca.pem\n"));
        s.Send();
        SmtpClient& smtp = s.smtp;
        EXPECT_EQ(static_cast<int>(smtp.Security()), security);
        EXPECT_EQ(smtp.CAFile(), std::string("/tmp/ca.pem"));
        // Compared as whole settings: absent gives the RFC's limits, 0 none, n seconds n everywhere.
        const SmtpTimeouts expected = commandLimit == 300000 ? SmtpTimeouts::Rfc5321()
                                      : commandLimit < 0     ? SmtpTimeouts::None()
                                                             : SmtpTimeouts::Uniform(commandLimit / 1000);
        EXPECT_TRUE(smtp.TimeLimits() == expected);
    }
}

// A port, a Timeout or a transport in Mail.ini that cannot be used is reported when
// it is read and stops every send before it connects; no Timeout is cut
// into a short or an endless one on its way to the client.
TEST(SendMailTest, AnUnusablePortOrTimeoutStopsTheSendBeforeConnecting)
{
    const std::string port = kPortRangeMessage;
    const std::string timeout = kTimeoutRangeMessage;
    const std::string transport = kTransportMessage;
    const struct {
        const char* smtp;
        std::string readError;
        std::string sendError;
    } cases[] = {
        {"ServerPort=587x", "'587x' ist kein gültiger Integerwert", port},
        {"ServerPort=0", port, port},
        {"ServerPort=65536", port, port},
        {"ServerPort=-25", port, port},
        {"Timeout=4294968", timeout, timeout}, // 2^32 ms and more
        {"Timeout=2147484", timeout, timeout}, // 2^31 ms and more
        {"Timeout=86401", timeout, timeout},   // a second beyond a day
        {"Timeout=-1", timeout, timeout},
        {"Timeout=10s", timeout, timeout},
        {"Versand=Post", transport, transport},
        {"Versand=", transport, transport},
    };
    for (const auto& [smtp, readError, sendError] : cases) {
        SCOPED_TRACE(smtp);
        FakeServer server(SmtpResponder{});
        // The row's line comes first: the first of two equal keys counts.
        Sending s(server.Port(), "");
        s.folder.Write("Mail.ini", "[Smtp]\n" + std::string(smtp) +
                                       "\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) + "\n");
        std::string read;
        try {
            s.settings.ReadSmtp(platform::IniContent::Read(s.settings.iniFileName));
        } catch (const Error& e) {
            read = e.what();
        }
        EXPECT_EQ(read, readError);
        s.Send();
        EXPECT_EQ(s.outcome, SendOutcome::Failed);
        EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{sendError});
        EXPECT_TRUE(server.Connections().empty());
    }
}

TEST(SendMailTest, StarttlsRequiredRefusesAServerWithoutIt)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port(), "Security=2\n");
    s.Send();
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_NE(s.dialogs.errors.front().find("STARTTLS"), std::string::npos) << s.dialogs.errors.front();
    const std::vector<std::string> lines = server.Lines();
    EXPECT_TRUE(
        std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Mail from", 0) == 0; }));
}

TEST(SendMailTest, TwoSendsInARowCarryTheSameAttachments)
{
    FakeServer server(SmtpResponder{});
    Sending s(server.Port());
    const std::string file = s.folder.Write("Anhang.txt", "Inhalt");
    s.message.Parts().AddAttachment(file);
    s.Send();
    s.Send();
    EXPECT_TRUE(s.dialogs.errors.empty()) << Joined(s.dialogs.errors);
    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), size_t{2});
    for (const auto& connection : connections)
        EXPECT_TRUE(Has(connection.lines, "        filename=\"Anhang.txt\""));
    EXPECT_EQ(s.message.Parts().Count(), 1);
}

} // namespace sendolin::test
