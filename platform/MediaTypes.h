// The media types of files by the extension of their name, from a table in
// the format of /etc/mime.types (Debian's media-types): each line a type and
// the extensions that have it, separated by blanks; "#" begins a comment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sendolin::platform {

class MediaTypes {
public:
    // Reads the table; a table that is missing or cannot be read knows no
    // type, so every file is application/octet-stream.
    explicit MediaTypes(const std::string& tablePath);

    // The table from its text.
    static MediaTypes FromTable(std::string_view table);

    // The type of an extension (in lower case, without the dot) that the
    // table lacks, or nothing.
    using Lookup = std::function<std::optional<std::string>(const std::string& extension)>;

    // A table given whole, asking fallback for what it lacks.
    MediaTypes(std::unordered_map<std::string, std::string> types, Lookup fallback);

    // The system's table, made once on first use: /etc/mime.types on Linux;
    // on Windows the common types built in, then the registry's
    // "Content Type" of the extension.
    static const MediaTypes& System();

    // The type of the file by the extension of its name (the text after the
    // last "." of the last path component, cut at the system's path separators), compared without regard to case;
    // "application/octet-stream" (RFC 2046, section 4.5.1) for a name without
    // an extension or an extension the table does not know.
    std::string TypeOf(std::string_view fileName) const;

private:
    MediaTypes() = default;
    void AddTable(std::string_view table);

    // Extension in lower case to type; the first line that names an
    // extension wins.
    std::unordered_map<std::string, std::string> types_;
    Lookup fallback_;
};

} // namespace sendolin::platform
