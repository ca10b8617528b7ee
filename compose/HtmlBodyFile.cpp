#include "compose/HtmlBodyFile.h"

#include "compose/BodyFile.h"
#include "html/HtmlCharset.h"
#include "html/HtmlDocument.h"
#include "html/TextAlternative.h"
#include "platform/Paths.h"

namespace sendolin {

HtmlBodyFile ReadHtmlBodyFile(const std::string& path, const std::vector<std::string>& inlineFiles, uint64_t maxBytes)
{
    html::DecodedHtml decoded = html::DecodeHtml(ReadBodyBytes(path, maxBytes), path);
    const html::HtmlDocument document(std::move(decoded.text));
    // Relative image sources are read against the folder of the file.
    const std::string folder = platform::Utf8Path(platform::SystemPath(path).parent_path());
    return {html::PrepareMailHtml(document, folder, inlineFiles, decoded.charsetConverted),
            html::TextAlternative(document)};
}

} // namespace sendolin
