#include "mail/Attachment.h"

namespace sendolin {

void Attachment::AssignFields(const MessagePart& source)
{
    MessagePart::AssignFields(source);
    const auto& attachment = static_cast<const Attachment&>(source);
    SetContentDisposition(attachment.ContentDisposition());
    fileName_ = attachment.fileName_;
}

} // namespace sendolin
