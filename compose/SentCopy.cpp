#include "compose/SentCopy.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

namespace sendolin {

namespace {

namespace fs = std::filesystem;

// Long enough for any subject one reads at a glance, short enough for
// every file system's name limit with the date and a counter added.
constexpr size_t kMaxSubjectBytes = 120;

// Characters that some file system refuses in a name, or that would make
// a path of it.
bool IsUnsafe(unsigned char c)
{
    return c < 32 || c == 127 || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string SafeSubject(std::string_view subject)
{
    std::string safe;
    for (const char c : subject)
        safe += IsUnsafe(static_cast<unsigned char>(c)) ? '_' : c;
    // Never cut a UTF-8 character in two.
    if (safe.size() > kMaxSubjectBytes) {
        size_t cut = kMaxSubjectBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;
        safe.resize(cut);
    }
    // A name of dots or blanks alone, or ending in them, is trouble on
    // shared folders.
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
        safe.pop_back();
    while (!safe.empty() && (safe.front() == ' ' || safe.front() == '.'))
        safe.erase(0, 1);
    return safe.empty() ? "(kein Betreff)" : safe;
}

// How many copies of one second and subject get a name of their own; past
// that the name is hardly a mistake of timing, and the copy a warning.
constexpr int kMaxSameNames = 1000;

// A temporary file older than this belongs to no send still running: a
// send that was killed left it.
constexpr auto kStalePartAge = std::chrono::hours(24);

// The file name with " (n)" before its extension from the second one on.
std::string Numbered(const std::string& name, std::string_view extension, int number)
{
    const std::string stem = name.substr(0, name.size() - extension.size());
    return number == 1 ? name : stem + " (" + std::to_string(number) + ")" + std::string(extension);
}

// Creates the first of path, path (2), path (3) ... that does not exist yet,
// empty, with an exclusive create, so that no other process or thread can
// take the same name between the test and the creation; the file is left
// open for writing when keepOpen. Returns the path and the file, or an
// empty path when no name could be created.
std::pair<std::string, std::FILE*> CreateFirstFree(const fs::path& folder, const std::string& name,
                                                   std::string_view extension, bool keepOpen)
{
    for (int number = 1; number <= kMaxSameNames; ++number) {
        const std::string path = platform::Utf8Path(folder / platform::SystemPath(Numbered(name, extension, number)));
        std::FILE* file = platform::OpenFile(path, "wbx");
        if (file != nullptr) {
            if (keepOpen)
                return {path, file};
            if (std::fclose(file) != 0)
                break;
            return {path, nullptr};
        }
        std::error_code error;
        if (!fs::exists(platform::SystemPath(path), error))
            break;
    }
    return {};
}

// The temporary files ".<name>.part" that sends left when they were killed
// (SIGKILL, a power cut) go before the next copy is written.
void RemoveStaleParts(const fs::path& folder)
{
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = platform::Utf8Path(entry->path().filename());
        if (name.size() < 7 || name.front() != '.' || !name.ends_with(".part") || !entry->is_regular_file(error))
            continue;
        std::error_code timeError;
        const auto written = entry->last_write_time(timeError);
        if (!timeError && now - written > kStalePartAge)
            fs::remove(entry->path(), timeError);
    }
}

std::string Warning(const std::string& folder)
{
    return "Die Nachricht ist versendet, aber ihre Kopie kann nicht im Ordner \"" + folder +
           "\" gespeichert werden. Prüfen Sie \"Gesendete Objekte\" unter Extras → Optionen.";
}

} // namespace

std::string SentCopyFileName(const platform::DateTime& time, std::string_view subject)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d ", time.Year, time.Month, time.Day, time.Hour,
                  time.Minute, time.Second);
    return stamp + SafeSubject(subject) + ".eml";
}

SentCopy::SentCopy(std::string folder, const platform::DateTime& time, std::string_view subject)
    : folder_(std::move(folder))
{
    std::error_code error;
    const fs::path systemFolder = platform::SystemPath(folder_);
    fs::create_directories(systemFolder, error);
    RemoveStaleParts(systemFolder);
    name_ = SentCopyFileName(time, subject);
    // Sends of the same second and subject at once each write a file of
    // their own.
    std::FILE* file = nullptr;
    std::tie(partPath_, file) = CreateFirstFree(systemFolder, "." + name_ + ".part", ".eml.part", true);
    file_.reset(file);
    failed_ = file_ == nullptr;
}

SentCopy::~SentCopy()
{
    if (file_) {
        file_.reset();
        platform::RemoveFile(partPath_);
    }
}

void SentCopy::Append(std::string_view bytes)
{
    if (failed_)
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        failed_ = true;
}

std::string SentCopy::Keep()
{
    if (!failed_ && std::fclose(file_.release()) != 0)
        failed_ = true;
    if (failed_) {
        file_.reset();
        platform::RemoveFile(partPath_);
        return Warning(folder_);
    }
    // Another copy of the same second and subject keeps its name: the name
    // is taken by an exclusive create, and the copy renamed over that empty
    // file of its own.
    path_ = CreateFirstFree(platform::SystemPath(folder_), name_, ".eml", false).first;
    std::error_code error;
    if (!path_.empty())
        fs::rename(platform::SystemPath(partPath_), platform::SystemPath(path_), error);
    if (path_.empty() || error) {
        if (!path_.empty())
            fs::remove(platform::SystemPath(path_), error);
        path_.clear();
        platform::RemoveFile(partPath_);
        return Warning(folder_);
    }
    return {};
}

} // namespace sendolin
