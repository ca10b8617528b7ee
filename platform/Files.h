// Whole-file operations and temporary files. Paths are the file system's
// bytes (UTF-8), passed on unchanged.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

bool FileExists(std::string_view path);

// Whether something by the name exists that a write must not replace: a
// folder or another thing that is no regular file, or a file without write
// permission (read-only also for a privileged user).
bool IsWriteProtected(std::string_view path);

// The whole content of a file; FileOpenError when it cannot be opened,
// FileReadError when reading fails.
std::string ReadWholeFile(std::string_view path);

// The first maxBytes bytes of a file, or all of it when it is shorter; no
// more is read or stored, so a file without end (/dev/zero, /proc/self/
// pagemap) costs no more memory than that. Errors as ReadWholeFile.
std::string ReadFileStart(std::string_view path, size_t maxBytes);

// Creates an empty file; InOutError when that fails.
void CreateEmptyFile(std::string_view path);

// The line end of the system's text files.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// Appends bytes to an existing file; InOutError when it is missing or cannot
// be written.
void AppendToFile(std::string_view path, std::string_view bytes);

// Writes content to a new file beside path, with the given permissions, and
// renames it over path: a reader sees the old content or the new, and a
// failure leaves the old file untouched. False when anything fails.
bool ReplaceFileContent(const std::string& path, std::string_view content, unsigned mode);

// The permissions a file created now gets when it asks for read and write
// for everyone: 0666 less the process's umask.
unsigned NewFileMode();

// The permission bits of an existing file (NewFileMode when it cannot be read).
unsigned FileMode(std::string_view path);

// Removes a file; a missing file is no error.
void RemoveFile(std::string_view path);

// The folder for temporary files: $TMPDIR, else /tmp. Chosen once.
const std::string& TempFolder();

// Creates a new, empty, uniquely named file whose name begins with prefix in
// folder, and returns its path; FileCreateError when that fails.
std::string CreateUniqueFile(std::string_view folder, std::string_view prefix);

} // namespace sendolin::platform
