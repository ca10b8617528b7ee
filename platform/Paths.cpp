#include "platform/Paths.h"

#include "platform/PlatformErrors.h"

#include <algorithm>
#include <system_error>

namespace sendolin::platform {

namespace {

// The characters of a UTF-8 text, each as the bytes it is written in.
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> characters;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        characters.push_back(text.substr(at, next - at));
        at = next;
    }
    return characters;
}

bool SameCharacter(std::string_view a, std::string_view b)
{
    if (!kFileNamesIgnoreCase || a.size() != 1 || b.size() != 1)
        return a == b;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a[0]) == lower(b[0]);
}

} // namespace

bool MatchesFileNamePattern(std::string_view name, std::string_view pattern)
{
    const std::vector<std::string_view> text = Characters(name);
    const std::vector<std::string_view> wanted = Characters(pattern);
    // The usual backtracking over the last "*": linear for one star, and
    // never worse than the product of the two lengths.
    size_t t = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (t < text.size()) {
        if (p < wanted.size() && (wanted[p] == "?" || SameCharacter(wanted[p], text[t]))) {
            ++t;
            ++p;
        } else if (p < wanted.size() && wanted[p] == "*") {
            starAt = p++;
            resumeAt = t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < wanted.size() && wanted[p] == "*")
        ++p;
    return p == wanted.size();
}

std::vector<std::string> FilesInFolder(std::string_view folder)
{
    std::vector<std::string> files;
    std::error_code failure;
    std::filesystem::directory_iterator entries(SystemPath(folder), failure);
    if (failure)
        throw FileOpenError(std::string(folder));
    for (const std::filesystem::directory_entry& entry : entries) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored))
            files.push_back(Utf8Path(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string_view FileNameOfPath(std::string_view path)
{
    const size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace sendolin::platform
