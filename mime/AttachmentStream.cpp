#include "mime/AttachmentStream.h"

#include "coders/Coder.h"
#include "platform/Error.h"

#include <cstring>
#include <memory>

namespace sendolin {

AttachmentStream::AttachmentStream(const std::string& fileName)
    : fileName_(fileName),
      file_(fileName, platform::FileStream::Mode::OpenRead)
{}

std::string AttachmentStream::SizeChangedText(std::string_view fileName)
{
    return "Die Datei " + std::string(fileName) +
           " hat ihre Größe während des Sendens geändert; die Nachricht wurde nicht gesendet.";
}

void AttachmentStream::WriteCoded(Coder& coder, const std::function<void(std::string_view)>& sink,
                                  std::optional<int64_t> expectedSize)
{
    constexpr std::size_t blockSize = kPieceSize * kPiecesPerBlock;
    const auto block = std::make_unique<char[]>(blockSize);
    std::string coded;
    std::size_t filled = 0;
    for (bool atEnd = false; !atEnd;) {
        // A short read (a pipe, a file of /proc) may end within a piece; only
        // whole pieces are coded before the end, so that the line breaks
        // fall where the size of the file puts them.
        const std::size_t read = ReadChecked(block.get() + filled, blockSize - filled, expectedSize);
        atEnd = read == 0;
        filled += read;
        const std::size_t ready = atEnd ? filled : filled / kPieceSize * kPieceSize;
        if (ready == 0)
            continue;
        coded.clear();
        coder.CodePieces(std::string_view(block.get(), ready), kPieceSize, coded);
        if (!coded.empty())
            sink(coded);
        std::memmove(block.get(), block.get() + ready, filled - ready);
        filled -= ready;
    }
}

void AttachmentStream::WriteLines(const std::function<void(std::string_view)>& sink,
                                  std::optional<int64_t> expectedSize)
{
    constexpr std::size_t kBlockSize = 65536;
    const auto block = std::make_unique<char[]>(kBlockSize);
    std::string lines;
    char previous = '\n';
    for (;;) {
        const std::size_t read = ReadChecked(block.get(), kBlockSize, expectedSize);
        if (read == 0)
            break;
        lines.clear();
        for (const char c : std::string_view(block.get(), read)) {
            if (c == '\n' && previous != '\r')
                lines += '\r';
            lines += c;
            previous = c;
        }
        sink(lines);
    }
    if (previous != '\n')
        sink("\r\n");
}

size_t AttachmentStream::ReadChecked(char* buffer, size_t count, std::optional<int64_t> expectedSize)
{
    // A file whose size is already another than measured is refused before
    // any of it goes out.
    if (expectedSize && total_ == 0 && file_.Size() != *expectedSize)
        throw Error(SizeChangedText(fileName_));
    const std::size_t read = file_.Read(buffer, count);
    total_ += static_cast<int64_t>(read);
    // The size was declared to the server (RFC 1870): a file that grows
    // must not carry the message beyond it, nor one that shrinks fall short
    // of it.
    if (expectedSize && (total_ > *expectedSize || (read == 0 && total_ != *expectedSize)))
        throw Error(SizeChangedText(fileName_));
    return read;
}

} // namespace sendolin
