// The HTML of a rich-text document as a message carries it: paragraphs (as
// <div>, which readers set without the gap of <p>, as the editor showed them),
// <b>, <i>, <u>, font size and colour as plain inline CSS, <ul>/<ol> lists,
// links, images and line breaks, in a plain UTF-8 document. None of the
// editor's own markup (its private styles, its meta data and its document
// type) reaches the reader, who would show it wrongly.
#pragma once

#include <QString>

class QTextDocument;

namespace sendolin {

// Images keep the names the document gives them: a file URL or path, which
// the message's HTML later refers to by cid:.
QString RichTextHtml(const QTextDocument& document);

} // namespace sendolin
