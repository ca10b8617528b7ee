// The HTML file of /H: made into the HTML body of the draft: its text in
// UTF-8, its local images embedded, and the text alternative made from it.
#pragma once

#include "html/FlowedText.h"
#include "html/MailHtml.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sendolin {

struct HtmlBodyFile {
    html::MailHtml html;
    html::FlowedText text;
};

// Reads the file within maxBytes (as ReadBodyBytes); inlineFiles are the
// files of /I:. A missing image or inline file raises FileOpenError naming
// it; a charset that cannot be read raises Error naming the file.
HtmlBodyFile ReadHtmlBodyFile(const std::string& path, const std::vector<std::string>& inlineFiles, uint64_t maxBytes);

} // namespace sendolin
