/*
 * Creates a fresh directory during static initialisation, points TMPDIR at it, and deletes it with
 * its contents during static destruction. The two functions at the end ask platform::TempFolder()
 * anew on each call, one to list its matching entries, the other to compare it with the directory
 * made here.
 */
#include "PrivateTempFolder.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace sendolin::test {

namespace {

// Made while the process starts, before anything asks for the temporary
// folder (which the platform chooses once), and removed when it ends.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sendolin-smtp-tests-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const PrivateFolder folder;

} // namespace

std::vector<std::string> SendolinTempFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Sendolin"))
            names.push_back(name);
    }
    // A directory iterator promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool TempFolderIsPrivate()
{
    return platform::TempFolder() == folder.Path();
}

} // namespace sendolin::test
