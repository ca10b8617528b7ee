// Start-up: Mail.ini, the command line, the message defaults and the send log.
#include "FakeDialogs.h"

#include "compose/Composer.h"
#include "compose/Settings.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>

namespace sendolin::test {

namespace {

// A program folder with an optional Mail.ini, and a Composer started in it.
struct Started {
    // Mail.ini has to be in the folder before Start, which reads it. With nullptr no file is
    // written, which is a different case from a file without the key in question. Arguments go in
    // without a program name in front.
    explicit Started(const std::vector<std::string>& arguments = {}, const char* mailIni = nullptr)
    {
        if (mailIni != nullptr)
            folder.Write("Mail.ini", mailIni);
        composer = std::make_unique<Composer>(Startup{folder.Path().string(), arguments}, settings, dialogs);
        composer->Start();
    }
    MessageDraft& Draft() { return composer->Draft(); }

    TempDir folder;
    Settings settings;
    FakeDialogs dialogs;
    // Declared last and therefore destroyed first, while the settings and dialogs it was
    // constructed with still exist. It is a pointer because the file has to be written before the
    // Composer is made.
    std::unique_ptr<Composer> composer;
};

} // namespace

TEST(ComposerTest, WithoutArgumentsOrSettingsTheDefaultsApply)
{
    Started s;
    // No example stands in for the server or the login: it would be sent.
    EXPECT_EQ(s.settings.serverName, std::string());
    // The port has a default although the server has none: 25, the standard port of SMTP.
    EXPECT_TRUE(s.settings.serverPort == 25);
    EXPECT_EQ(s.settings.serverUser, std::string());
    EXPECT_EQ(s.settings.serverPassword, std::string());
    EXPECT_EQ(s.settings.loginType, LoginType::None);
    EXPECT_EQ(s.settings.security, TlsMode::StartTlsIfOffered);
    EXPECT_EQ(s.settings.caFile, std::string());
    EXPECT_TRUE(s.settings.timeLimits == SmtpTimeouts::Rfc5321());
    // Nor does an example stand in for the sender: the window shows it as a hint.
    EXPECT_EQ(s.settings.personalEmail, std::string());
    EXPECT_EQ(s.Draft().from, std::string());
    EXPECT_EQ(s.Draft().priority, Priority::Normal);
    EXPECT_EQ(s.composer->Mail().Parts().Count(), 0);
    EXPECT_TRUE(!s.composer->SendImmediately());
    // The path is set even though no such file exists here, so the settings have a name to be
    // saved under.
    EXPECT_EQ(s.settings.iniFileName, s.folder.File("Mail.ini"));
    EXPECT_EQ(TempDir::Read(s.folder.File("Email.log")), std::string());
    EXPECT_TRUE(s.dialogs.errors.empty());
}

TEST(ComposerTest, MailIniInUtf8WithOrWithoutMarkOrInCodePage1252GivesTheSameSettings)
{
    // The same settings in two encodings. This text is used twice, once plain and once with the
    // byte-order mark put in front, which must not end up in the name of the first section.
    const std::string utf8 = "[Smtp]\r\nServerName=mail.test\r\nServerPassword=" + StoredPassword("Pässwort€") +
                             "\r\n[Email]\r\nRealname=Jörg Weiß – „Büro“\r\n";
    // The password is scrambled from its bytes in code page 1252, E4 for ä and 80 for €, so the
    // unscrambled bytes still need decoding. In the name F6, DF and FC are ö, ß and ü, and 96, 84
    // and 93 the dash and the quotation marks. The literal ends after \x84 because the B that
    // follows is a hex digit and would be drawn into the escape.
    const std::string windows =
        "[Smtp]\r\nServerName=mail.test\r\nServerPassword=" + ScramblePassword("P\xE4sswort\x80") +
        "\r\n[Email]\r\nRealname=J\xF6rg Wei\xDF \x96 \x84"
        "B\xFCro\x93\r\n";
    const struct {
        const char* name;
        std::string file;
        std::string password;
    } cases[] = {
        {"UTF-8", utf8, "Pässwort€"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8, "Pässwort€"},
        {"code page 1252", windows, "Pässwort€"},
    };
    for (const auto& c : cases) {
        Started s({}, c.file.c_str());
        EXPECT_EQ(s.settings.serverName, "mail.test") << c.name;
        EXPECT_EQ(s.settings.serverPassword, c.password) << c.name;
        EXPECT_EQ(s.Draft().displayName, "Jörg Weiß – „Büro“") << c.name;
    }
}

TEST(ComposerTest, SettingsAreReadWhateverTheCaseOfTheirNames)
{
    const std::string password = ScramblePassword("geheim");
    // Sections and keys are written in a mixture of cases on purpose. The numbers are stored forms
    // of enumerations: SmtpAuthenticationType=1 is the password login and security=3 implicit TLS.
    // TIMEOUT=20 replaces the separate limits of the RFC with 20 seconds for all of them.
    const std::string ini = "[SMTP]\nservername=mail.test\nServerPort=587\nserveruser=ich\n"
                            "ServerPassword=" +
                            password +
                            "\nSmtpAuthenticationType=1\n"
                            "security=3\ncafile=/etc/ssl/ca.pem\nTIMEOUT=20\n"
                            "[email]\npersonalemail=ich@example.com\nREALNAME=Ich Selbst\n"
                            "ReplyTo=antwort@example.com\n[OPTIONEN]\nsentobjects=Gesendet\n";
    Started s({}, ini.c_str());
    EXPECT_EQ(s.settings.serverName, std::string("mail.test"));
    EXPECT_TRUE(s.settings.serverPort == 587);
    EXPECT_EQ(s.settings.serverUser, std::string("ich"));
    EXPECT_EQ(s.settings.serverPassword, std::string("geheim"));
    EXPECT_EQ(s.settings.loginType, LoginType::Password);
    EXPECT_EQ(s.settings.security, TlsMode::Implicit);
    EXPECT_EQ(s.settings.caFile, std::string("/etc/ssl/ca.pem"));
    EXPECT_TRUE(s.settings.timeLimits == SmtpTimeouts::Uniform(20));
    EXPECT_EQ(s.settings.sentObjects, std::string("Gesendet"));
    EXPECT_EQ(s.Draft().from, std::string("ich@example.com"));
    EXPECT_EQ(s.Draft().displayName, std::string("Ich Selbst"));
    EXPECT_EQ(s.Draft().replyTo, std::string("antwort@example.com"));
}

TEST(ComposerTest, AnEmptyStoredPasswordStaysEmpty)
{
    // The key is present but has no value. It must give an empty password, not whatever
    // unscrambling would make of nothing.
    Started s({}, "[Smtp]\nServerPassword=\n");
    EXPECT_EQ(s.settings.serverPassword, std::string());
}

TEST(ComposerTest, SofortInAnyCaseSendsImmediately)
{
    // "/sofort" is matched as a prefix, so "/sofortig" counts as well, while "/sofor" lacks a
    // letter and is passed over. Compare "/ANMELDEN", which has to be the whole word.
    const struct {
        const char* name;
        const char* argument;
        bool immediately;
    } cases[] = {
        {"lower", "/sofort", true},    {"upper", "/SOFORT", true},   {"mixed", "/Sofort", true},
        {"longer", "/sofortig", true}, {"shorter", "/sofor", false},
    };
    for (const auto& c : cases) {
        Started s({c.argument});
        EXPECT_EQ(s.composer->SendImmediately(), c.immediately) << c.name;
    }
}

TEST(ComposerTest, ASubjectKeyReplacesTheCommandLineSubject)
{
    // What matters is whether the key exists, not whether it holds text: "Subject=" with nothing
    // after it still wipes out the subject of the command line. The file wins here, the other way
    // round from the sender options tested below.
    const struct {
        const char* name;
        const char* ini;
        const char* subject;
    } cases[] = {
        {"key present", "[Email]\nSubject=Aus der Datei\n", "Aus der Datei"},
        {"key empty", "[Email]\nSubject=\n", ""},
        {"key absent", "[Email]\nrealname=x\n", "Von der Befehlszeile"},
    };
    for (const auto& c : cases) {
        Started s({"/s:Von der Befehlszeile"}, c.ini);
        EXPECT_EQ(s.Draft().subject, c.subject) << c.name;
    }
}

TEST(ComposerTest, TheStampFollowsTheSubjectAfterTheDefaults)
{
    // regex_match compares the whole subject, so nothing may follow the bracket, and exactly one
    // space stands before it.
    Started s({"/s:Bericht", "/DT"});
    EXPECT_TRUE(std::regex_match(s.Draft().subject, std::regex("Bericht \\(\\d\\d:\\d\\d:\\d\\d\\)")))
        << s.Draft().subject;
    // Here the subject comes from the file. A stamp added before the Subject key was read would
    // have been overwritten with it, so this case holds the order of the two steps. The pattern
    // leaves the date format open and asks only for a year beginning with 2.
    Started fromFile({"/DD"}, "[Email]\nSubject=Monatsbericht\n");
    EXPECT_TRUE(std::regex_match(fromFile.Draft().subject, std::regex("Monatsbericht \\(.*2\\d\\d\\d.*\\)")))
        << fromFile.Draft().subject;
}

TEST(ComposerTest, AnUnknownStampKindKeepsTheEarlierStamp)
{
    // "/DX" comes last but names no kind of stamp, so the time from "/DT" stays. On its own it
    // leaves the subject without any stamp.
    Started s({"/s:X", "/DT", "/DX"});
    EXPECT_TRUE(std::regex_match(s.Draft().subject, std::regex("X \\(\\d\\d:\\d\\d:\\d\\d\\)"))) << s.Draft().subject;
    Started none({"/s:X", "/DX"});
    EXPECT_EQ(none.Draft().subject, std::string("X"));
}

TEST(ComposerTest, SenderOptionsWinOverTheFileUnlessBlank)
{
    const char* ini = "[Email]\nPersonalEmail=datei@example.com\nRealname=Datei\nreplyto=datei@example.com\n";
    // Options are trimmed, so "  Kommando  " arrives without its spaces. The address given by
    // "/E:" goes into the settings as well as into the draft, and the two must agree.
    Started s({"/E:kommando@example.com", "/N:  Kommando  ", "/R:antwort@example.com"}, ini);
    EXPECT_EQ(s.Draft().from, std::string("kommando@example.com"));
    EXPECT_EQ(s.settings.personalEmail, std::string("kommando@example.com"));
    EXPECT_EQ(s.Draft().displayName, std::string("Kommando"));
    EXPECT_EQ(s.Draft().replyTo, std::string("antwort@example.com"));
    // Only spaces, or nothing at all, count as not given. Otherwise a script with an unset
    // variable would wipe out the sender from the file.
    Started blank({"/E:   ", "/N:"}, ini);
    EXPECT_EQ(blank.Draft().from, std::string("datei@example.com"));
    EXPECT_EQ(blank.settings.personalEmail, std::string("datei@example.com"));
    EXPECT_EQ(blank.Draft().displayName, std::string("Datei"));
}

TEST(ComposerTest, RecipientsComeFromTheCommandLine)
{
    // Spaces are trimmed at the ends of the value; the one between the two addresses stays.
    Started s({"/T: a@example.com, b@example.com ", "/CC:c@example.com", "/BCC:d@example.com"});
    EXPECT_EQ(s.Draft().to, std::string("a@example.com, b@example.com"));
    EXPECT_EQ(s.Draft().cc, std::string("c@example.com"));
    EXPECT_EQ(s.Draft().bcc, std::string("d@example.com"));
}

TEST(ComposerTest, AnIniOptionNamingAMissingFileChangesNothing)
{
    // The missing file is passed over and the program keeps to the Mail.ini of its own folder,
    // even though that one does not exist either.
    Started s({"/INI:/nonexistent/Other.ini"});
    EXPECT_EQ(s.settings.iniFileName, s.folder.File("Mail.ini"));
}

TEST(ComposerTest, AnIniOptionNamingAFileTakesTheSenderDataButNotTheSmtpSettings)
{
    TempDir other;
    // The second file carries a server name as a trap. If its [Smtp] section were read,
    // "falsch.example" would replace the server from the Mail.ini in the program folder.
    const std::string otherIni =
        other.Write("Other.ini", "[Smtp]\nServerName=falsch.example\n[Email]\nPersonalEmail=other@example.com\n");
    Started s({"/INI:" + otherIni}, "[Smtp]\nServerName=richtig.example\n");
    // From here on the other file is the settings file in use, although the server still came from
    // the first one.
    EXPECT_EQ(s.settings.iniFileName, otherIni);
    EXPECT_EQ(s.settings.serverName, std::string("richtig.example"));
    EXPECT_EQ(s.Draft().from, std::string("other@example.com"));
}

TEST(ComposerTest, ALongTextOptionReachesTheDraftWhole)
{
    Started s({"/s:" + std::string(150, 'x') + " Отчёт 🎉"});
    EXPECT_EQ(s.Draft().subject, std::string(150, 'x') + " Отчёт 🎉");
}

TEST(ComposerTest, AttachmentsAndBodyFromTheCommandLine)
{
    TempDir files;
    const std::string attachment = files.Write("Bericht.pdf", "%PDF");
    const std::string body = files.Write("body.txt", "Gr\xC3\xBC\xC3\x9F"
                                                     "e\r\nZeile 2\r\n");
    // Of the three "/A:" options, two name the same file and one names a file that does not exist.
    // Two parts are left, and no dialog complains.
    Started s({"/A:" + attachment, "/A:" + files.File("fehlt.pdf"), "/A:" + attachment, "/B:" + body});
    ASSERT_EQ(s.composer->Mail().Parts().Count(), 2);
    // The cast to a reference throws std::bad_cast if the first part is of another class, so the
    // test fails instead of reading a wrong object.
    const auto& first = dynamic_cast<const Attachment&>(s.composer->Mail().Parts()[0]);
    EXPECT_EQ(first.FileName(), attachment);
    EXPECT_EQ(s.Draft().body, std::string("Grüße\r\nZeile 2\r\n"));
    EXPECT_TRUE(s.dialogs.errors.empty());
}

// The HTML of /H: with its images; the text is made from it unless /B:
// gives one. Without /H: the files of /I: are attachments.
TEST(ComposerTest, AnHtmlFileFromTheCommandLine)
{
    TempDir files;
    const std::string logo = files.Write("logo.png", "PNG");
    // The image is named relative to the HTML file, so it is looked for in the same folder.
    const std::string html = files.Write("brief.html", "<p>Gr&uuml;&szlig;e</p><img src=\"logo.png\">");
    const std::string body = files.Write("body.txt", "Eigener Text\n");

    // "/I:" names the image that the HTML already refers to. It has to be taken in once, not
    // twice, and must not turn up among the attachments.
    Started alone({"/H:" + html, "/I:" + logo});
    // The source of the image is rewritten to a cid: address, by which HTML refers to a part of
    // the same message. The rest of the markup, entities included, stays untouched.
    EXPECT_EQ(alone.Draft().html, "<p>Gr&uuml;&szlig;e</p><img src=\"cid:logo.png\">");
    ASSERT_EQ(alone.Draft().inlineImages.size(), 1U);
    EXPECT_EQ(alone.Draft().inlineImages[0].fileName, logo);
    // The text made from the HTML has its entities decoded and ends with a line break; the image
    // leaves nothing behind in it.
    EXPECT_EQ(alone.Draft().body, "Grüße\n");
    EXPECT_EQ(alone.composer->Mail().Parts().Count(), 0);

    // Without "/I:" the image is still found through the HTML. The text file wins over the text
    // derived from the HTML.
    Started withText({"/B:" + body, "/H:" + html});
    EXPECT_EQ(withText.Draft().body, "Eigener Text\n");
    EXPECT_EQ(withText.Draft().inlineImages.size(), 1U);

    Started withoutHtml({"/I:" + logo});
    EXPECT_TRUE(withoutHtml.Draft().html.empty());
    EXPECT_EQ(withoutHtml.composer->Mail().Parts().Count(), 1);

    // A missing image is shown, and stops an immediate send.
    const std::string broken = files.Write("kaputt.html", "<img src=\"fehlt.png\">");
    Started missing({"/H:" + broken});
    EXPECT_EQ(missing.dialogs.errors,
              std::vector<std::string>{"Datei " + files.File("fehlt.png") + " kann nicht geöffnet werden"});
    // Start only shows the error and goes on, so that a window can open with what there is.
    // CheckStartFiles is the step that raises, for a send with nobody there to look.
    EXPECT_THROW(missing.composer->CheckStartFiles(), Error);
}

namespace {

// A limit of 1 MB keeps the files of the tests small. The text is a complete section, to be
// appended to other settings.
const std::string kOneMegabyte = "[Optionen]\nMaxTextSize=1\n";
// The end of the message; the checks put "Die Datei" and the quoted path in front of it.
const std::string kTooLarge = " ist größer als 1 MB, die Grenze für den Text einer Nachricht "
                              "(MaxTextSize unter [Optionen] in Mail.ini).";

} // namespace

// Body files are read up to [Optionen] MaxTextSize (MB), 64 MB without
// it; a larger one leaves the body empty and says why.
TEST(ComposerTest, BodyFilesAreReadWithinTheLimit)
{
    // The limit is inclusive and a megabyte is 1 << 20 bytes: a file of 1048576 bytes is read, one
    // of 1048577 refused. "viel" is no number, so the default of 64 MB applies and 2 MB pass. The
    // third case names the file in Mail.ini instead of on the command line.
    const struct {
        const char* name;
        std::string mailIni;
        std::string option;
        int64_t size;
        std::string error;
    } cases[] = {
        {"at the limit", kOneMegabyte, "/B:", int64_t{1 << 20}, ""},
        {"a byte beyond", kOneMegabyte, "/B:", int64_t{(1 << 20) + 1}, kTooLarge},
        {"a byte beyond, as Nachricht", kOneMegabyte, "Nachricht", int64_t{(1 << 20) + 1}, kTooLarge},
        {"no setting", "[Optionen]\nMaxTextSize=viel\n", "/B:", int64_t{2 << 20}, ""},
    };
    for (const auto& [name, mailIni, option, size, error] : cases) {
        SCOPED_TRACE(name);
        TempDir files;
        const std::string body = files.Write("body.txt", std::string(static_cast<size_t>(size), 'x'));
        std::string ini = "[Email]\nPersonalEmail=ich@example.com\n" + mailIni;
        std::vector<std::string> arguments;
        // In this case the word is a key of the section [Dateien], not an option, so the path goes
        // into the settings and the arguments stay empty.
        if (option == "Nachricht")
            ini += "[Dateien]\nNachricht=" + body + "\n";
        else
            arguments.push_back(option + body);
        Started s(arguments, ini.c_str());
        if (error.empty()) {
            EXPECT_TRUE(s.dialogs.errors.empty());
            EXPECT_EQ(s.Draft().body.size(), static_cast<size_t>(size));
        } else {
            // A file that is too large gives one dialog and an empty body. It is not cut to the
            // limit, since half a text could otherwise be sent unnoticed.
            EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{"Die Datei „" + body + "“" + error});
            EXPECT_EQ(s.Draft().body, std::string());
        }
    }
}

// POSIX only: a file of /proc that reports no size and holds gigabytes.
TEST(ComposerTest, ABodyFileThatReportsNoSizeIsReadWithinTheLimit)
{
    // A look at the file size beforehand would find 0 and let this file through. The limit
    // therefore has to hold while reading, and the reading has to stop there instead of filling
    // the memory.
    const std::string body = "/proc/self/pagemap";
    Started s({"/B:" + body}, ("[Email]\nPersonalEmail=ich@example.com\n" + kOneMegabyte).c_str());
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{"Die Datei „" + body + "“" + kTooLarge});
    EXPECT_EQ(s.Draft().body, std::string());
}

TEST(ComposerTest, TheLogIsCreatedWhenMissingAndLeftAloneWhenPresent)
{
    // The Composer is set up by hand, because Started offers no moment to put a log into the
    // folder before Start runs.
    TempDir folder;
    folder.Write("Email.log", "alte Zeile\r\n");
    Settings settings;
    FakeDialogs dialogs;
    Composer composer({folder.Path().string(), {}}, settings, dialogs);
    composer.Start();
    EXPECT_EQ(TempDir::Read(folder.File("Email.log")), std::string("alte Zeile\r\n"));
}

TEST(ComposerTest, APortThatIsNoNumberIsReportedAndStartUpGoesOn)
{
    // The faulty port stands between two good settings. The server name before it and the sender
    // address in the section after it must both arrive, so one bad value costs nothing but itself.
    Started s({}, "[Smtp]\nServerName=mail.test\nServerPort=fuenf\n[Email]\nPersonalEmail=ich@example.com\n");
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{"'fuenf' ist kein gültiger Integerwert"});
    EXPECT_EQ(s.settings.serverName, std::string("mail.test"));
    EXPECT_EQ(s.Draft().from, std::string("ich@example.com"));
    // Creating the log is part of the same start-up and must not be skipped because of the
    // reported error.
    EXPECT_TRUE(std::filesystem::exists(s.folder.File("Email.log")));
}

} // namespace sendolin::test
