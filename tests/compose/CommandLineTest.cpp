// The command line as a table of arguments and what they ask for.
#include "compose/CommandLine.h"
#include "compose/RetryPolicy.h"
#include "platform/Error.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {

TEST(CommandLineTest, OptionsMatchByPrefixWithoutRegardToCase)
{
    // Besides the mixed case, the list holds two arguments nobody knows, "unbekannt" and "/Y:1".
    // They are passed over without an error and without disturbing the others. The spaces around
    // the value of "/e:" are trimmed.
    const CommandLine c = ParseCommandLine({"/e: ich@example.com ", "/S:Betreff", "/n:Name", "/r:x@example.com",
                                            "/t:a@example.com", "/cc:b@example.com", "/bcc:c@example.com", "/SoFoRt",
                                            "/dd", "/anmelden", "unbekannt", "/Y:1"});
    EXPECT_EQ(c.email, std::string("ich@example.com"));
    EXPECT_EQ(c.subject, std::string("Betreff"));
    EXPECT_EQ(c.name, std::string("Name"));
    EXPECT_EQ(c.replyTo, std::string("x@example.com"));
    EXPECT_EQ(c.to, std::string("a@example.com"));
    EXPECT_EQ(c.cc, std::string("b@example.com"));
    EXPECT_EQ(c.bcc, std::string("c@example.com"));
    EXPECT_TRUE(c.sendImmediately);
    EXPECT_TRUE(c.signIn);
    // The letter is stored as a capital even though "/dd" was written small.
    EXPECT_EQ(c.subjectStamp, 'D');
}

// A script written in a code page hands over its bytes: text values are
// read in it, as body files are; file paths stay the bytes they are.
TEST(CommandLineTest, TextValuesThatAreNotUtf8AreReadInTheCodePage)
{
    // The literals are split before "e" because a hex escape takes in all hex digits that follow:
    // "\xDFe" would be one escape too large for a char. The bytes FC and DF are ü and ß in code
    // page 1252. The value of "/T:" is already valid UTF-8 and must not be converted a second
    // time.
    const CommandLine c = ParseCommandLine({"/s:Gr\xFC\xDF"
                                            "e",
                                            "/N:J\xFCrgen",
                                            "/T:Gr\xC3\xBC\xC3\x9F"
                                            "e",
                                            "/A:K\xF6ln.txt"});
    EXPECT_EQ(c.subject, std::string("Grüße"));
    EXPECT_EQ(c.name, std::string("Jürgen"));
    EXPECT_EQ(c.to, std::string("Grüße"));
    // The byte F6 stays as it is. A POSIX file name is a sequence of bytes, and the converted name
    // would point to a different file.
    EXPECT_EQ(c.attachments.at(0).path, std::string("K\xF6ln.txt"));
}

// Unlike the older options, the sign-in is asked for by the whole word only.
TEST(CommandLineTest, SigningInIsNotAskedForByALongerWordOrAfterTwoDashes)
{
    // Three near misses: the word with a letter too many, the word as part of an attachment's
    // name, and the exact word after "--", where it is a file name.
    EXPECT_TRUE(!ParseCommandLine({"/ANMELDENX"}).signIn);
    EXPECT_TRUE(!ParseCommandLine({"/A:anmelden.txt"}).signIn);
    EXPECT_TRUE(!ParseCommandLine({"--", "/ANMELDEN"}).signIn);
}

// "/TEST" checks the settings, "/TEST:MAIL" sends the test message too;
// a longer word or another value is no test.
TEST(CommandLineTest, TheConnectionTestIsAskedForWithOrWithoutTheTestMessage)
{
    // The option has three states: nullopt is no test at all, None a test without a message, and
    // ToSender a test that mails one to the sender. Code that only asks whether the message is
    // None would confuse the first two.
    EXPECT_EQ(ParseCommandLine({"/test"}).connectionTest, TestMessage::None);
    EXPECT_EQ(ParseCommandLine({"/TEST:mail"}).connectionTest, TestMessage::ToSender);
    EXPECT_EQ(ParseCommandLine({"/TESTS"}).connectionTest, std::nullopt);
    EXPECT_EQ(ParseCommandLine({"/T:test@example.com"}).connectionTest, std::nullopt);
    EXPECT_EQ(ParseCommandLine({"--", "/TEST"}).connectionTest, std::nullopt);
    EXPECT_EQ(ParseCommandLine({"/TEST"}).to, std::nullopt);
    try {
        ParseCommandLine({"/TEST:MAILS"});
        ADD_FAILURE() << "/TEST:MAILS was taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), FailureKind::Usage);
        EXPECT_EQ(e.Message(), "Die Angabe „/TEST:MAILS“ ist ungültig: erlaubt ist nur /TEST:MAIL.");
    }
}

TEST(CommandLineTest, TheLastOccurrenceCountsExceptForAttachments)
{
    // "/s:" is given twice and the later value stays, while both attachments are kept in order.
    // "/DQ" names no known stamp, so it does not count as a later occurrence and the 'A' of "/DA"
    // remains.
    const CommandLine c = ParseCommandLine({"/s:eins", "/A:a.txt", "/s:zwei", "/A:b.txt", "/DA", "/DQ"});
    EXPECT_EQ(c.subject, std::string("zwei"));
    EXPECT_EQ(c.attachments, (std::vector<AttachmentOption>{{"a.txt"}, {"b.txt"}}));
    EXPECT_EQ(c.subjectStamp, 'A');
}

// "/INI:" is not "/I:" with a file name beginning "NI:".
TEST(CommandLineTest, TheLastHtmlFileCountsAndEveryInlineFile)
{
    const CommandLine c =
        ParseCommandLine({"/H:a.html", "/I:logo.png", "/h:b.html", "/i: foto.jpg", "/INI:andere.ini"});
    EXPECT_EQ(c.htmlFile, std::string("b.html"));
    // The space before foto.jpg is kept: these values are paths, and a file name may begin with a
    // space.
    EXPECT_EQ(c.inlineFiles, (std::vector<std::string>{"logo.png", " foto.jpg"}));
    EXPECT_EQ(c.iniFiles, (std::vector<std::string>{"andere.ini"}));
}

TEST(CommandLineTest, LongValuesAndEveryScriptReachTheMessageWhole)
{
    // More than 150 characters, with letters of two, three and four bytes in UTF-8. A fixed buffer
    // or a cut at a byte count would shorten the text or split a character.
    const std::string longText = std::string(150, 'x') + " Grüße „Отчёт“ Łódź 日本語 🎉";
    const std::string longPath = "/tmp/Отчёты/" + std::string(140, 'p') + ".txt";
    const CommandLine c = ParseCommandLine({"/s:" + longText, "/N:" + longText, "/E:" + longText, "/R:" + longText,
                                            "/A:" + longPath, "/B:" + longPath, "/INI:" + longPath, "/T:" + longText});
    EXPECT_EQ(c.subject, longText);
    EXPECT_EQ(c.name, longText);
    EXPECT_EQ(c.email, longText);
    EXPECT_EQ(c.replyTo, longText);
    EXPECT_EQ(c.attachments.front().path, longPath);
    EXPECT_EQ(c.bodyFiles.front(), longPath);
    EXPECT_EQ(c.iniFiles.front(), longPath);
    EXPECT_EQ(c.to, longText);
}

// Files a desktop drops on the program may lie anywhere, "/Daten" or
// "/sofort-Ordner" included: after "--" nothing is taken as an option.
TEST(CommandLineTest, AfterTwoDashesEveryArgumentIsAnAttachment)
{
    // The two options before "--" are still read as usual. The second "--" has no special meaning
    // any more and becomes an attachment like the rest.
    const CommandLine c = ParseCommandLine(
        {"/A:a.txt", "/T:a@example.com", "--", "/Daten/b.pdf", "/sofort-Ordner/c.txt", "/T:d", "--", "--help"});
    EXPECT_EQ(c.attachments, (std::vector<AttachmentOption>{
                                 {"a.txt"}, {"/Daten/b.pdf"}, {"/sofort-Ordner/c.txt"}, {"/T:d"}, {"--"}, {"--help"}}));
    EXPECT_EQ(c.to, std::string("a@example.com"));
    // Read as options, "/Daten/b.pdf" would begin like the stamp option "/DA" and
    // "/sofort-Ordner/c.txt" like "/sofort". No stamp and no immediate send show that neither was
    // looked at in that way.
    EXPECT_EQ(c.subjectStamp, '\0');
    EXPECT_TRUE(!c.sendImmediately);
    EXPECT_TRUE(!c.showHelp);
}

TEST(CommandLineTest, PathsAreNotTrimmed)
{
    const CommandLine c = ParseCommandLine({"/A: a b.txt "});
    EXPECT_EQ(c.attachments.front().path, std::string(" a b.txt "));
}

TEST(CommandLineTest, HelpIsAskedForInThreeWays)
{
    for (const char* argument : {"/?", "-h", "--help"})
        EXPECT_TRUE(ParseCommandLine({argument}).showHelp) << argument;
}

TEST(CommandLineTest, HelpListsTheOptionsAndTheFilesInUse)
{
    // The two paths are the settings file and then the log. The checks further down include the
    // line ends and the spaces, so they also hold the two paths in one column.
    const std::string help = CommandLineHelp({"/home/ich/.config/sendolin/Mail.ini", "/var/log/Email.log"});
    EXPECT_TRUE(help.find("/sofort") != std::string::npos);
    EXPECT_TRUE(help.find("/ANMELDEN") != std::string::npos);
    EXPECT_TRUE(help.find("/TEST:MAIL") != std::string::npos);
    EXPECT_TRUE(help.find("\n  Einstellungen  /home/ich/.config/sendolin/Mail.ini\n") != std::string::npos);
    EXPECT_TRUE(help.find("\n  Protokoll      /var/log/Email.log\n") != std::string::npos);
}

// The newer options, each with a value that works and one that is refused
// as a usage error.
TEST(CommandLineTest, ScriptOptionsTakeTheirValuesOrRefuseThemAsUsageErrors)
{
    // Values are tidied as they are taken in. "X-Beleg:  RE 4711 " loses the extra space after the
    // colon and the one at its end, "success, failure" becomes "SUCCESS,FAILURE", and RET=hdrs is
    // split off into its own member. The question mark in "/A?:" sets the second member of the
    // attachment option.
    const CommandLine c = ParseCommandLine({"/X:X-Beleg:  RE 4711 ", "/x:X-Kunde:K-1", "/DSN:success, failure,RET=hdrs",
                                            "/RETRY:3", "/A?:*.pdf", "/B:-", "/json", "/EML:aus.eml"});
    EXPECT_EQ(c.extraFields, (std::vector<std::string>{"X-Beleg: RE 4711", "X-Kunde: K-1"}));
    ASSERT_TRUE(c.dsn.has_value());
    EXPECT_EQ(c.dsn->notify, "SUCCESS,FAILURE");
    EXPECT_EQ(c.dsn->ret, "HDRS");
    ASSERT_TRUE(c.retry.has_value());
    EXPECT_EQ(c.retry->retries, 3);
    // Without a second number the first wait is 30 seconds; "/RETRY:2,5" further down asks for two
    // retries and a first wait of 5.
    EXPECT_EQ(c.retry->firstWait, std::chrono::seconds(30));
    EXPECT_EQ(c.attachments, (std::vector<AttachmentOption>{{"*.pdf", true}}));
    EXPECT_EQ(c.bodyFiles, (std::vector<std::string>{kStandardInput}));
    EXPECT_TRUE(c.printRecord);
    EXPECT_EQ(c.messageFile, std::string("aus.eml"));
    EXPECT_EQ(ParseCommandLine({"/RETRY:2,5"}).retry->firstWait, std::chrono::seconds(5));
    EXPECT_EQ(ParseCommandLine({"/DSN:NEVER"}).dsn->notify, "NEVER");

    // Refused in turn: a field without a colon, a name with a space, three fields barred whatever
    // their case (From, Content-Type, Bcc), NEVER together with another condition, an unknown
    // condition, a negative count, a wait that is no number, a missing count, and an empty field
    // name.
    for (const char* refused :
         {"/X:kein Name", "/X:Leer Zeichen: x", "/X:From: ich", "/X:content-type: text/html", "/X:Bcc: a@b.c",
          "/DSN:NEVER,SUCCESS", "/DSN:IMMER", "/RETRY:-1", "/RETRY:3,x", "/RETRY:", "/X:: Wert"}) {
        try {
            ParseCommandLine({refused});
            ADD_FAILURE() << refused << " was taken";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), FailureKind::Usage) << refused;
            EXPECT_NE(e.Message().find("ist ungültig"), std::string::npos) << e.Message();
        }
    }
}

// "@datei" stands for its lines, "/T:@datei" for its addresses: UTF-8 with
// or without a byte-order mark, comments and empty lines left out.
TEST(CommandLineTest, OptionFilesAndAddressFilesGiveTheirLines)
{
    // The address file has a byte-order mark, CRLF line ends, a comment, an empty line and spaces
    // around an address. All of that has to go, and the remaining lines are joined with ", " into
    // one recipient list.
    TempDir dir;
    const std::string addresses =
        dir.Write("an.txt", "\xEF\xBB\xBF# Verteiler\r\nJörg <j@example.com>\r\n\r\n  b@example.com \r\n");
    // One line is one argument, with no shell in between: the spaces need no quoting, and the
    // quotation marks stay part of the subject. A line may itself name an address file.
    const std::string options =
        dir.Write("optionen.txt", "# Auftrag\n/s:\"Grüße\" an alle\n\n/T:@" + addresses + "\n/sofort\n");
    // The lines of the file take the place of the argument that names it, so its "/s:" comes after
    // "/s:alt" and wins. After "--" a leading @ is part of a file name, and the file need not
    // exist.
    const CommandLine c = ParseCommandLine({"/s:alt", "@" + options, "--", "@keine-optionsdatei"});
    EXPECT_EQ(c.subject, std::string("\"Grüße\" an alle"));
    EXPECT_EQ(c.to, std::string("Jörg <j@example.com>, b@example.com"));
    EXPECT_TRUE(c.sendImmediately);
    EXPECT_EQ(c.attachments, (std::vector<AttachmentOption>{{"@keine-optionsdatei"}}));

    // The file's only line names the file itself. Reading it has to end in an error instead of
    // going round until the stack is used up.
    const std::string self = dir.Write("selbst.txt", "@" + dir.File("selbst.txt") + "\n");
    EXPECT_THROW(ParseCommandLine({"@" + self}), Error) << "a file that names itself ends";
    try {
        // An unreadable list is a failure of an input file, not a usage error: the option itself
        // was written correctly.
        ParseCommandLine({"/T:@/nonexistent/liste.txt"});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), FailureKind::InputFile);
    }
}

TEST(CommandLineTest, RetryWaitsDoubleUpToAQuarterOfAnHour)
{
    // The first wait is doubled for each further retry: the fifth waits 30 * 16 = 480 seconds, and
    // the sixth would wait 960 but is held at 900. Retries are counted from 1.
    const RetryPolicy policy{10, std::chrono::seconds(30)};
    const int expected[] = {30, 60, 120, 240, 480, 900, 900};
    for (int retry = 1; retry <= 7; ++retry)
        EXPECT_EQ(RetryWait(policy, retry).count(), expected[retry - 1]) << retry;
    // Doubling zero gives zero, so a first wait of 0 means retrying without a pause each time.
    EXPECT_EQ(RetryWait({3, std::chrono::seconds(0)}, 3).count(), 0);
}

} // namespace sendolin::test
