#include "mail/MailErrors.h"

namespace sendolin {

TimeZoneError::TimeZoneError() : Error("Einlesen der Zeitzonen-Informationen ist fehlgeschlagen.") {}

PartCreationError::PartCreationError()
    : Error("TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. ")
{
}

} // namespace sendolin
