// Where Mail.ini and Email.log lie on Windows: beside a program in a folder
// the user can write or that holds a Mail.ini, else in the user's roaming
// and local application data.
#include "compose/FileLocations.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sendolin::test {

TEST(FileLocationsWindowsTest, AWritableProgramFolderKeepsBothFilesBesideTheProgram)
{
    const TempDir folder;
    const std::string program = folder.File("Werkzeuge");
    std::filesystem::create_directory(folder.Path() / "Werkzeuge");
    const FileLocations files = LocateFiles(program);
    EXPECT_EQ(files.settingsFile, program + "\\Mail.ini");
    EXPECT_EQ(files.logFile, program + "\\Email.log");
    EXPECT_EQ(StateFile(files, "Entwurf.json"), program + "\\Entwurf.json");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "Werkzeuge"), {}), 0)
        << "the probe of the folder is gone";
}

// A folder the user cannot make files in, as Program Files is (here one
// that is not there).
TEST(FileLocationsWindowsTest, AFolderThatCannotBeWrittenSendsThemToTheApplicationData)
{
    const TempDir folder;
    const std::string program = folder.File("fehlt");
    const char* roaming = std::getenv("APPDATA");
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_NE(roaming, nullptr);
    ASSERT_NE(local, nullptr);
    const FileLocations files = LocateFiles(program);
    EXPECT_EQ(files.settingsFile, std::string(roaming) + "\\Sendolin\\Mail.ini");
    EXPECT_EQ(files.logFile, std::string(local) + "\\Sendolin\\Email.log");
    EXPECT_EQ(StateFile(files, "Adressen.txt"), std::string(local) + "\\Sendolin\\Adressen.txt");
}

TEST(FileLocationsWindowsTest, CreateFoldersMakesTheMissingOnesAndAFileInTheWayIsAnErrorNamingIt)
{
    const TempDir root;
    const FileLocations files{root.File("a\\b\\Sendolin\\Mail.ini"), root.File("c\\Sendolin\\Email.log")};
    CreateFolders(files);
    CreateFolders(files); // a second start finds them
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "a" / "b" / "Sendolin"));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "c" / "Sendolin"));

    const std::string blocking = root.Write("Sendolin", "");
    try {
        CreateFolders({root.File("d\\Mail.ini"), root.File("Sendolin\\Daten\\Email.log")});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Ordner " + blocking + " kann nicht erstellt werden");
    }
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "d"));
}

} // namespace sendolin::test
