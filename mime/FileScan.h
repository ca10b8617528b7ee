// What the bytes of an attachment's file are, found by reading it once from
// start to end: which charset a text is in, and whether a message file can
// go out as the lines it holds (RFC 2046, section 5.2.1: a message/rfc822
// part is never base64 or quoted-printable).
#pragma once

#include <cstdint>
#include <string>

namespace sendolin {

struct FileScan {
    int64_t size = 0;
    // Every byte below 128.
    bool ascii = true;
    // The whole file is well-formed UTF-8.
    bool utf8 = true;
    // A byte that 7bit and 8bit text may not hold (RFC 2045, section 2.7):
    // NUL, or a CR not followed by LF.
    bool unfitByte = false;
    // A line of more than 998 octets before its line end (RFC 5322,
    // section 2.1.1).
    bool longLine = false;
    // The LFs without a CR before them, each of which becomes CR LF.
    int64_t bareLineFeeds = 0;
    // The last byte is an LF (or the file is empty).
    bool endsWithLineEnd = true;

    // Whether the file goes out as 7bit or 8bit lines with CR LF ends.
    bool FitsOnLines() const { return !unfitByte && !longLine; }
    // The size of the file as those lines: every line end CR LF, the last
    // line ended too.
    int64_t SizeAsLines() const { return size + bareLineFeeds + (endsWithLineEnd ? 0 : 2); }
    // The charset parameter of a text in these bytes: none for ASCII,
    // UTF-8 when they are UTF-8, windows-1252 (which gives every byte a
    // character) otherwise.
    std::string Charset() const;
};

// Reads the file to its end; FileOpenError or FileReadError name it.
FileScan ScanFile(const std::string& fileName);

} // namespace sendolin
