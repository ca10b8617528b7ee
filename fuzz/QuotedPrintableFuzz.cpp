// The quoted-printable encoder fed in pieces of any size: every line is
// printable ASCII of at most 76 characters (RFC 2045 section 6.7), and
// decoding gives the input back.
#include "CodeInPieces.h"
#include "FuzzCheck.h"
#include "coders/QuotedPrintableEncoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    FUZZ_CHECK(c >= 'A' && c <= 'F');
    return c - 'A' + 10;
}

// Rule 1 of RFC 2045 section 6.7 backwards, and "=" at a line end (rule 5)
// as a soft line break.
std::string Decode(std::string_view coded)
{
    std::string decoded;
    for (size_t i = 0; i < coded.size(); ++i) {
        if (coded[i] != '=') {
            decoded += coded[i];
        } else if (coded.substr(i + 1, 2) == "\r\n" || i + 1 == coded.size()) {
            i += 2;
        } else {
            FUZZ_CHECK(i + 2 < coded.size());
            decoded += static_cast<char>(HexValue(coded[i + 1]) * 16 + HexValue(coded[i + 2]));
            i += 2;
        }
    }
    return decoded;
}

void CheckLines(std::string_view coded)
{
    size_t lineStart = 0;
    for (size_t i = 0; i < coded.size(); ++i) {
        const auto c = static_cast<unsigned char>(coded[i]);
        if (c == '\r') {
            FUZZ_CHECK(coded.substr(i, 2) == "\r\n");
            FUZZ_CHECK(i - lineStart <= 76);
            lineStart = i + 2;
            ++i;
            continue;
        }
        FUZZ_CHECK((c >= 33 && c <= 126) || c == ' ' || c == '\t');
    }
    FUZZ_CHECK(coded.size() - lineStart <= 76);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    sendolin::QuotedPrintableEncoder encoder;
    const auto [whole, coded] = CodeInPieces(input, encoder);
    CheckLines(coded);
    FUZZ_CHECK(Decode(coded) == whole);
    return 0;
}
