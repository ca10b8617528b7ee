// Start-up: Mail.ini, the command line, the message defaults and the send log.
#include "window/AppTests.h"

#include "compose/Settings.h"
#include "compose/Composer.h"
#include "mail/Attachment.h"
#include "mail/Message.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace sendolin::test {

namespace {

// A program folder with an optional Mail.ini, and a Composer started in it.
struct Started {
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
    std::unique_ptr<Composer> composer;
};

} // namespace

class ComposerTest : public QObject {
    Q_OBJECT

private slots:
    void withoutArgumentsOrSettingsTheDefaultsApply()
    {
        Started s;
        // No example stands in for the server or the login: it would be sent.
        QCOMPARE(s.settings.serverName, std::string());
        QVERIFY(s.settings.serverPort == 25);
        QCOMPARE(s.settings.serverUser, std::string());
        QCOMPARE(s.settings.serverPassword, std::string());
        QCOMPARE(s.settings.loginType, LoginType::None);
        QCOMPARE(s.settings.security, TlsMode::StartTlsIfOffered);
        QCOMPARE(s.settings.caFile, std::string());
        QVERIFY(s.settings.timeLimits == SmtpTimeouts::Rfc5321());
        // Nor does an example stand in for the sender: the window shows it as a hint.
        QCOMPARE(s.settings.personalEmail, std::string());
        QCOMPARE(s.Draft().from, std::string());
        QCOMPARE(s.Draft().priority, Priority::Normal);
        QCOMPARE(s.composer->Mail().Parts().Count(), 0);
        QVERIFY(!s.composer->SendImmediately());
        QCOMPARE(s.settings.iniFileName, s.folder.File("Mail.ini"));
        QCOMPARE(TempDir::Read(s.folder.File("Email.log")), std::string());
        QVERIFY(s.dialogs.errors.isEmpty());
    }

    void mailIniInUtf8WithOrWithoutMarkOrInCodePage1252GivesTheSameSettings()
    {
        const std::string utf8 = "[Smtp]\r\nServerName=mail.test\r\nServerPassword=" + StoredPassword("Pässwort€") +
                                 "\r\n[Email]\r\nRealname=Jörg Weiß – „Büro“\r\n";
        const std::string windows = "[Smtp]\r\nServerName=mail.test\r\nServerPassword=" +
                                    ScramblePassword("P\xE4sswort\x80") +
                                    "\r\n[Email]\r\nRealname=J\xF6rg Wei\xDF \x96 \x84" "B\xFCro\x93\r\n";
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
            QVERIFY2(s.settings.serverName == "mail.test", c.name);
            QVERIFY2(s.settings.serverPassword == c.password, c.name);
            QVERIFY2(s.Draft().displayName == "Jörg Weiß – „Büro“", c.name);
        }
    }

    void settingsAreReadWhateverTheCaseOfTheirNames()
    {
        const std::string password = ScramblePassword("geheim");
        const std::string ini = "[SMTP]\nservername=mail.test\nServerPort=587\nserveruser=ich\n"
                                "ServerPassword=" + password + "\nSmtpAuthenticationType=1\n"
                                "security=3\ncafile=/etc/ssl/ca.pem\nTIMEOUT=20\n"
                                "[email]\npersonalemail=ich@example.com\nREALNAME=Ich Selbst\n"
                                "ReplyTo=antwort@example.com\n[OPTIONEN]\nsentobjects=Gesendet\n";
        Started s({}, ini.c_str());
        QCOMPARE(s.settings.serverName, std::string("mail.test"));
        QVERIFY(s.settings.serverPort == 587);
        QCOMPARE(s.settings.serverUser, std::string("ich"));
        QCOMPARE(s.settings.serverPassword, std::string("geheim"));
        QCOMPARE(s.settings.loginType, LoginType::Password);
        QCOMPARE(s.settings.security, TlsMode::Implicit);
        QCOMPARE(s.settings.caFile, std::string("/etc/ssl/ca.pem"));
        QVERIFY(s.settings.timeLimits == SmtpTimeouts::Uniform(20));
        QCOMPARE(s.settings.sentObjects, std::string("Gesendet"));
        QCOMPARE(s.Draft().from, std::string("ich@example.com"));
        QCOMPARE(s.Draft().displayName, std::string("Ich Selbst"));
        QCOMPARE(s.Draft().replyTo, std::string("antwort@example.com"));
    }

    void anEmptyStoredPasswordStaysEmpty()
    {
        Started s({}, "[Smtp]\nServerPassword=\n");
        QCOMPARE(s.settings.serverPassword, std::string());
    }

    void sofortInAnyCaseSendsImmediately_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("immediately");
        QTest::newRow("lower") << "/sofort" << true;
        QTest::newRow("upper") << "/SOFORT" << true;
        QTest::newRow("mixed") << "/Sofort" << true;
        QTest::newRow("longer") << "/sofortig" << true;
        QTest::newRow("shorter") << "/sofor" << false;
    }
    void sofortInAnyCaseSendsImmediately()
    {
        QFETCH(QString, argument);
        QFETCH(bool, immediately);
        Started s({argument.toStdString()});
        QCOMPARE(s.composer->SendImmediately(), immediately);
    }

    void aSubjectKeyReplacesTheCommandLineSubject_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("subject");
        QTest::newRow("key present") << "[Email]\nSubject=Aus der Datei\n" << "Aus der Datei";
        QTest::newRow("key empty") << "[Email]\nSubject=\n" << "";
        QTest::newRow("key absent") << "[Email]\nrealname=x\n" << "Von der Befehlszeile";
    }
    void aSubjectKeyReplacesTheCommandLineSubject()
    {
        QFETCH(QString, ini);
        QFETCH(QString, subject);
        Started s({"/s:Von der Befehlszeile"}, ini.toUtf8().constData());
        QCOMPARE(QString::fromStdString(s.Draft().subject), subject);
    }

    void theStampFollowsTheSubjectAfterTheDefaults()
    {
        Started s({"/s:Bericht", "/DT"});
        QVERIFY2(QRegularExpression(QStringLiteral("^Bericht \\(\\d\\d:\\d\\d:\\d\\d\\)$"))
                     .match(QString::fromStdString(s.Draft().subject)).hasMatch(),
                 s.Draft().subject.c_str());
        Started fromFile({"/DD"}, "[Email]\nSubject=Monatsbericht\n");
        QVERIFY2(QRegularExpression(QStringLiteral("^Monatsbericht \\(.*2\\d\\d\\d.*\\)$"))
                     .match(QString::fromStdString(fromFile.Draft().subject)).hasMatch(),
                 fromFile.Draft().subject.c_str());
    }

    void anUnknownStampKindKeepsTheEarlierStamp()
    {
        Started s({"/s:X", "/DT", "/DX"});
        QVERIFY2(QRegularExpression(QStringLiteral("^X \\(\\d\\d:\\d\\d:\\d\\d\\)$"))
                     .match(QString::fromStdString(s.Draft().subject)).hasMatch(),
                 s.Draft().subject.c_str());
        Started none({"/s:X", "/DX"});
        QCOMPARE(none.Draft().subject, std::string("X"));
    }

    void senderOptionsWinOverTheFileUnlessBlank()
    {
        const char* ini = "[Email]\nPersonalEmail=datei@example.com\nRealname=Datei\nreplyto=datei@example.com\n";
        Started s({"/E:kommando@example.com", "/N:  Kommando  ", "/R:antwort@example.com"}, ini);
        QCOMPARE(s.Draft().from, std::string("kommando@example.com"));
        QCOMPARE(s.settings.personalEmail, std::string("kommando@example.com"));
        QCOMPARE(s.Draft().displayName, std::string("Kommando"));
        QCOMPARE(s.Draft().replyTo, std::string("antwort@example.com"));
        Started blank({"/E:   ", "/N:"}, ini);
        QCOMPARE(blank.Draft().from, std::string("datei@example.com"));
        QCOMPARE(blank.settings.personalEmail, std::string("datei@example.com"));
        QCOMPARE(blank.Draft().displayName, std::string("Datei"));
    }

    void recipientsComeFromTheCommandLine()
    {
        Started s({"/T: a@example.com, b@example.com ", "/CC:c@example.com", "/BCC:d@example.com"});
        QCOMPARE(s.Draft().to, std::string("a@example.com, b@example.com"));
        QCOMPARE(s.Draft().cc, std::string("c@example.com"));
        QCOMPARE(s.Draft().bcc, std::string("d@example.com"));
    }

    void anIniOptionNamingAMissingFileChangesNothing()
    {
        Started s({"/INI:/nonexistent/Other.ini"});
        QCOMPARE(s.settings.iniFileName, s.folder.File("Mail.ini"));
    }

    void anIniOptionNamingAFileTakesTheSenderDataButNotTheSmtpSettings()
    {
        TempDir other;
        const std::string otherIni =
            other.Write("Other.ini", "[Smtp]\nServerName=falsch.example\n[Email]\nPersonalEmail=other@example.com\n");
        Started s({"/INI:" + otherIni}, "[Smtp]\nServerName=richtig.example\n");
        QCOMPARE(s.settings.iniFileName, otherIni);
        QCOMPARE(s.settings.serverName, std::string("richtig.example"));
        QCOMPARE(s.Draft().from, std::string("other@example.com"));
    }

    void aLongTextOptionReachesTheDraftWhole()
    {
        Started s({"/s:" + std::string(150, 'x') + " Отчёт 🎉"});
        QCOMPARE(s.Draft().subject, std::string(150, 'x') + " Отчёт 🎉");
    }

    void attachmentsAndBodyFromTheCommandLine()
    {
        TempDir files;
        const std::string attachment = files.Write("Bericht.pdf", "%PDF");
        const std::string body = files.Write("body.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\nZeile 2\r\n");
        Started s({"/A:" + attachment, "/A:" + files.File("fehlt.pdf"), "/A:" + attachment, "/B:" + body});
        QCOMPARE(s.composer->Mail().Parts().Count(), 2);
        const auto& first = dynamic_cast<const Attachment&>(s.composer->Mail().Parts()[0]);
        QCOMPARE(first.FileName(), attachment);
        QCOMPARE(s.Draft().body, std::string("Grüße\r\nZeile 2\r\n"));
        QVERIFY(s.dialogs.errors.isEmpty());
    }

    // Body files are read up to [Optionen] MaxTextSize (MB), 64 MB without
    // it; a larger one leaves the body empty and says why, also for a file
    // that reports no size.
    void bodyFilesAreReadWithinTheLimit_data()
    {
        QTest::addColumn<QByteArray>("mailIni");
        QTest::addColumn<QString>("option");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        const QByteArray oneMegabyte = "[Optionen]\nMaxTextSize=1\n";
        const QString tooLarge = QStringLiteral(" ist größer als %1 MB, die Grenze für den Text einer Nachricht "
                                                "(MaxTextSize unter [Optionen] in Mail.ini).");
        QTest::newRow("at the limit") << oneMegabyte << "/B:" << qint64{1 << 20} << QString();
        QTest::newRow("a byte beyond") << oneMegabyte << "/B:" << qint64{(1 << 20) + 1} << tooLarge.arg(1);
        QTest::newRow("a byte beyond, as Nachricht") << oneMegabyte << "Nachricht" << qint64{(1 << 20) + 1}
                                                     << tooLarge.arg(1);
        QTest::newRow("no setting") << QByteArray("[Optionen]\nMaxTextSize=viel\n") << "/B:" << qint64{2 << 20}
                                    << QString();
        // A file of /proc that reports no size and holds gigabytes.
        QTest::newRow("reporting no size") << oneMegabyte << "/B:" << qint64{-1} << tooLarge.arg(1);
    }
    void bodyFilesAreReadWithinTheLimit()
    {
        QFETCH(QByteArray, mailIni);
        QFETCH(QString, option);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        TempDir files;
        const std::string body = size < 0 ? std::string("/proc/self/pagemap")
                                          : files.Write("body.txt", std::string(static_cast<size_t>(size), 'x'));
        std::string ini = "[Email]\nPersonalEmail=ich@example.com\n" + mailIni.toStdString();
        std::vector<std::string> arguments;
        if (option == "Nachricht")
            ini += "[Dateien]\nNachricht=" + body + "\n";
        else
            arguments.push_back(option.toStdString() + body);
        Started s(arguments, ini.c_str());
        if (error.isEmpty()) {
            QVERIFY(s.dialogs.errors.isEmpty());
            QCOMPARE(s.Draft().body.size(), static_cast<size_t>(size));
        } else {
            QCOMPARE(s.dialogs.errors, QStringList{"Die Datei „" + QString::fromStdString(body) + "“" + error});
            QCOMPARE(s.Draft().body, std::string());
        }
    }

    void theLogIsCreatedWhenMissingAndLeftAloneWhenPresent()
    {
        TempDir folder;
        folder.Write("Email.log", "alte Zeile\r\n");
        Settings settings;
        FakeDialogs dialogs;
        Composer composer({folder.Path().string(), {}}, settings, dialogs);
        composer.Start();
        QCOMPARE(TempDir::Read(folder.File("Email.log")), std::string("alte Zeile\r\n"));
    }

    void aPortThatIsNoNumberIsReportedAndStartUpGoesOn()
    {
        Started s({}, "[Smtp]\nServerName=mail.test\nServerPort=fuenf\n[Email]\nPersonalEmail=ich@example.com\n");
        QCOMPARE(s.dialogs.errors, QStringList{QStringLiteral("'fuenf' ist kein gültiger Integerwert")});
        QCOMPARE(s.settings.serverName, std::string("mail.test"));
        QCOMPARE(s.Draft().from, std::string("ich@example.com"));
        QVERIFY(QFile::exists(QString::fromStdString(s.folder.File("Email.log"))));
    }
};

static RegisterAppTest<ComposerTest> registerComposer("Composer");

} // namespace sendolin::test

#include "ComposerTest.moc"
