#include "window/HtmlBody.h"

#include "html/HtmlDocument.h"
#include "html/MailHtml.h"
#include "html/TextAlternative.h"
#include "window/QtText.h"
#include "window/RichTextHtml.h"

namespace sendolin {

void TakeHtmlBody(const QTextDocument& document, MessageDraft& draft)
{
    draft.html = FromQString(RichTextHtml(document));
    draft.inlineImages.clear();
    const html::FlowedText text = html::TextAlternative(html::HtmlDocument(draft.html));
    draft.body.clear();
    for (const std::string& line : text.lines)
        draft.body.append(line).append("\n");
    draft.flowedBody = text.flowed;
}

// Images already embedded (an HTML file of the command line, shown as it
// came) keep their place.
MessageDraft WithEmbeddedImages(MessageDraft draft)
{
    if (draft.html.empty())
        return draft;
    html::MailHtml mail = html::PrepareMailHtml(html::HtmlDocument(draft.html), {}, {}, false);
    draft.html = std::move(mail.html);
    for (html::InlineImage& image : mail.images)
        draft.inlineImages.push_back(std::move(image));
    return draft;
}

} // namespace sendolin
