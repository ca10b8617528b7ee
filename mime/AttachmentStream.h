// An attachment's file, coded while it is sent. The file is read in blocks
// of whole 57-byte pieces, each block is coded and handed on at once, so the
// memory it takes stays the same whatever the size of the file, and no coded
// copy is kept anywhere.
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin {

class Coder;

class AttachmentStream {
public:
    // 57 bytes give one base64 line of 76 characters (RFC 2045, section 6.8).
    static constexpr std::size_t kPieceSize = 57;
    // The file is read in blocks of this many whole pieces.
    static constexpr std::size_t kPiecesPerBlock = 2300;

    // Opens the file; FileOpenError names it when it cannot be opened.
    explicit AttachmentStream(const std::string& fileName);

    // Reads the file to its end, not to the size it reports (files such as
    // those of /proc report none), codes every piece as a whole input of
    // its own and hands the coded text to sink, one block at a time. A read
    // that fails raises FileReadError, which names the file, midway: what
    // went to the sink before it is out already. With an expected size, a
    // file that holds more or fewer bytes than that raises Error naming the
    // file, before any byte beyond the size reaches the sink.
    void WriteCoded(Coder& coder, const std::function<void(std::string_view)>& sink,
                    std::optional<int64_t> expectedSize = std::nullopt);

    // Hands the file on as lines that end in CR LF: an LF without a CR
    // before it gets one, and a last line without its end is ended. The
    // expected size (of the file, not of the lines) as for WriteCoded.
    void WriteLines(const std::function<void(std::string_view)>& sink, std::optional<int64_t> expectedSize);

    // The text of the error about a file whose size changed.
    static std::string SizeChangedText(std::string_view fileName);

private:
    // Reads the next bytes into buffer; raises the size error when the file
    // holds more than the expected size, or ends short of it (0 bytes read).
    size_t ReadChecked(char* buffer, size_t count, std::optional<int64_t> expectedSize);

    int64_t total_ = 0;
    std::string fileName_;
    platform::FileStream file_;
};

} // namespace sendolin
