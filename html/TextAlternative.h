// The plain-text alternative of an HTML document, as a reader without HTML
// should see it: paragraphs and line breaks kept, headings set apart (the
// first two levels underlined), list items as "• " or their number, links as
// "Text <URL>", table rows as lines with a tab between the cells, images as
// their alt text, entities decoded; scripts, styles and the head dropped.
// Paragraphs are wrapped at 76 characters as format=flowed text.
#pragma once

#include "html/FlowedText.h"

namespace sendolin::html {

class HtmlDocument;

FlowedText TextAlternative(const HtmlDocument& document);

} // namespace sendolin::html
