#include "mail/IdMessagePart.h"

#include "mail/AssignError.h"

#include <typeinfo>

namespace sendolin {

void TIdMessagePart::Assign(const TIdMessagePart& source)
{
    if (typeid(source) != typeid(*this))
        throw EAssignError(source.ClassName(), ClassName());
    if (&source != this)
        AssignFields(source);
}

void TIdMessagePart::AssignFields(const TIdMessagePart& source)
{
    SetContentTransfer(source.ContentTransfer());
    SetContentType(source.ContentType());
    extraHeaders_.Clear();
    extraHeaders_.AddStrings(source.extraHeaders_);
}

} // namespace sendolin
