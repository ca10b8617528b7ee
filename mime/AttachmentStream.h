// An attachment's file, coded while it is sent. The file is read in blocks
// of whole 57-byte pieces, each block is coded and handed on at once, so the
// memory it takes stays the same whatever the size of the file, and no coded
// copy is kept anywhere.
#pragma once

#include "platform/Stream.h"

#include <functional>
#include <string>
#include <string_view>

namespace sendolin {

class Coder;

class AttachmentStream {
public:
    // 57 bytes give one base64 line of 76 characters (RFC 2045, section 6.8).
    static constexpr std::size_t PieceSize = 57;
    // The file is read in blocks of this many whole pieces.
    static constexpr std::size_t PiecesPerBlock = 2300;

    // Opens the file; FileOpenError names it when it cannot be opened.
    explicit AttachmentStream(const std::string& fileName);

    // Reads the file to its end, not to the size it reports (files such as
    // those of /proc report none), codes every piece as a whole input of
    // its own and hands the coded text to sink, one block at a time. A read
    // that fails raises FileReadError, which names the file, midway: what
    // went to the sink before it is out already.
    void WriteCoded(Coder& coder, const std::function<void(std::string_view)>& sink);

private:
    platform::FileStream file_;
};

} // namespace sendolin
