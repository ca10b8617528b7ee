#include "mail/IdText.h"

namespace sendolin {

void TIdText::AssignFields(const TIdMessagePart& source)
{
    TIdMessagePart::AssignFields(source);
    body_ = static_cast<const TIdText&>(source).body_;
}

} // namespace sendolin
