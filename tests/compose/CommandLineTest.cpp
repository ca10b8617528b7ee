// The command line as a table of arguments and what they ask for.
#include "window/AppTests.h"

#include "compose/CommandLine.h"

namespace sendolin::test {

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void optionsMatchByPrefixWithoutRegardToCase()
    {
        const CommandLine c = ParseCommandLine({"/e: ich@example.com ", "/S:Betreff", "/n:Name", "/r:x@example.com",
                                                 "/t:a@example.com", "/cc:b@example.com", "/bcc:c@example.com",
                                                 "/SoFoRt", "/dd", "/anmelden", "unbekannt", "/X:1"});
        QCOMPARE(*c.email, std::string("ich@example.com"));
        QCOMPARE(*c.subject, std::string("Betreff"));
        QCOMPARE(*c.name, std::string("Name"));
        QCOMPARE(*c.replyTo, std::string("x@example.com"));
        QCOMPARE(*c.to, std::string("a@example.com"));
        QCOMPARE(*c.cc, std::string("b@example.com"));
        QCOMPARE(*c.bcc, std::string("c@example.com"));
        QVERIFY(c.sendImmediately);
        QVERIFY(c.signIn);
        QCOMPARE(c.subjectStamp, 'D');
    }

    // A script written in a code page hands over its bytes: text values are
    // read in it, as body files are; file paths stay the bytes they are.
    void textValuesThatAreNotUtf8AreReadInTheCodePage()
    {
        const CommandLine c = ParseCommandLine({"/s:Gr\xFC\xDF" "e", "/N:J\xFCrgen", "/T:Gr\xC3\xBC\xC3\x9F" "e",
                                                 "/A:K\xF6ln.txt"});
        QCOMPARE(*c.subject, std::string("Grüße"));
        QCOMPARE(*c.name, std::string("Jürgen"));
        QCOMPARE(*c.to, std::string("Grüße"));
        QCOMPARE(c.attachments.at(0), std::string("K\xF6ln.txt"));
    }

    // Unlike the older options, the sign-in is asked for by the whole word only.
    void signingInIsNotAskedForByALongerWordOrAfterTwoDashes()
    {
        QVERIFY(!ParseCommandLine({"/ANMELDENX"}).signIn);
        QVERIFY(!ParseCommandLine({"/A:anmelden.txt"}).signIn);
        QVERIFY(!ParseCommandLine({"--", "/ANMELDEN"}).signIn);
    }

    void theLastOccurrenceCountsExceptForAttachments()
    {
        const CommandLine c = ParseCommandLine({"/s:eins", "/A:a.txt", "/s:zwei", "/A:b.txt", "/DA", "/DQ"});
        QCOMPARE(*c.subject, std::string("zwei"));
        QCOMPARE(c.attachments, (std::vector<std::string>{"a.txt", "b.txt"}));
        QCOMPARE(c.subjectStamp, 'A');
    }

    void longValuesAndEveryScriptReachTheMessageWhole()
    {
        const std::string longText = std::string(150, 'x') + " Grüße „Отчёт“ Łódź 日本語 🎉";
        const std::string longPath = "/tmp/Отчёты/" + std::string(140, 'p') + ".txt";
        const CommandLine c = ParseCommandLine({"/s:" + longText, "/N:" + longText, "/E:" + longText,
                                                 "/R:" + longText, "/A:" + longPath, "/B:" + longPath,
                                                 "/INI:" + longPath, "/T:" + longText});
        QCOMPARE(*c.subject, longText);
        QCOMPARE(*c.name, longText);
        QCOMPARE(*c.email, longText);
        QCOMPARE(*c.replyTo, longText);
        QCOMPARE(c.attachments.front(), longPath);
        QCOMPARE(c.bodyFiles.front(), longPath);
        QCOMPARE(c.iniFiles.front(), longPath);
        QCOMPARE(*c.to, longText);
    }

    // Files a desktop drops on the program may lie anywhere, "/Daten" or
    // "/sofort-Ordner" included: after "--" nothing is taken as an option.
    void afterTwoDashesEveryArgumentIsAnAttachment()
    {
        const CommandLine c = ParseCommandLine(
            {"/A:a.txt", "/T:a@example.com", "--", "/Daten/b.pdf", "/sofort-Ordner/c.txt", "/T:d", "--", "--help"});
        QCOMPARE(c.attachments,
                 (std::vector<std::string>{"a.txt", "/Daten/b.pdf", "/sofort-Ordner/c.txt", "/T:d", "--", "--help"}));
        QCOMPARE(*c.to, std::string("a@example.com"));
        QCOMPARE(c.subjectStamp, '\0');
        QVERIFY(!c.sendImmediately);
        QVERIFY(!c.showHelp);
    }

    void pathsAreNotTrimmed()
    {
        const CommandLine c = ParseCommandLine({"/A: a b.txt "});
        QCOMPARE(c.attachments.front(), std::string(" a b.txt "));
    }

    void helpIsAskedForInThreeWays_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("slash") << "/?";
        QTest::newRow("short") << "-h";
        QTest::newRow("long") << "--help";
    }
    void helpIsAskedForInThreeWays()
    {
        QFETCH(QString, argument);
        QVERIFY(ParseCommandLine({argument.toStdString()}).showHelp);
    }

    void helpListsTheOptionsAndTheFilesInUse()
    {
        const std::string help = CommandLineHelp({"/home/ich/.config/sendolin/Mail.ini", "/var/log/Email.log"});
        QVERIFY(help.find("/sofort") != std::string::npos);
        QVERIFY(help.find("/ANMELDEN") != std::string::npos);
        QVERIFY(help.find("\n  Einstellungen  /home/ich/.config/sendolin/Mail.ini\n") != std::string::npos);
        QVERIFY(help.find("\n  Protokoll      /var/log/Email.log\n") != std::string::npos);
    }
};

static RegisterAppTest<CommandLineTest> registerCommandLine("CommandLine");

} // namespace sendolin::test

#include "CommandLineTest.moc"
