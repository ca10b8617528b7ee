// Sending a draft to the fake SMTP server: what the draft becomes on the
// wire, the log line, and the session closed in every case.
#include "window/AppTests.h"

#include "compose/MessageDraft.h"
#include "compose/SendMail.h"
#include "compose/Settings.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "mail/Message.h"
#include "smtp/SaslOAuth.h"
#include "smtp/SmtpClient.h"
#include "support/FakeServer.h"

#include <QRegularExpression>

#include <algorithm>
#include <filesystem>

namespace sendolin::test {

namespace {

// A program folder with its Mail.ini and send log, the settings read from
// it, and a draft to du@example.com.
struct Sending {
    explicit Sending(int port, const std::string& extraSmtp = "")
    {
        settings.iniFileName = folder.Write("Mail.ini", "[Smtp]\nServerName=127.0.0.1\nServerPort=" +
                                                            std::to_string(port) + "\n" + extraSmtp);
        settings.ReadSmtp(platform::IniContent::Read(settings.iniFileName));
        settings.personalEmail = "ich@example.com";
        settings.logFileName = folder.Write("Email.log", "");
        message.SetContentType("text/plain");
        draft.to = "du@example.com";
        draft.subject = "Betreff";
    }
    void Send(const SendEvents& events = {})
    {
        outcome = SendOutcome::Failed;  // unless SendMail returns
        RunGuarded(dialogs, [&] { outcome = SendMail(draft, settings, message, smtp, events, accessToken); });
    }
    std::string Log() const { return TempDir::Read(folder.File("Email.log")); }

    TempDir folder;
    Settings settings;
    MessageDraft draft;
    Message message;
    SmtpClient smtp;
    AccessTokenSource accessToken;
    FakeDialogs dialogs;
    SendOutcome outcome = SendOutcome::None;
};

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

class SendMailTest : public QObject {
    Q_OBJECT

private slots:
    void noRecipientAnywhereSendsAndLogsNothing()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.to = " \t ";
        s.draft.cc = " ";
        s.Send();
        QCOMPARE(s.outcome, SendOutcome::NoRecipients);
        QCOMPARE(s.Log(), std::string());
        QVERIFY(s.dialogs.errors.isEmpty());
        QVERIFY(server.Lines().empty());
    }

    void theLogLineHoldsDateRecipientsAsTypedSubjectAndOutcome()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.to = " du@example.com ";
        s.Send();
        QVERIFY2(s.dialogs.errors.isEmpty(), qPrintable(s.dialogs.errors.join('\n')));
        QVERIFY2(QRegularExpression(QStringLiteral("^[^\t]+ \\d\\d:\\d\\d:\\d\\d\t du@example.com \tBetreff\tversendet\n$"))
                     .match(QString::fromStdString(s.Log())).hasMatch(),
                 s.Log().c_str());
        QCOMPARE(s.outcome, SendOutcome::Delivered);
    }

    void theLogLineIsUtf8AndOneRecordOfFourFields()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.subject = "Rechnung „5“\t– 100 €\r\nОтчёт 日本 🎉";
        s.Send();
        const std::string log = s.Log();
        QVERIFY2(log.ends_with("\tRechnung „5“ – 100 €  Отчёт 日本 🎉\tversendet\n"), log.c_str());
        QCOMPARE(std::count(log.begin(), log.end(), '\t'), 3L);
        QCOMPARE(std::count(log.begin(), log.end(), '\n'), 1L);
    }

    void theBodyIsCutIntoLinesAtEveryKindOfLineBreak_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("mixed") << QByteArray("eins\r\nzwei\ndrei\rvier");
        QTest::newRow("CR LF") << QByteArray("eins\r\nzwei\r\ndrei\r\nvier\r\n");
        QTest::newRow("LF") << QByteArray("eins\nzwei\ndrei\nvier\n");
        QTest::newRow("CR") << QByteArray("eins\rzwei\rdrei\rvier");
    }
    void theBodyIsCutIntoLinesAtEveryKindOfLineBreak()
    {
        QFETCH(QByteArray, body);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.body = body.toStdString();
        s.Send();
        QCOMPARE(BodyLines(server.Lines()), (std::vector<std::string>{"eins", "zwei", "drei", "vier"}));
    }

    void fromCarriesTheDisplayNameOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("address alone") << "" << false << QStringList{"From: ich@example.com"};
        QTest::newRow("with name") << "Ich Selbst" << false << QStringList{"From: \"Ich Selbst\" <ich@example.com>"};
        QTest::newRow("read receipt")
            << "Ich Selbst" << true
            << QStringList{"From: \"Ich Selbst\" <ich@example.com>",
                           "Disposition-Notification-To: \"Ich Selbst\" <ich@example.com>"};
        QTest::newRow("name with angle brackets and a comma")
            << "Doe <Sales>, Vertrieb" << true
            << QStringList{"From: \"Doe <Sales>, Vertrieb\" <ich@example.com>",
                           "Disposition-Notification-To: \"Doe <Sales>, Vertrieb\" <ich@example.com>"};
        QTest::newRow("name with a line break")
            << "Max\r\nBcc: evil@attacker.example" << false
            << QStringList{"From: \"Max  Bcc: evil@attacker.example\" <ich@example.com>"};
    }
    void fromCarriesTheDisplayNameOnlyWhenThereIsOne()
    {
        QFETCH(QString, name);
        QFETCH(bool, receipt);
        QFETCH(QStringList, expected);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.displayName = name.toStdString();
        s.draft.readReceipt = receipt;
        s.Send();
        const std::vector<std::string> data = DataLines(server.Lines());
        for (const QString& line : expected)
            QVERIFY2(Has(data, line.toStdString()), qPrintable(line));
        const bool hasReceipt = std::any_of(data.begin(), data.end(), [](const std::string& line) {
            return line.rfind("Disposition-Notification-To:", 0) == 0;
        });
        QCOMPARE(hasReceipt, receipt);
    }

    void aRefusedRecipientIsShownLoggedAndTheNextSendWorks()
    {
        FakeServer server(SessionScript(false, true));
        server.AddConnectionScript(SessionScript(false));
        Sending s(server.Port());
        s.Send();
        QCOMPARE(s.dialogs.errors, QStringList{"550 Mailbox unbekannt"});
        QCOMPARE(s.outcome, SendOutcome::Failed);
        s.Send();
        QCOMPARE(s.outcome, SendOutcome::Delivered);
        QCOMPARE(s.dialogs.errors.size(), 1);
        // A script tells the failed attempt from the delivered one by the
        // last field.
        const std::string log = s.Log();
        QCOMPARE(std::count(log.begin(), log.end(), '\n'), 2);
        const size_t firstEnd = log.find('\n');
        QVERIFY2(log.substr(0, firstEnd).ends_with("\tBetreff\tfehlgeschlagen: 550 Mailbox unbekannt"), log.c_str());
        QVERIFY2(log.substr(firstEnd + 1).ends_with("\tBetreff\tversendet\n"), log.c_str());
        const auto connections = server.Connections();
        QCOMPARE(connections.front().lines.back(), std::string("Quit"));
    }

    // The copy's temporary file goes with the failed send; nothing is kept.
    void aFailedSendLeavesNothingInTheSentFolder()
    {
        FakeServer server(SessionScript(false, true));
        Sending s(server.Port());
        s.settings.sentObjects = s.folder.File("Gesendet");
        s.Send();
        QCOMPARE(s.outcome, SendOutcome::Failed);
        QVERIFY(std::filesystem::is_directory(s.settings.sentObjects));
        QVERIFY(std::filesystem::is_empty(s.settings.sentObjects));
    }

    // An entry that is no address stops the send before the connection,
    // after the attempt is logged; the message names the entry.
    void anEntryThatIsNoAddressStopsTheSendBeforeConnecting()
    {
        const struct {
            void (*spoil)(MessageDraft&);
            const char* shown;
        } cases[] = {
            {[](MessageDraft& d) { d.to = "du@example.com, r@example.com> NOTIFY=NEVER"; },
             "r@example.com> NOTIFY=NEVER"},
            {[](MessageDraft& d) { d.cc = "Hans Muster"; }, "Hans Muster"},
            {[](MessageDraft& d) { d.replyTo = "a@x.de\r\nBcc: b@x.de"; }, "a@x.de\\x0D\\x0ABcc: b@x.de"},
        };
        for (const auto& c : cases) {
            FakeServer server(SessionScript(false));
            Sending s(server.Port());
            c.spoil(s.draft);
            s.Send();
            QCOMPARE(s.outcome, SendOutcome::Failed);
            const std::string message = std::string("Die Adresse „") + c.shown + "“ ist ungültig.";
            QCOMPARE(s.dialogs.errors, QStringList{QString::fromStdString(message)});
            QVERIFY(server.Connections().empty());
            QVERIFY(!s.Log().empty());
        }
    }

    // The phases in order, and the bytes of the message: the counts only
    // grow, never pass what the server received after DATA up to the
    // end-of-data line (the server's acknowledgements count), and the last
    // report fills the bar.
    // Finishing says that the server may store the message; a send that
    // fails before the end-of-data line never reaches it.
    void aSendRefusedBeforeTheEndOfDataNeverReachesFinishing()
    {
        FakeServer server(SessionScript(false, true));
        Sending s(server.Port());
        std::vector<SendPhase> phases;
        SendEvents events;
        events.progress.onPhase = [&phases](SendPhase phase) { phases.push_back(phase); };
        s.Send(events);
        QCOMPARE(s.outcome, SendOutcome::Failed);
        QCOMPARE(phases, (std::vector<SendPhase>{SendPhase::Connecting, SendPhase::LoggingIn}));
    }

    void theProgressFollowsTheDialogueAndCountsTheMessage()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.message.Parts().AddAttachment(s.folder.Write("Tabelle.csv", std::string(100000, ';')));
        std::vector<SendPhase> phases;
        std::vector<std::pair<int64_t, int64_t>> reports;
        SendEvents events;
        events.progress.onPhase = [&phases](SendPhase phase) { phases.push_back(phase); };
        events.progress.onBytes = [&reports](int64_t sent, int64_t total) { reports.emplace_back(sent, total); };
        s.Send(events);
        QVERIFY2(s.dialogs.errors.isEmpty(), qPrintable(s.dialogs.errors.join('\n')));
        QCOMPARE(phases, (std::vector<SendPhase>{SendPhase::Connecting, SendPhase::LoggingIn, SendPhase::Sending,
                                                 SendPhase::Finishing}));
        QVERIFY(reports.size() > 2);
        const std::string received = server.Connections().front().received;
        const size_t data = received.find("\r\n", received.find("\r\nData\r\n") + 2) + 2;
        const size_t end = received.find("\r\n.\r\n", data) + 5;
        const auto wire = static_cast<int64_t>(end - data);
        QCOMPARE(reports.back().first, reports.back().second);
        for (size_t i = 1; i + 1 < reports.size(); ++i) {
            QVERIFY(reports[i].first >= reports[i - 1].first);
            QVERIFY(reports[i].first <= std::min(reports[i].second, wire));
        }
        // The guess before the end is near the truth.
        const int64_t guessed = reports.front().second;
        QVERIFY2(guessed > wire * 95 / 100 && guessed < wire * 105 / 100,
                 qPrintable(QStringLiteral("%1 for %2").arg(guessed).arg(wire)));
    }

    void copiesAloneAreRecipientsAndNameTheSendInLogAndStatus_data()
    {
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CC") << "kopie@example.com" << "" << "kopie@example.com";
        QTest::newRow("BCC") << "" << "blind@example.com" << "blind@example.com";
        QTest::newRow("CC before BCC") << "kopie@example.com" << "blind@example.com" << "kopie@example.com";
    }
    void copiesAloneAreRecipientsAndNameTheSendInLogAndStatus()
    {
        QFETCH(QString, cc);
        QFETCH(QString, bcc);
        QFETCH(QString, shown);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        s.draft.to.clear();
        s.draft.cc = cc.toStdString();
        s.draft.bcc = bcc.toStdString();
        QStringList statuses;
        SendEvents events;
        events.onStatus = [&statuses](const std::string& text) { statuses << ToQString(text); };
        s.Send(events);
        QCOMPARE(s.outcome, SendOutcome::Delivered);
        QVERIFY(s.Log().find("\t" + shown.toStdString() + "\tBetreff\tversendet\n") != std::string::npos);
        QCOMPARE(statuses.size(), 2);
        QVERIFY(statuses.back().endsWith(": Mail ist an " + shown + " versendet worden."));
        const std::vector<std::string> lines = server.Lines();
        for (const QString& address : {cc, bcc})
            QCOMPARE(Has(lines, "RCPT to:<" + address.toStdString() + ">"), !address.isEmpty());
    }

    void theAuthenticationTypeChoosesTheLoginExchange()
    {
        FakeServer server(SessionScript(true));
        server.AddConnectionScript(SessionScript(false));
        server.AddConnectionScript(SessionScript(false));
        server.AddConnectionScript({"S: 220 fake", "C:", "S: 250-fake\r\n250-AUTH XOAUTH2 LOGIN\r\n250 OK", "C:",
                                    "S: 250 ok", "C:", "S: 235 ok", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:",
                                    "S: 354 go", "D:", "S: 250 ok"});
        Sending s(server.Port(), "ServerUser=ich\nSMTPAuthenticationType=1\n");
        s.Send();
        // A number that names no login type logs in with none.
        s.folder.Write("Mail.ini", "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) +
                                       "\nServerUser=ich\nSMTPAuthenticationType=5\n");
        s.settings.ReadSmtp(platform::IniContent::Read(s.settings.iniFileName));
        QCOMPARE(s.settings.loginType, LoginType::None);
        s.Send();
        s.settings.loginType = LoginType::None;
        s.Send();
        s.settings.loginType = LoginType::OAuth;
        s.accessToken = [] { return std::string("token-1"); };
        s.Send();
        QVERIFY2(s.dialogs.errors.isEmpty(), qPrintable(s.dialogs.errors.join('\n')));
        const auto connections = server.Connections();
        QCOMPARE(connections.size(), size_t{4});
        QVERIFY(Has(connections[0].lines, "auth LOGIN"));
        QVERIFY(Has(connections[0].lines, "aWNo"));  // "ich"
        QVERIFY(!Has(connections[1].lines, "auth LOGIN"));
        QVERIFY(!Has(connections[2].lines, "auth LOGIN"));
        QVERIFY(Has(connections[3].lines, "AUTH XOAUTH2 " + XOAuth2InitialResponse("ich", "token-1")));
    }

    void theSecurityAndTimeSettingsReachTheClient_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("commandLimit");
        QTest::newRow("absent") << "" << 1 << 300000;
        QTest::newRow("none, no limit") << "Security=0\nTimeout=0\n" << 0 << -2;
        QTest::newRow("TLS, 7 s") << "Security=3\nTimeout=7\n" << 3 << 7000;
        QTest::newRow("unknown mode") << "Security=9\n" << 1 << 300000;
        QTest::newRow("a day, the longest") << "Timeout=86400\n" << 1 << 86400000;
    }
    void theSecurityAndTimeSettingsReachTheClient()
    {
        QFETCH(QString, settings);
        QFETCH(int, security);
        QFETCH(int, commandLimit);
        FakeServer server(SmtpResponder{});
        Sending s(server.Port(), settings.toStdString() + "CAFile=/tmp/ca.pem\n");
        s.Send();
        SmtpClient& smtp = s.smtp;
        QCOMPARE(static_cast<int>(smtp.Security()), security);
        QCOMPARE(smtp.CAFile(), std::string("/tmp/ca.pem"));
        // Compared as whole settings: absent gives the RFC's limits, 0 none, n seconds n everywhere.
        const SmtpTimeouts expected = commandLimit == 300000 ? SmtpTimeouts::Rfc5321()
                                      : commandLimit < 0     ? SmtpTimeouts::None()
                                                             : SmtpTimeouts::Uniform(commandLimit / 1000);
        QVERIFY(smtp.TimeLimits() == expected);
    }

    // A port or a Timeout in Mail.ini that cannot be used is reported when
    // it is read and stops every send before it connects; no Timeout is cut
    // into a short or an endless one on its way to the client.
    void anUnusablePortOrTimeoutStopsTheSendBeforeConnecting_data()
    {
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<QString>("readError");
        QTest::addColumn<QString>("sendError");
        const QString port = QString::fromUtf8(kPortRangeMessage);
        const QString timeout = QString::fromUtf8(kTimeoutRangeMessage);
        QTest::newRow("port 587x") << "ServerPort=587x" << QStringLiteral("'587x' ist kein gültiger Integerwert") << port;
        QTest::newRow("port 0") << "ServerPort=0" << port << port;
        QTest::newRow("port 65536") << "ServerPort=65536" << port << port;
        QTest::newRow("port -25") << "ServerPort=-25" << port << port;
        QTest::newRow("Timeout 4294968 s, 2^32 ms and more") << "Timeout=4294968" << timeout << timeout;
        QTest::newRow("Timeout 2147484 s, 2^31 ms and more") << "Timeout=2147484" << timeout << timeout;
        QTest::newRow("Timeout a second beyond a day") << "Timeout=86401" << timeout << timeout;
        QTest::newRow("Timeout negative") << "Timeout=-1" << timeout << timeout;
        QTest::newRow("Timeout not a number") << "Timeout=10s" << timeout << timeout;
    }
    void anUnusablePortOrTimeoutStopsTheSendBeforeConnecting()
    {
        QFETCH(QString, smtp);
        QFETCH(QString, readError);
        QFETCH(QString, sendError);
        FakeServer server(SmtpResponder{});
        // The row's line comes first: the first of two equal keys counts.
        Sending s(server.Port(), "");
        s.folder.Write("Mail.ini", "[Smtp]\n" + smtp.toStdString() + "\nServerName=127.0.0.1\nServerPort=" +
                                       std::to_string(server.Port()) + "\n");
        QString read;
        try {
            s.settings.ReadSmtp(platform::IniContent::Read(s.settings.iniFileName));
        } catch (const Error& e) {
            read = ToQString(e.what());
        }
        QCOMPARE(read, readError);
        s.Send();
        QCOMPARE(s.outcome, SendOutcome::Failed);
        QCOMPARE(s.dialogs.errors, QStringList{sendError});
        QVERIFY(server.Connections().empty());
    }

    void starttlsRequiredRefusesAServerWithoutIt()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port(), "Security=2\n");
        s.Send();
        QCOMPARE(s.dialogs.errors.size(), 1);
        QVERIFY(s.dialogs.errors.front().contains(QStringLiteral("STARTTLS")));
        const std::vector<std::string> lines = server.Lines();
        QVERIFY(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Mail from", 0) == 0; }));
    }

    void twoSendsInARowCarryTheSameAttachments()
    {
        FakeServer server(SmtpResponder{});
        Sending s(server.Port());
        const std::string file = s.folder.Write("Anhang.txt", "Inhalt");
        s.message.Parts().AddAttachment(file);
        s.Send();
        s.Send();
        QVERIFY2(s.dialogs.errors.isEmpty(), qPrintable(s.dialogs.errors.join('\n')));
        const auto connections = server.Connections();
        QCOMPARE(connections.size(), size_t{2});
        for (const auto& connection : connections)
            QVERIFY(Has(connection.lines, "        filename=\"Anhang.txt\""));
        QCOMPARE(s.message.Parts().Count(), 1);
    }
};

static RegisterAppTest<SendMailTest> registerSendMail("SendMail");

} // namespace sendolin::test

#include "SendMailTest.moc"
