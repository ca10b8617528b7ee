// Paths are UTF-8 inside the program. This is the one place where they meet
// the file system's own form: the bytes themselves on Linux, UTF-16 on
// Windows (where a std::filesystem::path made from a std::string would take
// each UTF-8 byte for a character of the ANSI code page).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

} // namespace sendolin::platform
