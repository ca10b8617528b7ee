// Paths are UTF-8 inside the program. This is the one place where they meet
// the file system's own form: the bytes themselves on Linux, UTF-16 on
// Windows (where a std::filesystem::path made from a std::string would take
// each UTF-8 byte for a character of the ANSI code page).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin::platform {

// The characters that end a folder name in a path: "/" on Linux; "\", "/"
// and the ":" of a drive on Windows.
extern const char* const kPathSeparators;

std::filesystem::path SystemPath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

// std::fopen with a UTF-8 path (and the same modes).
std::FILE* OpenFile(std::string_view utf8, const char* mode);

// The last component of a path: the text after its last separator.
std::string_view FileNameOfPath(std::string_view path);

// Whether the file system tells names apart by letter case: not on
// Windows, where "*.PDF" matches "bericht.pdf".
extern const bool kFileNamesIgnoreCase;

// Whether a file name matches a pattern in which "*" stands for any
// characters and "?" for one (UTF-8 characters, not bytes).
bool MatchesFileNamePattern(std::string_view name, std::string_view pattern);

// The paths of the files in the folder (not its subfolders, nor what lies
// in them), in the byte order of their names; FileOpenError naming the
// folder when it cannot be read.
std::vector<std::string> FilesInFolder(std::string_view folder);

} // namespace sendolin::platform
