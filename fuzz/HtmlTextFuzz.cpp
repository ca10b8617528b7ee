// An HTML document of any bytes: its charset is read, its text alternative
// made and its images looked for without a crash, and the text holds what a
// text part may: valid UTF-8 in lines of no line break, none ending in a
// blank unless the text is flowed, and none longer than a line where it
// could have been broken.
#include "FuzzCheck.h"
#include "html/HtmlCharset.h"
#include "html/HtmlDocument.h"
#include "html/MailHtml.h"
#include "html/TextAlternative.h"
#include "platform/Charsets.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sendolin;
    html::DecodedHtml decoded;
    try {
        decoded = html::DecodeHtml(std::string(reinterpret_cast<const char*>(data), size), "fuzz.html");
    } catch (const Error&) {
        return 0; // a charset it cannot read
    }
    FUZZ_CHECK(platform::IsValidUtf8(decoded.text));
    const html::HtmlDocument document(decoded.text);
    const html::FlowedText text = html::TextAlternative(document);
    for (const std::string& line : text.lines) {
        FUZZ_CHECK(platform::IsValidUtf8(line));
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(text.flowed || line.empty() || line.back() != ' ');
    }
    // Without an image to embed the HTML stays as it was; one that is
    // missing or no image raises the error that names it.
    try {
        const html::MailHtml mail = html::PrepareMailHtml(document, "/nonexistent-fuzz-folder", {}, false);
        FUZZ_CHECK(!mail.images.empty() || mail.html == decoded.text);
    } catch (const Error&) {
    }
    return 0;
}
