// The command line as a table of arguments and what they ask for.
#include "compose/CommandLine.h"

#include <gtest/gtest.h>

namespace sendolin::test {

TEST(CommandLineTest, OptionsMatchByPrefixWithoutRegardToCase)
{
    const CommandLine c = ParseCommandLine({"/e: ich@example.com ", "/S:Betreff", "/n:Name", "/r:x@example.com",
                                            "/t:a@example.com", "/cc:b@example.com", "/bcc:c@example.com", "/SoFoRt",
                                            "/dd", "/anmelden", "unbekannt", "/X:1"});
    EXPECT_EQ(c.email, std::string("ich@example.com"));
    EXPECT_EQ(c.subject, std::string("Betreff"));
    EXPECT_EQ(c.name, std::string("Name"));
    EXPECT_EQ(c.replyTo, std::string("x@example.com"));
    EXPECT_EQ(c.to, std::string("a@example.com"));
    EXPECT_EQ(c.cc, std::string("b@example.com"));
    EXPECT_EQ(c.bcc, std::string("c@example.com"));
    EXPECT_TRUE(c.sendImmediately);
    EXPECT_TRUE(c.signIn);
    EXPECT_EQ(c.subjectStamp, 'D');
}

// A script written in a code page hands over its bytes: text values are
// read in it, as body files are; file paths stay the bytes they are.
TEST(CommandLineTest, TextValuesThatAreNotUtf8AreReadInTheCodePage)
{
    const CommandLine c = ParseCommandLine({"/s:Gr\xFC\xDF"
                                            "e",
                                            "/N:J\xFCrgen",
                                            "/T:Gr\xC3\xBC\xC3\x9F"
                                            "e",
                                            "/A:K\xF6ln.txt"});
    EXPECT_EQ(c.subject, std::string("Grüße"));
    EXPECT_EQ(c.name, std::string("Jürgen"));
    EXPECT_EQ(c.to, std::string("Grüße"));
    EXPECT_EQ(c.attachments.at(0), std::string("K\xF6ln.txt"));
}

// Unlike the older options, the sign-in is asked for by the whole word only.
TEST(CommandLineTest, SigningInIsNotAskedForByALongerWordOrAfterTwoDashes)
{
    EXPECT_TRUE(!ParseCommandLine({"/ANMELDENX"}).signIn);
    EXPECT_TRUE(!ParseCommandLine({"/A:anmelden.txt"}).signIn);
    EXPECT_TRUE(!ParseCommandLine({"--", "/ANMELDEN"}).signIn);
}

TEST(CommandLineTest, TheLastOccurrenceCountsExceptForAttachments)
{
    const CommandLine c = ParseCommandLine({"/s:eins", "/A:a.txt", "/s:zwei", "/A:b.txt", "/DA", "/DQ"});
    EXPECT_EQ(c.subject, std::string("zwei"));
    EXPECT_EQ(c.attachments, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(c.subjectStamp, 'A');
}

// "/INI:" is not "/I:" with a file name beginning "NI:".
TEST(CommandLineTest, TheLastHtmlFileCountsAndEveryInlineFile)
{
    const CommandLine c =
        ParseCommandLine({"/H:a.html", "/I:logo.png", "/h:b.html", "/i: foto.jpg", "/INI:andere.ini"});
    EXPECT_EQ(c.htmlFile, std::string("b.html"));
    EXPECT_EQ(c.inlineFiles, (std::vector<std::string>{"logo.png", " foto.jpg"}));
    EXPECT_EQ(c.iniFiles, (std::vector<std::string>{"andere.ini"}));
}

TEST(CommandLineTest, LongValuesAndEveryScriptReachTheMessageWhole)
{
    const std::string longText = std::string(150, 'x') + " Grüße „Отчёт“ Łódź 日本語 🎉";
    const std::string longPath = "/tmp/Отчёты/" + std::string(140, 'p') + ".txt";
    const CommandLine c = ParseCommandLine({"/s:" + longText, "/N:" + longText, "/E:" + longText, "/R:" + longText,
                                            "/A:" + longPath, "/B:" + longPath, "/INI:" + longPath, "/T:" + longText});
    EXPECT_EQ(c.subject, longText);
    EXPECT_EQ(c.name, longText);
    EXPECT_EQ(c.email, longText);
    EXPECT_EQ(c.replyTo, longText);
    EXPECT_EQ(c.attachments.front(), longPath);
    EXPECT_EQ(c.bodyFiles.front(), longPath);
    EXPECT_EQ(c.iniFiles.front(), longPath);
    EXPECT_EQ(c.to, longText);
}

// Files a desktop drops on the program may lie anywhere, "/Daten" or
// "/sofort-Ordner" included: after "--" nothing is taken as an option.
TEST(CommandLineTest, AfterTwoDashesEveryArgumentIsAnAttachment)
{
    const CommandLine c = ParseCommandLine(
        {"/A:a.txt", "/T:a@example.com", "--", "/Daten/b.pdf", "/sofort-Ordner/c.txt", "/T:d", "--", "--help"});
    EXPECT_EQ(c.attachments,
              (std::vector<std::string>{"a.txt", "/Daten/b.pdf", "/sofort-Ordner/c.txt", "/T:d", "--", "--help"}));
    EXPECT_EQ(c.to, std::string("a@example.com"));
    EXPECT_EQ(c.subjectStamp, '\0');
    EXPECT_TRUE(!c.sendImmediately);
    EXPECT_TRUE(!c.showHelp);
}

TEST(CommandLineTest, PathsAreNotTrimmed)
{
    const CommandLine c = ParseCommandLine({"/A: a b.txt "});
    EXPECT_EQ(c.attachments.front(), std::string(" a b.txt "));
}

TEST(CommandLineTest, HelpIsAskedForInThreeWays)
{
    for (const char* argument : {"/?", "-h", "--help"})
        EXPECT_TRUE(ParseCommandLine({argument}).showHelp) << argument;
}

TEST(CommandLineTest, HelpListsTheOptionsAndTheFilesInUse)
{
    const std::string help = CommandLineHelp({"/home/ich/.config/sendolin/Mail.ini", "/var/log/Email.log"});
    EXPECT_TRUE(help.find("/sofort") != std::string::npos);
    EXPECT_TRUE(help.find("/ANMELDEN") != std::string::npos);
    EXPECT_TRUE(help.find("\n  Einstellungen  /home/ich/.config/sendolin/Mail.ini\n") != std::string::npos);
    EXPECT_TRUE(help.find("\n  Protokoll      /var/log/Email.log\n") != std::string::npos);
}

} // namespace sendolin::test
