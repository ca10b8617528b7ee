// The HTML message of the editor's rich text. While it is written, the
// draft holds its HTML with the images as the editor names them (files),
// and the text part made from it as for an HTML file of a script; the send
// gets the images embedded and referred to by cid:.
#pragma once

#include "compose/MessageDraft.h"

class QTextDocument;

namespace sendolin {

void TakeHtmlBody(const QTextDocument& document, MessageDraft& draft);

// The draft with each local image of its HTML embedded, once; a missing
// image raises FileOpenError naming it.
MessageDraft WithEmbeddedImages(MessageDraft draft);

} // namespace sendolin
