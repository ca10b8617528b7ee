#include "compose/FileLocations.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>

namespace sendolin {

namespace {

constexpr const char* kSettingsFileName = "\\Mail.ini";
constexpr const char* kLogFileName = "\\Email.log";
constexpr const char* kOwnFolderName = "\\Sendolin";

// Whether the user may make files in the folder: a program copied to a
// folder of its own, or unpacked from the zip, keeps its files beside
// itself, as before; one installed under Program Files may not.
bool IsWritableFolder(const std::string& folder)
{
    const std::wstring probe = platform::Widen(folder + "\\.Sendolin-" + std::to_string(::GetCurrentProcessId()));
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

// The user's known folder (roaming or local application data).
std::optional<std::string> KnownFolder(const KNOWNFOLDERID& id)
{
    wchar_t* path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr && *path != L'\0')
        folder = platform::Narrow(path);
    ::CoTaskMemFree(path);
    return folder;
}

std::string FolderOf(const std::string& file)
{
    return file.substr(0, file.find_last_of("\\/"));
}

bool IsFolder(const std::string& folder)
{
    const DWORD attributes = ::GetFileAttributesW(platform::Widen(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateFolder(const std::string& folder)
{
    // A drive ("C:") or a share's root is there or not; it cannot be made.
    if (folder.empty() || folder.back() == ':' || IsFolder(folder))
        return;
    const size_t separator = folder.find_last_of("\\/");
    if (separator != std::string::npos)
        CreateFolder(folder.substr(0, separator));
    ::CreateDirectoryW(platform::Widen(folder).c_str(), nullptr);
    if (!IsFolder(folder))
        throw Error("Ordner " + folder + " kann nicht erstellt werden");
}

} // namespace

FileLocations LocateFiles(const std::string& programFolder)
{
    const FileLocations beside{programFolder + kSettingsFileName, programFolder + kLogFileName};
    if (platform::FileExists(beside.settingsFile) || IsWritableFolder(programFolder))
        return beside;
    const std::optional<std::string> roaming = KnownFolder(FOLDERID_RoamingAppData);
    const std::optional<std::string> local = KnownFolder(FOLDERID_LocalAppData);
    if (!roaming || !local)
        return beside;
    return {*roaming + kOwnFolderName + kSettingsFileName, *local + kOwnFolderName + kLogFileName};
}

std::string StateFile(const FileLocations& files, const std::string& name)
{
    return FolderOf(files.logFile) + "\\" + name;
}

void CreateFolders(const FileLocations& files)
{
    CreateFolder(FolderOf(files.settingsFile));
    CreateFolder(FolderOf(files.logFile));
}

} // namespace sendolin
