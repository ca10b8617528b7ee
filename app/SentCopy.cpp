#include "app/SentCopy.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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
    fs::create_directories(platform::SystemPath(folder_), error);
    const std::string name = SentCopyFileName(time, subject);
    path_ = platform::Utf8Path(platform::SystemPath(folder_) / platform::SystemPath(name));
    partPath_ = platform::Utf8Path(platform::SystemPath(folder_) / platform::SystemPath("." + name + ".part"));
    file_.reset(platform::OpenFile(partPath_, "wbx"));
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
    // Another copy of the same second and subject keeps its name.
    std::error_code error;
    const std::string base = path_.substr(0, path_.size() - 4);  // without ".eml"
    for (int number = 2; fs::exists(platform::SystemPath(path_), error); ++number)
        path_ = base + " (" + std::to_string(number) + ").eml";
    fs::rename(platform::SystemPath(partPath_), platform::SystemPath(path_), error);
    if (error) {
        platform::RemoveFile(partPath_);
        return Warning(folder_);
    }
    return {};
}

} // namespace sendolin
