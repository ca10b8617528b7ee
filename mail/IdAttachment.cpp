/*
 * Copies an attachment's disposition and file name after the base part's fields.
 */
#include "mail/IdAttachment.h"

namespace sendolin {

void TIdAttachment::AssignFields(const TIdMessagePart& source)
{
    TIdMessagePart::AssignFields(source);
    // The cast is unchecked: source must itself be a TIdAttachment.
    const auto& attachment = static_cast<const TIdAttachment&>(source);
    SetContentDisposition(attachment.ContentDisposition());
    fileName_ = attachment.fileName_;
}

} // namespace sendolin
