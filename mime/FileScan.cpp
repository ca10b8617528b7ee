#include "mime/FileScan.h"

#include "platform/Charsets.h"
#include "platform/Stream.h"

#include <memory>
#include <string_view>

namespace sendolin {

namespace {

constexpr int64_t kMaxLineOctets = 998;

// The length of the text without a UTF-8 sequence at its end that the next
// block may complete.
size_t CompleteUtf8Prefix(std::string_view text)
{
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? text.size() - back : text.size();
    }
    return text.size();
}

} // namespace

std::string FileScan::Charset() const
{
    if (ascii)
        return {};
    return utf8 ? "UTF-8" : "windows-1252";
}

FileScan ScanFile(const std::string& fileName)
{
    platform::FileStream file(fileName, platform::FileStream::Mode::OpenRead);
    constexpr size_t kBlockSize = 65536;
    const auto block = std::make_unique<char[]>(kBlockSize);
    FileScan scan;
    std::string pending; // the start of a UTF-8 sequence the last block cut
    int64_t lineLength = 0;
    char previous = '\n';
    for (;;) {
        const size_t read = file.Read(block.get(), kBlockSize);
        if (read == 0)
            break;
        const std::string_view bytes(block.get(), read);
        scan.size += static_cast<int64_t>(read);
        for (const char c : bytes) {
            if (previous == '\r' && c != '\n')
                scan.unfitByte = true;
            if (c == '\0')
                scan.unfitByte = true;
            if (c == '\n' && previous != '\r')
                ++scan.bareLineFeeds;
            if (c == '\n' || c == '\r') {
                lineLength = 0;
            } else if (++lineLength > kMaxLineOctets) {
                scan.longLine = true;
            }
            previous = c;
        }
        if (scan.ascii && platform::AsciiPrefixLength(bytes) != bytes.size())
            scan.ascii = false;
        if (scan.utf8) {
            pending.append(bytes);
            const size_t complete = CompleteUtf8Prefix(pending);
            scan.utf8 = platform::IsValidUtf8(std::string_view(pending).substr(0, complete));
            pending.erase(0, complete);
        }
    }
    if (previous == '\r')
        scan.unfitByte = true;
    scan.utf8 = scan.utf8 && pending.empty();
    scan.endsWithLineEnd = previous == '\n';
    return scan;
}

} // namespace sendolin
