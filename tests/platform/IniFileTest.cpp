/*
 * Drives the reading and writing of INI settings on real files in temporary folders. Most tests
 * lay down a starting text, act on it through IniFile and then compare either the values read back
 * or the raw bytes on disk, so that spacing, line ends and encoding are held fixed as well as
 * values. Two table-driven suites repeat this for kinds of line end and for values that contain a
 * line break. The tests make their own folders and share no files, so they may run in any order.
 */
#include "platform/IniFile.h"

#include "platform/PlatformErrors.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace sendolin::platform;
using sendolin::test::TempDir;

TEST(IniFileTest, AbsentFileSectionOrKeyGivesTheDefault)
{
    TempDir dir;
    // dir.File only forms the path, so this object stands for a file that does not exist; reading
    // through it raises no error.
    IniFile missing(dir.File("Mail.ini"));
    EXPECT_EQ(missing.ReadString("Smtp", "ServerName", "smtp.example.com"), "smtp.example.com");
    EXPECT_EQ(missing.ReadInteger("Smtp", "ServerPort", 25), 25);

    IniFile ini(dir.Write("Mail.ini", "[Smtp]\r\nServerName=mail.test\r\n"));
    // ServerName is present, but under [Smtp]; a lookup must not stray into another section.
    EXPECT_EQ(ini.ReadString("Email", "ServerName", "d"), "d");
    EXPECT_EQ(ini.ReadString("Smtp", "ServerUser", "your_login"), "your_login");
}

// A run reads its settings file once: every value comes from the file as it
// was then, also after the file has changed or gone, and an absent file is
// a content without keys.
TEST(IniFileTest, TheContentIsTheFileAsItWasRead)
{
    TempDir dir;
    IniFile file(dir.Write("Mail.ini", "[Smtp]\r\nServerName=alt.test\r\nServerPort=25\r\n"));
    const IniContent content = file.Read();

    // The file first gets another value and is then deleted. The content taken above must notice
    // neither, so the reads below still give alt.test and 25.
    file.WriteString("Smtp", "ServerName", "neu.test");
    std::remove(dir.File("Mail.ini").c_str());

    EXPECT_EQ(content.ReadString("smtp", "servername", ""), "alt.test");
    EXPECT_EQ(content.ReadInteger("Smtp", "ServerPort", 0), 25);
    EXPECT_EQ(content.FileName(), dir.File("Mail.ini"));
    // A fresh read of the deleted file gives the default, which also shows that the removal took
    // effect.
    EXPECT_EQ(IniContent::Read(dir.File("Mail.ini")).ReadString("Smtp", "ServerName", "keiner"), "keiner");
}

TEST(IniFileTest, NamesMatchWithoutRegardToCase)
{
    TempDir dir;
    // Besides case, the text covers a comment line, indentation, and spaces around the equals sign
    // and at the line's end; none of these may end up in the name or the value.
    IniFile ini(dir.Write("Mail.ini", "; settings\n[smtp]\n  servername = mail.test  \nSMTPAuthenticationType=0x1A\n"
                                      "Bad=12x\n[Email]\nPersonalemail=a@b.de\nempty=\n"));
    EXPECT_EQ(ini.ReadString("SMTP", "ServerName", ""), "mail.test");
    // The 0x prefix is read as hexadecimal: 0x1A = 1 * 16 + 10 = 26.
    EXPECT_EQ(ini.ReadInteger("Smtp", "smtpauthenticationtype", 0), 26);
    // 12x is no number as a whole, so the default 7 comes back and not the leading 12.
    EXPECT_EQ(ini.ReadInteger("Smtp", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadString("email", "PersonalEmail", ""), "a@b.de");
    EXPECT_EQ(ini.ReadString("Email", "Empty", "default"), "") << "a present empty value is no default";
}

TEST(IniFileTest, WritesReadBackWhateverTheCase)
{
    TempDir dir;
    IniFile ini(dir.File("Mail.ini"));
    ini.WriteString("Email", "Personalemail", "ich@example.com");
    ini.WriteInteger("Smtp", "SMTPAuthenticationType", -1);
    // This names the key of the first write in another case. It replaces that line instead of
    // adding a second one, and the line takes the new spelling while the header stays [Email].
    ini.WriteString("EMAIL", "personalEMAIL", "du@example.com");
    EXPECT_EQ(ini.ReadString("email", "PersonalEmail", ""), "du@example.com");
    EXPECT_EQ(ini.ReadInteger("smtp", "smtpauthenticationtype", 0), -1);
    EXPECT_EQ(TempDir::Read(ini.FileName()),
              "[Email]\r\npersonalEMAIL=du@example.com\r\n[Smtp]\r\nSMTPAuthenticationType=-1\r\n");
}

TEST(IniFileTest, WritingKeepsEveryOtherLinesText)
{
    TempDir dir;
    const std::string original = "; Sendolin\n"
                                 "[Smtp]\n"
                                 "ServerName = alt.example\n"
                                 "Unknown=keep me\n"
                                 "; comment in the section\n"
                                 "\n"
                                 "[Email]\n"
                                 "realname=Ren\xE9\n";
    IniFile ini(dir.Write("Mail.ini", original));
    // The replaced line is written anew as name=value, so the spaces around the equals sign go and
    // the key takes the caller's spelling.
    ini.WriteString("smtp", "servername", "neu.example");
    // A new key goes after the section's last line with text and before the blank line, which
    // keeps the gap in front of [Email].
    ini.WriteString("Smtp", "ServerPort", "587");
    // A section that does not exist yet is added at the end of the file.
    ini.WriteString("Optionen", "Sentobjects", "Gesendet");
    EXPECT_EQ(TempDir::Read(ini.FileName()),
              "; Sendolin\n"
              "[Smtp]\n"
              "servername=neu.example\n"
              "Unknown=keep me\n"
              "; comment in the section\n"
              "ServerPort=587\n"
              "\n"
              "[Email]\n"
              "realname=René\n" // the same text, now in UTF-8 like the rest
              "[Optionen]\n"
              "Sentobjects=Gesendet\n");
}

TEST(IniFileTest, AFileWithoutFinalLineEndGainsOneBeforeANewLine)
{
    TempDir dir;
    IniFile ini(dir.Write("Mail.ini", "[Smtp]\r\nServerName=a"));
    // Without a line end put in first, the two entries would run together as
    // ServerName=aServerUser=u.
    ini.WriteString("Smtp", "ServerUser", "u");
    EXPECT_EQ(TempDir::Read(ini.FileName()), "[Smtp]\r\nServerName=a\r\nServerUser=u\r\n");
}

TEST(IniFileTest, AReadOnlyFileIsNotWrittenAndKeepsItsContent)
{
    TempDir dir;
    const std::string path = dir.Write("Mail.ini", "[Smtp]\nServerName=a\n");
    ::chmod(path.c_str(), 0444);
    IniFile ini(path);
    try {
        // Renaming a new copy over the file would need only a writable folder, so the file's own
        // mode has to be what stops this write.
        ini.WriteString("Smtp", "ServerName", "b");
        FAIL() << "no error raised";
    } catch (const IniFileError& e) {
        EXPECT_EQ(e.Message(), "In " + path + " kann nicht geschrieben werden");
    }
    EXPECT_EQ(TempDir::Read(path), "[Smtp]\nServerName=a\n");
}

TEST(IniFileTest, AFileInAMissingFolderCannotBeWritten)
{
    TempDir dir;
    IniFile ini(dir.File("fehlt/Mail.ini"));
    // The missing folder is not created on the way; the write reports an error instead.
    EXPECT_THROW(ini.WriteString("Smtp", "ServerName", "b"), IniFileError);
}

TEST(IniFileTest, WritingLeavesNoTemporaryFileBehind)
{
    TempDir dir;
    IniFile ini(dir.File("Mail.ini"));
    ini.WriteString("Smtp", "ServerName", "a");
    ini.WriteString("Smtp", "ServerName", "b");
    // The lock file stays on purpose (platform/FileLock.h); nothing else may.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Mail.ini", "Mail.ini.lock"}));
}

TEST(IniFileTest, AChangeSeesTheCurrentValueAndMayLeaveTheFileAlone)
{
    TempDir dir;
    const std::string path = dir.Write("Mail.ini", "[OAuth2]\nToken=t-1\n");
    IniFile ini(path);
    std::vector<std::string> seen;
    // The function gets the current value and returns the new one; nullopt means that nothing is
    // to be written. It records what it was given, so the test can check that each call saw the
    // file's state of that moment.
    auto replaceT1 = [&](const std::string& current) -> std::optional<std::string> {
        seen.push_back(current);
        return current == "t-1" ? std::optional<std::string>("t-2") : std::nullopt;
    };
    ini.ChangeString("OAuth2", "Token", replaceT1);
    ini.ChangeString("OAuth2", "Token", replaceT1);
    // An absent key is passed as an empty string. The function answers nullopt to it, so no Other=
    // line may appear in the file.
    ini.ChangeString("OAuth2", "Other", replaceT1);
    EXPECT_EQ(seen, (std::vector<std::string>{"t-1", "t-2", ""}));
    EXPECT_EQ(TempDir::Read(path), "[OAuth2]\nToken=t-2\n");
    // A value returned by the function is held to the same rule as a written one: with its line
    // break, this one would add a line b=c to the section.
    EXPECT_THROW(ini.ChangeString("OAuth2", "Token", [](const std::string&) { return std::string("a\nb=c"); }),
                 sendolin::Error);
    EXPECT_EQ(TempDir::Read(path), "[OAuth2]\nToken=t-2\n");
}

TEST(IniFileTest, Utf8WithOrWithoutMarkAndCodePage1252GiveTheSameSettings)
{
    const std::string lines = "[Smtp]\r\nServerName=mail.test\r\n[Email]\r\nRealname=Jörg Weiß – „Büro“ €\r\n";
    // The three entries hold the same text in different bytes. In code page 1252 the ö is the
    // single byte F6, which never occurs in UTF-8, so those bytes cannot pass for it. The literal
    // is split after \x84 because the escape would otherwise take the following B as another hex
    // digit.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8", lines},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + lines},
        {"code page 1252", "[Smtp]\r\nServerName=mail.test\r\n[Email]\r\nRealname=J\xF6rg Wei\xDF \x96 \x84"
                           "B\xFCro\x93 \x80\r\n"},
    };
    for (const auto& file : files) {
        TempDir dir;
        IniFile ini(dir.Write("Mail.ini", file.bytes));
        EXPECT_EQ(ini.ReadString("Smtp", "ServerName", ""), "mail.test") << file.name;
        EXPECT_EQ(ini.ReadString("Email", "Realname", ""), "Jörg Weiß – „Büro“ €") << file.name;
    }
}

TEST(IniFileTest, AWriteTurnsAFileInCodePage1252IntoUtf8AndKeepsAMark)
{
    TempDir dir;
    IniFile old(dir.Write("Mail.ini", "[Email]\r\nRealname=J\xF6rg\r\nOrt=K\xF6ln\r\n"));
    // Code page 1252 has no Ł, so the new value could not be stored in the old encoding. The
    // untouched line Ort=Köln must be converted too, or the file would mix two encodings.
    old.WriteString("Email", "Realname", "Łukasz");
    EXPECT_EQ(TempDir::Read(old.FileName()), "[Email]\r\nRealname=Łukasz\r\nOrt=Köln\r\n");

    IniFile marked(dir.Write("Marked.ini", "\xEF\xBB\xBF[Email]\r\nOrt=Köln\r\n"));
    marked.WriteString("Email", "Realname", "Отчёт");
    // The mark stays at the very front, once, and does not keep [Email] from being recognized as
    // the first line.
    EXPECT_EQ(TempDir::Read(marked.FileName()), "\xEF\xBB\xBF[Email]\r\nOrt=Köln\r\nRealname=Отчёт\r\n");
}

struct LineEndCase {
    // Used as the test's name suffix, where GoogleTest wants letters and digits only.
    const char* name;
    const char* content;
    const char* afterWrite; // once ServerUser=u is added to [Smtp]
};

// CR LF from Windows, LF from Linux, CR from old Macs, and files edited on
// more than one of them. New lines end like the file's first line.
const LineEndCase kLineEndCases[] = {
    {"CrLf", "[Smtp]\r\nServerName=a\r\n[Email]\r\nRealname=R\r\n",
     "[Smtp]\r\nServerName=a\r\nServerUser=u\r\n[Email]\r\nRealname=R\r\n"},
    {"Lf", "[Smtp]\nServerName=a\n[Email]\nRealname=R\n", "[Smtp]\nServerName=a\nServerUser=u\n[Email]\nRealname=R\n"},
    {"CrOnly", "[Smtp]\rServerName=a\r[Email]\rRealname=R\r",
     "[Smtp]\rServerName=a\rServerUser=u\r[Email]\rRealname=R\r"},
    {"CrOnlyWithoutFinalLineEnd", "[Smtp]\rServerName=a\r[Email]\rRealname=R",
     "[Smtp]\rServerName=a\rServerUser=u\r[Email]\rRealname=R"},
    {"Mixed", "[Smtp]\rServerName=a\n[Email]\r\nRealname=R\n",
     "[Smtp]\rServerName=a\nServerUser=u\r[Email]\r\nRealname=R\n"},
    {"LfThenCrIsTwoLineEnds", "[Smtp]\n\rServerName=a\n\r[Email]\rRealname=R",
     "[Smtp]\n\rServerName=a\nServerUser=u\n\r[Email]\rRealname=R"},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const LineEndCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class IniLineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(IniLineEndTest, EveryKindOfLineEndSeparatesLines)
{
    TempDir dir;
    IniFile ini(dir.Write("Mail.ini", GetParam().content));
    EXPECT_EQ(ini.ReadString("Smtp", "ServerName", "-"), "a");
    EXPECT_EQ(ini.ReadString("Email", "Realname", "-"), "R");
    EXPECT_EQ(ini.ReadString("Email", "ServerName", "-"), "-") << "the section ends at [Email]";

    // In the Mixed case the first line ends in CR, so the new line does too, while ServerName=a
    // keeps its LF. In LfThenCrIsTwoLineEnds the CR after the LF ends an empty line of its own;
    // the new line goes before that empty line and ends in LF.
    ini.WriteString("Smtp", "ServerUser", "u");
    EXPECT_EQ(TempDir::Read(ini.FileName()), GetParam().afterWrite);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, IniLineEndTest, ::testing::ValuesIn(kLineEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineBreakInValueCase {
    const char* name;
    const char* value;
};

const LineBreakInValueCase kLineBreakInValueCases[] = {
    {"Cr", "a\rb"},
    {"Lf", "a\nb"},
    {"CrLfStartingASection", "mail.example\r\n[Email]\r\nPersonalEmail=mallory@example.com"},
    {"TrailingLf", "a\n"},
};

void PrintTo(const LineBreakInValueCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class IniLineBreakInValueTest : public ::testing::TestWithParam<LineBreakInValueCase> {
protected:
    // Both writes refuse, the secret one without making the file first.
    static void ExpectRefused(const std::string& path, const std::string& value)
    {
        IniFile ini(path);
        const std::string message =
            "Der Wert von ServerName enthält einen Zeilenumbruch und kann nicht in " + path + " gespeichert werden";
        // The two members have the same signature, so one loop can call both through a member
        // pointer.
        for (auto write : {&IniFile::WriteString, &IniFile::WriteSecret}) {
            try {
                (ini.*write)("Smtp", "ServerName", value);
                // ADD_FAILURE records the failure and goes on, so the second write is still tried;
                // FAIL would leave the function here.
                ADD_FAILURE() << "no error raised";
            } catch (const sendolin::Error& e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
    }
};

TEST_P(IniLineBreakInValueTest, IsRefusedAndTheFileStaysAsItWas)
{
    TempDir dir;
    const std::string original = "[Smtp]\r\nServerName=alt\r\n";
    const std::string path = dir.Write("Mail.ini", original);
    ExpectRefused(path, GetParam().value);
    EXPECT_EQ(TempDir::Read(path), original);
    // Written raw, the CrLfStartingASection value would have opened an [Email] section with this
    // very key in it.
    EXPECT_EQ(IniFile(path).ReadString("Email", "PersonalEmail", "-"), "-");
}

TEST_P(IniLineBreakInValueTest, IsRefusedAndNoFileIsMade)
{
    TempDir dir;
    ExpectRefused(dir.File("Mail.ini"), GetParam().value);
    // The folder must be quite empty. A successful write leaves Mail.ini.lock behind, so the
    // refusal has to come before even the lock file is made.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Values, IniLineBreakInValueTest, ::testing::ValuesIn(kLineBreakInValueCases),
                         [](const auto& info) { return std::string(info.param.name); });
