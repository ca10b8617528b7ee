// Where Mail.ini and Email.log lie: beside a built or copied program, in the
// user's folders for an installed one.
#include "window/AppTests.h"

#include "compose/FileLocations.h"
#include "platform/Error.h"
#include "support/ScopedEnvironment.h"

#include <QTest>

#include <filesystem>
#include <sys/stat.h>

namespace sendolin::test {

namespace {

namespace fs = std::filesystem;

// A folder that stands for the whole machine: an installation prefix, a
// home folder, and folders for the XDG variables to name.
struct Machine {
    std::string Path(const QString& pattern) const
    {
        return QString(pattern).replace(QStringLiteral("{root}"), QString::fromStdString(root.Path().string()))
            .toStdString();
    }
    // A program folder inside the prefix; with the desktop entry the prefix
    // is an installation.
    std::string ProgramFolder(const char* name, bool desktopEntry) const
    {
        const fs::path prefix = root.Path() / "prefix";
        fs::create_directories(prefix / name);
        if (desktopEntry) {
            const fs::path entry = prefix / kInstalledDesktopEntry;
            fs::create_directories(entry.parent_path());
            root.Write(fs::relative(entry, root.Path()).string(), "[Desktop Entry]\n");
        }
        return (prefix / name).string();
    }

    TempDir root;
};

unsigned Permissions(const std::string& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class FileLocationsTest : public QObject {
    Q_OBJECT

private slots:
    void theFilesLieBesideTheProgramUnlessItIsInstalled_data()
    {
        QTest::addColumn<QString>("folder");       // below the prefix
        QTest::addColumn<bool>("desktopEntry");    // the prefix holds the program's desktop entry
        QTest::addColumn<bool>("mailIniBeside");
        QTest::addColumn<QString>("configHome");   // XDG_CONFIG_HOME; null: unset
        QTest::addColumn<QString>("stateHome");    // XDG_STATE_HOME; null: unset
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("logFile");

        const QString bin = QString::fromLatin1(kInstalledProgramFolder);
        const QString beside = QStringLiteral("{root}/prefix/") + bin;
        const QString config = QStringLiteral("{root}/config");
        const QString state = QStringLiteral("{root}/state");
        const QString homeConfig = QStringLiteral("{root}/home/.config/sendolin/Mail.ini");
        const QString homeState = QStringLiteral("{root}/home/.local/state/sendolin/Email.log");

        QTest::newRow("installed: the XDG folders")
            << bin << true << false << config << state
            << config + "/sendolin/Mail.ini" << state + "/sendolin/Email.log";
        QTest::newRow("installed: trailing slashes of the XDG folders dropped")
            << bin << true << false << config + "/" << state + "//"
            << config + "/sendolin/Mail.ini" << state + "/sendolin/Email.log";
        QTest::newRow("installed: without XDG variables below the home folder")
            << bin << true << false << QString() << QString() << homeConfig << homeState;
        QTest::newRow("installed: empty XDG variables count as unset")
            << bin << true << false << "" << "" << homeConfig << homeState;
        QTest::newRow("installed: relative XDG variables count as unset")
            << bin << true << false << "config" << "state" << homeConfig << homeState;
        QTest::newRow("installed, but a Mail.ini beside the program")
            << bin << true << true << config << state << beside + "/Mail.ini" << beside + "/Email.log";
        QTest::newRow("a program folder without the desktop entry: built or copied")
            << bin << false << false << config << state << beside + "/Mail.ini" << beside + "/Email.log";
        QTest::newRow("the desktop entry, but another program folder")
            << "tools" << true << false << config << state
            << "{root}/prefix/tools/Mail.ini" << "{root}/prefix/tools/Email.log";
    }
    void theFilesLieBesideTheProgramUnlessItIsInstalled()
    {
        QFETCH(QString, folder);
        QFETCH(bool, desktopEntry);
        QFETCH(bool, mailIniBeside);
        QFETCH(QString, configHome);
        QFETCH(QString, stateHome);
        QFETCH(QString, settingsFile);
        QFETCH(QString, logFile);

        Machine machine;
        const std::string programFolder = machine.ProgramFolder(qPrintable(folder), desktopEntry);
        if (mailIniBeside)
            machine.root.Write(fs::relative(programFolder + "/Mail.ini", machine.root.Path()).string(), "");
        const std::string home = machine.Path(QStringLiteral("{root}/home"));
        const std::string config = machine.Path(configHome);
        const std::string state = machine.Path(stateHome);
        ScopedVariable homeVariable("HOME", home.c_str());
        ScopedVariable configVariable("XDG_CONFIG_HOME", configHome.isNull() ? nullptr : config.c_str());
        ScopedVariable stateVariable("XDG_STATE_HOME", stateHome.isNull() ? nullptr : state.c_str());

        const FileLocations files = LocateFiles(programFolder);
        QCOMPARE(files.settingsFile, machine.Path(settingsFile));
        QCOMPARE(files.logFile, machine.Path(logFile));
        QVERIFY2(!fs::exists(machine.root.Path() / "config") && !fs::exists(machine.root.Path() / "state") &&
                     !fs::exists(home),
                 "locating creates no folder");
    }

    void createFoldersMakesTheMissingOnesForTheirOwnerOnly()
    {
        TempDir root;
        const fs::path existing = root.Path() / "vorhanden";
        fs::create_directory(existing);
        fs::permissions(existing, fs::perms(0755));
        const FileLocations files{root.File("a/b/sendolin/Mail.ini"), (existing / "sendolin/Email.log").string()};

        CreateFolders(files);
        CreateFolders(files);  // a second start finds them

        for (const char* created : {"a", "a/b", "a/b/sendolin", "vorhanden/sendolin"})
            QCOMPARE(Permissions(root.File(created)), 0700u);
        QCOMPARE(Permissions(existing.string()), 0755u);
    }

    void aFileInTheWayOfAFolderIsAnErrorNamingIt()
    {
        TempDir root;
        const std::string blocking = root.Write("sendolin", "");
        try {
            CreateFolders({root.File("config/Mail.ini"), root.File("sendolin/state/Email.log")});
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.Message(), "Ordner " + blocking + " kann nicht erstellt werden");
        }
        QVERIFY(fs::is_directory(root.File("config")));
    }
};

static RegisterAppTest<FileLocationsTest> registerFileLocations("FileLocations");

} // namespace sendolin::test

#include "FileLocationsTest.moc"
