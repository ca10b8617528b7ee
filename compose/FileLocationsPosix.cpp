#include "compose/FileLocations.h"

#include "platform/Error.h"
#include "platform/Files.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sendolin {

const char* const kInstalledProgramFolder = SENDOLIN_INSTALL_BINDIR;
const char* const kInstalledDesktopEntry = SENDOLIN_INSTALL_DESKTOP_ENTRY;

namespace {

constexpr const char* kSettingsFileName = "/Mail.ini";
constexpr const char* kLogFileName = "/Email.log";
constexpr const char* kOwnFolderName = "/sendolin";

// A copied or merely built program lacks the desktop entry beside its folder,
// whatever the folder is called; an installed one finds it under any prefix,
// so a staged or relocated installation counts as well.
bool IsInstalled(std::string_view programFolder)
{
    const std::string programs = std::string("/") + kInstalledProgramFolder;
    if (!programFolder.ends_with(programs))
        return false;
    const std::string_view prefix = programFolder.substr(0, programFolder.size() - programs.size());
    return platform::FileExists(std::string(prefix) + "/" + kInstalledDesktopEntry);
}

// The value of an environment variable that names a folder. Relative paths
// count as unset: freedesktop.org's base directory rules have them ignored.
std::optional<std::string> FolderVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    std::string_view folder = value;
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    return std::string(folder);
}

// $HOME, else the home folder of the user's account.
std::optional<std::string> HomeFolder()
{
    if (std::optional<std::string> home = FolderVariable("HOME"))
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        entry.pw_dir != nullptr && entry.pw_dir[0] == '/')
        return std::string(entry.pw_dir);
    return std::nullopt;
}

// The program's own folder below $variable, else below its default in the home folder.
std::optional<std::string> UserFolder(const char* variable, const char* belowHome)
{
    if (std::optional<std::string> base = FolderVariable(variable))
        return *base + kOwnFolderName;
    if (std::optional<std::string> home = HomeFolder())
        return *home + belowHome + kOwnFolderName;
    return std::nullopt;
}

std::string FolderOf(const std::string& file)
{
    return file.substr(0, file.rfind('/'));
}

bool IsFolder(const std::string& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void CreateFolder(const std::string& folder)
{
    if (folder.empty() || IsFolder(folder))
        return;
    CreateFolder(FolderOf(folder));
    ::mkdir(folder.c_str(), 0700);
    if (!IsFolder(folder))
        throw Error("Ordner " + folder + " kann nicht erstellt werden");
}

} // namespace

FileLocations LocateFiles(const std::string& programFolder)
{
    const FileLocations beside{programFolder + kSettingsFileName, programFolder + kLogFileName};
    if (platform::FileExists(beside.settingsFile) || !IsInstalled(programFolder))
        return beside;
    const std::optional<std::string> config = UserFolder("XDG_CONFIG_HOME", "/.config");
    const std::optional<std::string> state = UserFolder("XDG_STATE_HOME", "/.local/state");
    if (!config || !state)
        return beside; // without a home folder only the program's own is left
    return {*config + kSettingsFileName, *state + kLogFileName};
}

std::string StateFile(const FileLocations& files, const std::string& name)
{
    return FolderOf(files.logFile) + "/" + name;
}

void CreateFolders(const FileLocations& files)
{
    CreateFolder(FolderOf(files.settingsFile));
    CreateFolder(FolderOf(files.logFile));
}

} // namespace sendolin
