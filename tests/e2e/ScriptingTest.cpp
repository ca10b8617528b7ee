// What scripts rely on, end to end: the built program run headless against
// the fake SMTP server, with its exit status, its send record, the dry run,
// finished messages, extra fields, notifications, option files, attachment
// patterns, the body from standard input and retries.
#include "InstalledProgram.h"
#include "ProgramRun.h"

#include "support/FakeServer.h"
#include "support/Python.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace sendolin::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// The message data of the connection's DATA phase, dot-stuffing undone.
std::string ReceivedMessage(const FakeServer::Connection& connection)
{
    const std::string& received = connection.received;
    // The line ends on both sides make this match the command alone on its line, not the word in
    // some other text.
    const size_t dataCommand = received.find("\r\nData\r\n");
    if (dataCommand == std::string::npos)
        return {};
    // Skips the line end in front of the command, finds the one behind it and steps over that:
    // with the match at p, "Data" is at p + 2, its line end at p + 6 and the message at p + 8.
    const size_t data = received.find("\r\n", dataCommand + 2) + 2;
    // The line end before the closing dot belongs to the message, hence the + 2. If the closing
    // dot never came, npos + 2 wraps round to 1, the loop does not run and the result is empty.
    const size_t end = received.find("\r\n.\r\n", data) + 2;
    std::string message;
    // Goes line by line; a line end is found each time because end itself lies right behind one.
    for (size_t line = data; line < end;) {
        const size_t next = received.find("\r\n", line) + 2;
        // Drops one leading dot and no more: ".." on the wire becomes ".", and "...Punkte" becomes
        // "..Punkte".
        const size_t from = received[line] == '.' ? line + 1 : line;
        message += received.substr(from, next - from);
        line = next;
    }
    return message;
}

// The smtp text is put in as it is, so each key in it must end in CR LF or it would run into
// ServerName. The result ends in a line end too, so a caller can append a further section.
std::string MailIni(int port, const std::string& smtp = "")
{
    // The keys given come first: the first of two equal keys counts.
    return "[Smtp]\r\n" + smtp + "ServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
           "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n";
}

// Validates every line of the JSON Lines text against the schema in docs/;
// returns the number of records.
int ValidRecords(const std::string& lines)
{
    const std::string schema = std::string(SENDOLIN_TEST_SUPPORT) + "/../../docs/send-record.schema.json";
    // Blank lines are skipped, so the line end after the last record does not count as one. A
    // record that breaks the schema stops the script before it prints, and std::stoi throws when
    // it gets no number.
    return std::stoi(RunPython("import json, sys, jsonschema\n"
                               "schema = json.load(open('" +
                                   schema +
                                   "'))\n"
                                   "records = [json.loads(line) for line in sys.stdin.read().splitlines() if line]\n"
                                   "for record in records:\n"
                                   "    jsonschema.validate(record, schema)\n"
                                   "print(len(records))\n",
                               lines));
}

// Every exit class, each from a real cause.
struct ExitCase {
    const char* name;
    int exitCode;
    // Keyed by the command answered, with "." for the end of the message data. A reply of several
    // lines is written out whole, as for EHLO in LoginRefused.
    std::map<std::string, std::string> replies; // of the fake server
    // Placed ahead of the standard keys by MailIni, so a key given here overrides the one of the
    // same name; each needs its own CR LF.
    std::string smtp;                           // more [Smtp] keys
    std::vector<std::string> arguments;
    // Set when nobody may be listening on the port; the replies are not used then.
    bool closedPort = false;
};

// Puts the case's name into GoogleTest's failure output in place of the bytes of the struct.
void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExitClassTest : public ::testing::TestWithParam<ExitCase> {};

// Runs the program once per case with a fault placed in the arguments, in Mail.ini or in the
// server's replies, and compares the exit status.
TEST_P(ExitClassTest, ACauseGivesTheExitStatusOfItsClass)
{
    const ExitCase& c = GetParam();
    // Declared out here so that the server lives until the program has ended; it stays empty for a
    // case with a closed port.
    std::optional<FakeServer> server;
    int port = 0;
    if (c.closedPort) {
        // Started just to obtain a port number: the server is gone at the end of this block, so
        // the program's connection is refused there.
        FakeServer closed(SmtpResponder{});
        port = closed.Port();
    } else {
        SmtpResponder responder;
        responder.replies = c.replies;
        server.emplace(responder);
        port = server->Port();
    }
    InstalledProgram sendolin(port);
    // Written after the program is installed, so that the keys of the case are the ones in force.
    sendolin.File("Mail.ini", MailIni(port, c.smtp));
    std::vector<std::string> arguments = {"/T:empfaenger@example.com", "/s:Test", "/sofort", "/JSON"};
    // The arguments of the case are added to a send that is complete without them, so the fault of
    // the case is the one reason to fail.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = sendolin.Run(arguments);
    EXPECT_EQ(result.exitStatus, c.exitCode) << result.err;
    // The exit status alone does not tell a user what happened, so a failure must also say
    // something on standard error.
    EXPECT_NE(result.err, "");
}

// Up to 78 the numbers agree with those of sysexits.h; 79 and 80 lie beyond its range.
// RecipientRefused and Greylisted differ just in the reply to RCPT: a 550 is final and gives 67, a
// 451 is temporary and gives 75.
INSTANTIATE_TEST_SUITE_P(
    Causes, ExitClassTest,
    ::testing::Values(
        ExitCase{"Usage", 64, {}, "", {"/RETRY:oft"}, false},
        ExitCase{"ForbiddenExtraField", 64, {}, "", {"/X:Message-ID: <x@y>"}, false},
        ExitCase{"AddressThatIsNoMailbox", 65, {}, "", {"/CC:a@example.com> NOTIFY=NEVER"}, false},
        ExitCase{"NotAMessage", 65, {}, "", {"/SENDEML:" SENDOLIN_TEST_DATA "/media-types-sample"}, false},
        ExitCase{"MissingAttachment", 66, {}, "", {"/A:/nonexistent/Bericht.pdf"}, false},
        ExitCase{"RecipientRefused", 67, {{"RCPT", "550 5.1.1 Unbekannter Empfaenger"}}, "", {}, false},
        ExitCase{"ConnectionRefused", 69, {}, "", {}, true},
        ExitCase{"Greylisted", 75, {{"RCPT", "451 4.7.1 Spaeter wieder"}}, "", {}, false},
        ExitCase{"LoginRefused",
                 77,
                 {{"EHLO", "250-fake.test\r\n250 AUTH PLAIN"}, {"AUTH", "535 5.7.8 Falsches Kennwort"}},
                 "SMTPAuthenticationType=1\r\nServerUser=ich\r\nServerPassword=x\r\n",
                 {},
                 false},
        ExitCase{"PortThatIsNoNumber", 78, {}, "ServerPort=fuenfundzwanzig\r\n", {}, false},
        ExitCase{"StartTlsRequiredButNotOffered", 79, {}, "Security=2\r\n", {}, false},
        ExitCase{"MessageRefused", 80, {{".", "554 5.6.0 Inhalt abgelehnt"}}, "", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The unknown server: a label longer than 63 characters, which no resolver
// asks anyone about.
TEST(ExitClassTest, AnUnknownServerNameExitsSixtyEight)
{
    // GoogleTest registers the cases above as "Causes/ExitClassTest", so this plain test forms a
    // suite of its own despite the shared name. The port does not matter, as the name lookup fails
    // before any connection.
    InstalledProgram sendolin(25);
    sendolin.File("Mail.ini", "[Smtp]\r\nServerName=" + std::string(70, 'x') +
                                  ".example\r\n[Email]\r\nPersonalEmail=a@example.com\r\n");
    const ProgramResult result = sendolin.Run({"/T:b@example.com", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 68) << result.err;
}

TEST(ScriptingTest, TheRecordOfEachAttemptFollowsTheSchemaOnStandardOutputAndInTheJsonLog)
{
    SmtpResponder responder;
    // The server has to offer DSN, or the record could not say that notifications were requested.
    responder.replies["EHLO"] = "250-fake.test\r\n250 DSN";
    FakeServer server(responder);
    InstalledProgram sendolin(server.Port());
    sendolin.File("Mail.ini", MailIni(server.Port()) + "[Optionen]\r\nJsonLog=versand.jsonl\r\n");
    const ProgramResult sent =
        sendolin.Run({"/T:a@example.com, b@example.com", "/s:Grüße", "/DSN:SUCCESS,FAILURE", "/sofort", "/JSON"});
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;
    // Two recipients still make one record: a record stands for an attempt, and the recipients are
    // entries within it, each with its own reply code.
    EXPECT_EQ(ValidRecords(sent.out), 1) << sent.out;
    EXPECT_THAT(sent.out, HasSubstr("\"outcome\":\"delivered\""));
    EXPECT_THAT(sent.out, HasSubstr("{\"address\":\"b@example.com\",\"replyCode\":250,"));
    EXPECT_THAT(sent.out, HasSubstr("\"subject\":\"Grüße\""));
    EXPECT_THAT(sent.out, HasSubstr("\"dsn\":\"requested\""));

    // Points the program at port 1, where no server is expected, and keeps the same JsonLog, so
    // that the record of the failure joins that of the delivery.
    sendolin.File("Mail.ini", MailIni(1) + "[Optionen]\r\nJsonLog=versand.jsonl\r\n");
    const ProgramResult failed = sendolin.Run({"/T:a@example.com", "/s:x", "/sofort"});
    EXPECT_EQ(failed.exitStatus, 69);
    EXPECT_EQ(failed.out.find('{'), std::string::npos) << "without /JSON nothing goes to standard output as JSON";

    const std::string log = TempDir::Read((sendolin.Folder() / "versand.jsonl").string());
    // One record from each run: the log is written whether or not "/JSON" is given, and the second
    // run adds to the file instead of replacing it.
    EXPECT_EQ(ValidRecords(log), 2) << log;
    EXPECT_THAT(log, HasSubstr("\"exitClass\":\"connection\""));
    EXPECT_THAT(log, Not(HasSubstr("ServerPassword")));
}

// The dry run writes the bytes a send puts on the wire; only the Date, the
// Message-ID and the boundaries differ from one message to the next.
TEST(ScriptingTest, TheDryRunWritesTheBytesASendPutsOnTheWire)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const std::string attachment = sendolin.File("Zahlen.csv", "1;2;3\n");
    // The second line starts with a dot, which is doubled on the wire but must not be doubled in
    // the file of the dry run.
    const std::string body = sendolin.File("Text.txt", "Grüße,\n.eine Zeile mit Punkt\n");
    // Shared by both runs, so that the two messages can differ only in what the program generates
    // itself.
    const std::vector<std::string> options = {"/T:a@example.com", "/s:Bericht", "/B:" + body, "/A:" + attachment,
                                              "/X:X-Beleg: RE-4711 für Müller"};
    const std::string file = (sendolin.Folder() / "Nachricht.eml").string();
    std::vector<std::string> dryRun = options;
    dryRun.push_back("/EML:" + file);
    // No server is needed: the Mail.ini names none.
    sendolin.File("Mail.ini", "[Email]\r\nPersonalEmail=absender@example.com\r\n");
    const ProgramResult written = sendolin.Run(dryRun);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_EQ(sendolin.Log(), "") << "a dry run is no send attempt";

    sendolin.File("Mail.ini", MailIni(server.Port()));
    std::vector<std::string> send = options;
    send.push_back("/sofort");
    ASSERT_EQ(sendolin.Run(send).exitStatus, 0);

    // The first two patterns stop before the CR, so the line ends are still compared; the third
    // replaces the boundary both where it is declared and where it separates the parts.
    const auto normalized = [](std::string text) {
        for (const char* pattern : {"Date: [^\r]*", "Message-ID: [^\r]*", "=_Sendolin_[A-Za-z0-9_]*"})
            text = std::regex_replace(text, std::regex(pattern), "#");
        return text;
    };
    // The dry run knew of no server, so the first connection is that of the real send.
    const std::string wire = ReceivedMessage(server.Connections().front());
    const std::string dry = TempDir::Read(file);
    // The plain "RE-4711" stays readable and the rest becomes one encoded word, in which "_" is
    // the space and FC is ü.
    EXPECT_THAT(dry, HasSubstr("X-Beleg: RE-4711 =?ISO-8859-1?Q?f=FCr_M=FCller?=\r\n"));
    EXPECT_THAT(dry, HasSubstr("\r\n.eine Zeile mit Punkt\r\n"));
    // Two separate messages cannot be the same to the byte. This shows that there was something to
    // normalise and that the comparison below is not of one text with itself.
    EXPECT_NE(dry, wire);
    EXPECT_EQ(normalized(dry), normalized(wire));
}

// A message that Python's email package wrote arrives as it stands: the Bcc
// field taken out, the envelope from its fields, its lines ended in CR LF.
TEST(ScriptingTest, AFinishedMessageArrivesAsItStandsWithoutItsBccField)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const std::string file = (sendolin.Folder() / "Rechnung.eml").string();
    // The path arrives on standard input and is used unstripped, so it must be passed without a
    // line end. The body holds lines that start with dots, and the attachment holds all 256 byte
    // values.
    RunPython("import sys\n"
              "from email.message import EmailMessage\n"
              "m = EmailMessage()\n"
              "m['From'] = 'Buchhaltung <buchhaltung@example.com>'\n"
              "m['To'] = 'kunde@example.com'\n"
              "m['Cc'] = 'kopie@example.com'\n"
              "m['Bcc'] = 'archiv@example.com'\n"
              "m['Subject'] = 'Rechnung Nr. 4711 – Grüße'\n"
              "m.set_content('Sehr geehrte Damen und Herren,\\n.\\n..Punkte\\nEnde\\n')\n"
              "m.add_attachment(bytes(range(256)), maintype='application', subtype='octet-stream', "
              "filename='daten.bin')\n"
              "open(sys.stdin.read(), 'wb').write(bytes(m))\n",
              file);
    // With "/SENDEML" neither "/T" nor "/sofort" is needed here: the recipients come from the
    // fields of the message.
    const ProgramResult result = sendolin.Run({"/SENDEML:" + file});
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    const FakeServer::Connection connection = server.Connections().front();
    EXPECT_THAT(connection.lines, Contains("Mail from:<buchhaltung@example.com>"));
    EXPECT_THAT(connection.lines, Contains("RCPT to:<kunde@example.com>"));
    EXPECT_THAT(connection.lines, Contains("RCPT to:<kopie@example.com>"));
    // Taking out the Bcc field must not lose its recipient, who remains in the envelope.
    EXPECT_THAT(connection.lines, Contains("RCPT to:<archiv@example.com>"));
    // These are the lines as they came over the wire, so the body's single dot shows up doubled;
    // ReceivedMessage removes the extra dot for the comparison further down.
    EXPECT_THAT(connection.lines, Contains(".."));
    std::string expected = std::regex_replace(TempDir::Read(file), std::regex("Bcc: [^\n]*\n"), "");
    // The optional \r keeps a line that already ends in CR LF from getting a second CR.
    expected = std::regex_replace(expected, std::regex("\r?\n"), "\r\n");
    EXPECT_EQ(ReceivedMessage(connection), expected);
    EXPECT_THAT(sendolin.Log(), HasSubstr("\tkunde@example.com\t"));
}

TEST(ScriptingTest, AFinishedMessageTakesTheEnvelopeFromTheCommandLineAndRefusesOverlongLines)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const std::string message = sendolin.File("kurz.eml", "From: a@example.com\nTo: b@example.com\nBcc: c@example.com\n"
                                                          "Subject: x\n\nText\n");
    ASSERT_EQ(sendolin.Run({"/SENDEML:" + message, "/E:bounce@example.com", "/T:d@example.com"}).exitStatus, 0);
    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Contains("Mail from:<bounce@example.com>"));
    EXPECT_THAT(lines, Contains("RCPT to:<d@example.com>"));
    EXPECT_THAT(lines, Not(Contains("RCPT to:<b@example.com>")));
    EXPECT_THAT(lines, Not(Contains(StartsWith("Bcc:"))));

    const std::string tooLong =
        sendolin.File("lang.eml", "From: a@example.com\r\nTo: b@example.com\r\n\r\n" + std::string(999, 'x') + "\r\n");
    const ProgramResult refused = sendolin.Run({"/SENDEML:" + tooLong});
    EXPECT_EQ(refused.exitStatus, 65);
    EXPECT_THAT(refused.err, HasSubstr("Die Zeile 4 der Datei"));
}

// RFC 3461: the parameters go out only to a server that offers DSN; without
// it the send goes on and the log says that none was asked for.
TEST(ScriptingTest, NotificationsAreAskedForOnlyWhenTheServerOffersThem)
{
    for (const bool offered : {true, false}) {
        SmtpResponder responder;
        if (offered)
            responder.replies["EHLO"] = "250-fake.test\r\n250 DSN";
        FakeServer server(responder);
        InstalledProgram sendolin(server.Port());
        // The keywords are given in small letters and expected in capitals. RET goes out with the
        // sender, NOTIFY with the recipient.
        const ProgramResult result =
            sendolin.Run({"/T:a@example.com", "/s:x", "/DSN:success,failure,RET=HDRS", "/sofort"});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::vector<std::string> lines = server.Lines();
        if (offered) {
            EXPECT_THAT(lines, Contains(::testing::MatchesRegex("Mail from:<absender@example.com> RET=HDRS "
                                                                "ENVID=\\S+@example.com")));
            EXPECT_THAT(lines, Contains("RCPT to:<a@example.com> NOTIFY=SUCCESS,FAILURE"));
        } else {
            // Contains compares whole lines, so this also shows that no parameter follows the
            // address.
            EXPECT_THAT(lines, Contains("Mail from:<absender@example.com>"));
            EXPECT_THAT(lines, Contains("RCPT to:<a@example.com>"));
            EXPECT_THAT(sendolin.Log(), HasSubstr("versendet; keine Zustellbenachrichtigung angefordert"));
        }
    }
}

// An option file carries what a batch file's quoting and code page would
// garble: umlauts, quotes, and a list of 500 recipients.
TEST(ScriptingTest, AnOptionFileCarriesUmlautsQuotesAndFiveHundredRecipients)
{
    SmtpResponder responder;
    responder.replies["EHLO"] = "250-fake.test\r\n250 PIPELINING";
    FakeServer server(responder);
    InstalledProgram sendolin(server.Port());
    // The first line is a comment and must not be taken for a recipient; the count of exactly 500
    // below depends on that.
    std::string list = "# Verteiler\r\n";
    for (int i = 0; i < 500; ++i)
        list += "kunde" + std::to_string(i) + "@example.com\r\n";
    const std::string recipients = sendolin.File("verteiler.txt", list);
    // Starts with the UTF-8 byte order mark, which must not keep the "#" from being seen as a
    // comment. The "/T:@" line refers to a second file, so one list is read from within another.
    const std::string options =
        sendolin.File("optionen.txt", "\xEF\xBB\xBF# Rundschreiben\n/s:Angebot \"Sommer\" für Jürgen\n/T:@" +
                                          recipients + "\n/N:Müller & Söhne \"GmbH\"\n/sofort\n");
    const ProgramResult result = sendolin.Run({"@" + options});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> lines = server.Lines();
    // rfind with position 0 can match only at the start of a line, so an address or text
    // containing "RCPT" is not counted.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("RCPT", 0) == 0; }),
              500);
    EXPECT_THAT(lines, Contains("RCPT to:<kunde499@example.com>"));
    const auto subject =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Subject: ", 0) == 0; });
    ASSERT_NE(subject, lines.end());
    EXPECT_THAT(*subject, HasSubstr("\"Sommer\""));
    // The umlaut is checked in its encoded form, where FC is ü in ISO-8859-1; the file held it as
    // UTF-8.
    EXPECT_THAT(*subject, HasSubstr("J=FCrgen"));
    EXPECT_THAT(lines, Contains(HasSubstr("M=FCller")));
}

// "/A:" with a pattern or a folder attaches the files in name order; no
// match is a missing input file, unless "/A?:" marks it optional.
TEST(ScriptingTest, AttachmentPatternsMatchNoneOneOrManyInNameOrder)
{
    // The paths are relative to the program's folder, which is put in front of them below. An
    // empty list with status 0 means a message sent without attachments.
    const struct {
        const char* option;
        int exitCode;
        std::vector<std::string> names;
    } cases[] = {
        {"/A:Rechnungen/*.txt", 66, {}},
        {"/A?:Rechnungen/*.txt", 0, {}},
        {"/A:Rechnungen/b?.pdf", 0, {"b1.pdf"}},
        {"/A:Rechnungen/*.pdf", 0, {"a.pdf", "b1.pdf", "c.pdf"}},
        {"/A:Rechnungen", 0, {"a.pdf", "b1.pdf", "c.pdf", "notiz.doc"}},
    };
    for (const auto& c : cases) {
        FakeServer server(SmtpResponder{});
        InstalledProgram sendolin(server.Port());
        std::filesystem::create_directories(sendolin.Folder() / "Rechnungen" / "alt");
        // Created out of name order, so the expected order cannot come from the order of creation.
        // alt/d.pdf must never be attached: neither the pattern nor the folder reaches into
        // subfolders.
        for (const char* name : {"c.pdf", "a.pdf", "b1.pdf", "notiz.doc", "alt/d.pdf"})
            sendolin.File(std::string("Rechnungen/") + name, name);
        std::string option = c.option;
        option.insert(option.find(':') + 1, sendolin.Folder().string() + "/");
        const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", option, "/sofort"});
        ASSERT_EQ(result.exitStatus, c.exitCode) << c.option << result.err;
        if (c.exitCode != 0) {
            // Nothing was sent in this case, so there are no names to compare; the error has to
            // show the pattern that matched nothing.
            EXPECT_THAT(result.err, HasSubstr("Rechnungen/*.txt")) << c.option;
            continue;
        }
        std::vector<std::string> names;
        for (const std::string& line : server.Lines()) {
            // regex_match needs the whole line to fit, so the name parameter of the same part is
            // not counted a second time. The match refers to the text of line, which lives until
            // the end of the round.
            const std::smatch found = [&] {
                std::smatch m;
                std::regex_match(line, m, std::regex(" *filename=\"(.*)\""));
                return m;
            }();
            if (!found.empty())
                names.push_back(found[1]);
        }
        // Compares the order and the number of the names as well, so a file attached twice or out
        // of order fails too.
        EXPECT_EQ(names, c.names) << c.option;
    }
}

TEST(ScriptingTest, TheBodyComesFromStandardInput)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    // Run passes this file to the program as its standard input, and "/B:-" takes the body from
    // there.
    const std::string input = sendolin.File("eingabe.txt", "Aus der Pipe\r\nzweite Zeile\r\n");
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/B:-", "/sofort"}, input);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Contains("Aus der Pipe"));
    EXPECT_THAT(lines, Contains("zweite Zeile"));
}

// A greylisting server refuses twice with 451, then takes the message: it
// is delivered once, on the third attempt, and each attempt is logged.
TEST(ScriptingTest, AGreylistedSendIsDeliveredOnceOnTheThirdAttempt)
{
    // "S:" is a line the server sends, "C:" a command it waits for. The fourth command gets the
    // 451; in the last script that same command gets 250 and the fifth, Data, gets 354.
    const std::vector<std::string> greylisted = {
        "S: 220 fake.test", "C:", "S: 250 fake.test",          "C:", "S: 250 ok", "C:",
        "S: 250 ok",        "C:", "S: 451 4.7.1 Bitte spaeter"};
    // The constructor takes the script of the first connection; those added afterwards serve the
    // following ones in turn, so the order of these calls matters.
    FakeServer server(greylisted);
    server.AddConnectionScript(greylisted);
    server.AddConnectionScript({"S: 220 fake.test", "C:", "S: 250 fake.test", "C:", "S: 250 ok", "C:", "S: 250 ok",
                                "C:", "S: 250 ok", "C:", "S: 354 go", "D:", "S: 250 angenommen", "C:", "S: 221 bye"});
    InstalledProgram sendolin(server.Port());
    // Up to three further attempts with a wait of 0 seconds, hence "2 von 4" in the message
    // checked below. The third attempt succeeds, so the fourth must not be made.
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/RETRY:3,0", "/sofort", "/JSON"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<FakeServer::Connection> connections = server.Connections();
    ASSERT_EQ(connections.size(), 3U);
    EXPECT_THAT(connections[0].lines, Not(Contains("Data")));
    // The line with the single dot ends the message data, so this connection is the one on which
    // the message was handed over.
    EXPECT_THAT(connections[2].lines, Contains("."));
    EXPECT_THAT(result.out, HasSubstr("\"attempt\":3,\"outcome\":\"delivered\""));
    const std::string log = sendolin.Log();
    // One line per attempt: two failures and the delivery.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_THAT(log, HasSubstr("fehlgeschlagen: 451 4.7.1 Bitte spaeter"));
    EXPECT_THAT(result.err, HasSubstr("Neuer Versuch (2 von 4) in 0 s."));
}

TEST(ScriptingTest, APermanentFailureIsNotTriedAgain)
{
    SmtpResponder responder;
    // The leading 5 marks the refusal as permanent, unlike the 451 of a greylisting server.
    responder.replies["RCPT"] = "550 5.1.1 Unbekannt";
    FakeServer server(responder);
    InstalledProgram sendolin(server.Port());
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/RETRY:3,0", "/sofort"});
    EXPECT_EQ(result.exitStatus, 67);
    // "/RETRY:3,0" would allow three more attempts, so a single connection shows that none was
    // made.
    EXPECT_EQ(server.Connections().size(), 1U);
}

} // namespace
