// The text files that become the message body (/B: and [Dateien]
// Nachricht), read within a limit: far beyond what any mail server takes,
// and small enough that a wrong file (a disk image, /dev/zero) cannot take
// the machine's memory.
#pragma once

#include <cstdint>
#include <string>

namespace sendolin {

namespace platform {
class IniContent;
}

// The limit without a setting: 64 MB.
constexpr uint64_t kDefaultMaxTextSize = 64 * 1024 * 1024;

// [Optionen] MaxTextSize of the settings file, in megabytes (MB of 1024 ×
// 1024 bytes), as bytes; the default when the key is absent, not a number,
// or not above 0.
uint64_t MaxTextSize(const platform::IniContent& ini);

// The text of the file as UTF-8 (platform::UserTextToUtf8). A file larger
// than maxBytes raises Error "Die Datei „…“ ist größer als … MB …", having
// read no more than one byte beyond the limit; memory that runs out while
// the file is read or converted raises Error naming the file; a file that
// cannot be opened or read raises its platform error.
std::string ReadBodyFile(const std::string& path, uint64_t maxBytes);
// The bytes of such a file as they are, with the same limit and errors.
std::string ReadBodyBytes(const std::string& path, uint64_t maxBytes);

// The same for the text on standard input ("/B:-").
std::string ReadBodyFromStandardInput(uint64_t maxBytes);

} // namespace sendolin
