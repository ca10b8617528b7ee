// Where Mail.ini and Email.log lie: beside a built or copied program, in the
// user's folders for an installed one.
#include "compose/FileLocations.h"
#include "platform/Error.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace sendolin::test {

namespace {

namespace fs = std::filesystem;

// A folder that stands for the whole machine: an installation prefix, a
// home folder, and folders for the XDG variables to name.
struct Machine {
    static constexpr std::string_view kRoot = "{root}";
    std::string Path(std::string pattern) const
    {
        for (size_t at = pattern.find(kRoot); at != std::string::npos; at = pattern.find(kRoot, at))
            pattern.replace(at, kRoot.size(), root.Path().string());
        return pattern;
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

TEST(FileLocationsTest, TheFilesLieBesideTheProgramUnlessItIsInstalled)
{
    const std::string bin = kInstalledProgramFolder;
    const std::string beside = "{root}/prefix/" + bin;
    const std::string config = "{root}/config";
    const std::string state = "{root}/state";
    const std::string homeConfig = "{root}/home/.config/sendolin/Mail.ini";
    const std::string homeState = "{root}/home/.local/state/sendolin/Email.log";
    const struct {
        const char* name;
        std::string folder; // below the prefix
        bool desktopEntry;  // the prefix holds the program's desktop entry
        bool mailIniBeside;
        std::optional<std::string> configHome; // XDG_CONFIG_HOME; none: unset
        std::optional<std::string> stateHome;  // XDG_STATE_HOME; none: unset
        std::string settingsFile;
        std::string logFile;
    } cases[] = {
        {"installed: the XDG folders", bin, true, false, config, state, config + "/sendolin/Mail.ini",
         state + "/sendolin/Email.log"},
        {"installed: trailing slashes of the XDG folders dropped", bin, true, false, config + "/", state + "//",
         config + "/sendolin/Mail.ini", state + "/sendolin/Email.log"},
        {"installed: without XDG variables below the home folder", bin, true, false, std::nullopt, std::nullopt,
         homeConfig, homeState},
        {"installed: empty XDG variables count as unset", bin, true, false, "", "", homeConfig, homeState},
        {"installed: relative XDG variables count as unset", bin, true, false, "config", "state", homeConfig,
         homeState},
        {"installed, but a Mail.ini beside the program", bin, true, true, config, state, beside + "/Mail.ini",
         beside + "/Email.log"},
        {"a program folder without the desktop entry: built or copied", bin, false, false, config, state,
         beside + "/Mail.ini", beside + "/Email.log"},
        {"the desktop entry, but another program folder", "tools", true, false, config, state,
         "{root}/prefix/tools/Mail.ini", "{root}/prefix/tools/Email.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        const std::string programFolder = machine.ProgramFolder(c.folder.c_str(), c.desktopEntry);
        if (c.mailIniBeside)
            machine.root.Write(fs::relative(programFolder + "/Mail.ini", machine.root.Path()).string(), "");
        const std::string home = machine.Path("{root}/home");
        const std::string config = machine.Path(c.configHome.value_or(""));
        const std::string state = machine.Path(c.stateHome.value_or(""));
        ScopedVariable homeVariable("HOME", home.c_str());
        ScopedVariable configVariable("XDG_CONFIG_HOME", c.configHome ? config.c_str() : nullptr);
        ScopedVariable stateVariable("XDG_STATE_HOME", c.stateHome ? state.c_str() : nullptr);

        const FileLocations files = LocateFiles(programFolder);
        EXPECT_EQ(files.settingsFile, machine.Path(c.settingsFile));
        EXPECT_EQ(files.logFile, machine.Path(c.logFile));
        EXPECT_TRUE(!fs::exists(machine.root.Path() / "config") && !fs::exists(machine.root.Path() / "state") &&
                    !fs::exists(home))
            << "locating creates no folder";
    }
}

TEST(FileLocationsTest, CreateFoldersMakesTheMissingOnesForTheirOwnerOnly)
{
    TempDir root;
    const fs::path existing = root.Path() / "vorhanden";
    fs::create_directory(existing);
    fs::permissions(existing, fs::perms(0755));
    const FileLocations files{root.File("a/b/sendolin/Mail.ini"), (existing / "sendolin/Email.log").string()};

    CreateFolders(files);
    CreateFolders(files); // a second start finds them

    for (const char* created : {"a", "a/b", "a/b/sendolin", "vorhanden/sendolin"})
        EXPECT_EQ(Permissions(root.File(created)), 0700u) << created;
    EXPECT_EQ(Permissions(existing.string()), 0755u);
}

TEST(FileLocationsTest, AFileInTheWayOfAFolderIsAnErrorNamingIt)
{
    TempDir root;
    const std::string blocking = root.Write("sendolin", "");
    try {
        CreateFolders({root.File("config/Mail.ini"), root.File("sendolin/state/Email.log")});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Ordner " + blocking + " kann nicht erstellt werden");
    }
    EXPECT_TRUE(fs::is_directory(root.File("config")));
}

} // namespace sendolin::test
