#include "mail/TextPart.h"

namespace sendolin {

void TextPart::AssignFields(const MessagePart& source)
{
    MessagePart::AssignFields(source);
    body_ = static_cast<const TextPart&>(source).body_;
}

} // namespace sendolin
