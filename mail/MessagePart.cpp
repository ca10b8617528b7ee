#include "mail/MessagePart.h"

#include "mail/AssignError.h"

#include <typeinfo>

namespace sendolin {

void MessagePart::Assign(const MessagePart& source)
{
    if (typeid(source) != typeid(*this))
        throw AssignError(source.ClassName(), ClassName());
    if (&source != this)
        AssignFields(source);
}

void MessagePart::AssignFields(const MessagePart& source)
{
    SetContentTransfer(source.ContentTransfer());
    SetContentType(source.ContentType());
    extraHeaders_.Clear();
    extraHeaders_.AddStrings(source.extraHeaders_);
}

} // namespace sendolin
