#include "compose/BodyFile.h"

#include "compose/Settings.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Program.h"

#include <algorithm>
#include <limits>
#include <new>

namespace sendolin {

namespace {

constexpr uint64_t kMegabyte = 1024 * 1024;

// What a size_t can hold less the byte that shows a file goes beyond it.
constexpr uint64_t kLargestLimit = std::numeric_limits<size_t>::max() - 1;

} // namespace

uint64_t MaxTextSize(const platform::IniContent& ini)
{
    const int megabytes = ini.ReadInteger(ini::kOptionen, ini::kMaxTextSize, 0);
    return megabytes > 0 ? static_cast<uint64_t>(megabytes) * kMegabyte : kDefaultMaxTextSize;
}

namespace {

// The bytes read (read(n) returns at most n), refused beyond maxBytes.
template <class Read>
std::string ReadBounded(const std::string& path, uint64_t maxBytes, Read&& read)
{
    const size_t limit = static_cast<size_t>(std::min(maxBytes, kLargestLimit));
    try {
        // One byte beyond the limit tells a file that is too large.
        std::string bytes = read(limit + 1);
        if (bytes.size() > limit) {
            const uint64_t megabytes = (maxBytes + kMegabyte - 1) / kMegabyte;
            throw Error("Die Datei „" + path + "“ ist größer als " + std::to_string(megabytes) +
                            " MB, die Grenze für den Text einer Nachricht (MaxTextSize unter [Optionen] in Mail.ini).",
                        FailureKind::InputFile);
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        throw Error("Für die Datei „" + path + "“ reicht der Arbeitsspeicher nicht.");
    }
}

std::string AsUtf8(const std::string& path, std::string bytes)
{
    try {
        return platform::UserTextToUtf8(std::move(bytes));
    } catch (const std::bad_alloc&) {
        throw Error("Für die Datei „" + path + "“ reicht der Arbeitsspeicher nicht.");
    }
}

} // namespace

std::string ReadBodyBytes(const std::string& path, uint64_t maxBytes)
{
    return ReadBounded(path, maxBytes, [&path](size_t bytes) { return platform::ReadFileStart(path, bytes); });
}

std::string ReadBodyFile(const std::string& path, uint64_t maxBytes)
{
    return AsUtf8(path, ReadBodyBytes(path, maxBytes));
}

std::string ReadBodyFromStandardInput(uint64_t maxBytes)
{
    // ReadStandardInput reads one byte beyond what it is given.
    return AsUtf8("-", ReadBounded("-", maxBytes, [](size_t bytes) { return platform::ReadStandardInput(bytes - 1); }));
}

} // namespace sendolin
