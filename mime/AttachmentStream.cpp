#include "mime/AttachmentStream.h"

#include "coders/Coder.h"

#include <cstring>
#include <memory>

namespace sendolin {

AttachmentStream::AttachmentStream(const std::string& fileName)
    : file_(fileName, platform::FileStream::Mode::OpenRead)
{
}

void AttachmentStream::WriteCoded(Coder& coder, const std::function<void(std::string_view)>& sink)
{
    constexpr std::size_t blockSize = PieceSize * PiecesPerBlock;
    const auto block = std::make_unique<char[]>(blockSize);
    std::string coded;
    std::size_t filled = 0;
    for (bool atEnd = false; !atEnd;) {
        // A short read (a pipe, a file of /proc) may end within a piece; only
        // whole pieces are coded before the end, so that the line breaks
        // fall where the size of the file puts them.
        const std::size_t read = file_.Read(block.get() + filled, blockSize - filled);
        atEnd = read == 0;
        filled += read;
        const std::size_t ready = atEnd ? filled : filled / PieceSize * PieceSize;
        if (ready == 0)
            continue;
        coded.clear();
        coder.CodePieces(std::string_view(block.get(), ready), PieceSize, coded);
        if (!coded.empty())
            sink(coded);
        std::memmove(block.get(), block.get() + ready, filled - ready);
        filled -= ready;
    }
}

} // namespace sendolin
