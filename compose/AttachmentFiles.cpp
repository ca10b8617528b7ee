#include "compose/AttachmentFiles.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"

#include <filesystem>
#include <system_error>

namespace sendolin {

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(platform::SystemPath(path), ignored);
}

std::vector<std::string> Matching(const std::string& pattern)
{
    const std::string_view name = platform::FileNameOfPath(pattern);
    const size_t folderLength = pattern.size() - name.size();
    const std::string folder = folderLength == 0 ? std::string(".") : pattern.substr(0, folderLength);
    std::vector<std::string> files;
    for (std::string& file : platform::FilesInFolder(folder))
        if (platform::MatchesFileNamePattern(platform::FileNameOfPath(file), name))
            files.push_back(std::move(file));
    return files;
}

} // namespace

std::vector<std::string> AttachmentFiles(const AttachmentOption& option)
{
    const std::string& path = option.path;
    const std::string_view name = platform::FileNameOfPath(path);
    const bool pattern = name.find_first_of("*?") != std::string_view::npos;
    if (!pattern && !IsFolder(path)) {
        if (platform::FileExists(path))
            return {path};
        if (option.optional)
            return {};
        throw platform::FileOpenError(path);
    }
    // A folder that cannot be read holds no file to attach either.
    std::vector<std::string> files;
    try {
        files = pattern ? Matching(path) : platform::FilesInFolder(path);
    } catch (const Error&) {
    }
    if (files.empty() && !option.optional)
        throw Error("Zu „" + path + "“ gibt es keine Datei zum Anhängen.", FailureKind::InputFile);
    return files;
}

} // namespace sendolin
