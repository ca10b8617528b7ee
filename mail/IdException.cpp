/*
 * Gives each exception its German message and, through the base it initialises, the group of
 * handlers that catches it. The literals are UTF-8 in the source; those with umlauts or ß pass
 * through AnsiFromUtf8, while pure ASCII ones go to the base unconverted. A new text with such a
 * letter needs the same call, or its message would carry UTF-8 bytes among ANSI ones.
 */
#include "mail/IdException.h"

#include "platform/CodePage.h"

namespace sendolin {

using platform::AnsiFromUtf8;

// Built on EIdSilentException, so a handler can tell an orderly close from the errors below by
// type.
EIdConnClosedGracefully::EIdConnClosedGracefully()
    : EIdSilentException("Die Verbindung wurde erfolgreich geschlossen.") {}

EIdAlreadyConnected::EIdAlreadyConnected() : EIdException("Verbindung besteht bereits.") {}

// Only the literal is converted; service is put in front as it comes, so "smtpx" gives "smtpx ist
// kein gültiger Service."
EIdInvalidServiceName::EIdInvalidServiceName(const std::string& service)
    : EIdException(service + AnsiFromUtf8(" ist kein gültiger Service.")) {}

EIdInvalidSocket::EIdInvalidSocket() : EIdException("Socket kann nicht zugewiesen werden.") {}

EIdFailedToRetreiveTimeZoneInfo::EIdFailedToRetreiveTimeZoneInfo()
    : EIdException("Einlesen der Zeitzonen-Informationen ist fehlgeschlagen.") {}

EIdTableNotFound::EIdTableNotFound() : EIdException("Eintrag in der Codiertabelle nicht gefunden.") {}

EIdCanNotCreateMessagePart::EIdCanNotCreateMessagePart()
    : EIdMessageException("TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. ") {}

EIdTextInvalidCount::EIdTextInvalidCount()
    : EIdMessageException(AnsiFromUtf8("Ungültige Anzahl für Text. TIdText muß größer als 1 sein")) {}

EIdStackInitializationFailed::EIdStackInitializationFailed()
    : EIdStackError("Fehler bei der Winsock-Initialisierung.") {}

EIdStackSetSizeExceeded::EIdStackSetSizeExceeded()
    : EIdStackError(AnsiFromUtf8("Mengengröße überschritten.")) {}

// Derives from EIdException directly, so a handler for EIdStackError does not catch it, unlike the
// two above.
EIdStackCanNotLoadWinsock::EIdStackCanNotLoadWinsock(const std::string& library)
    : EIdException(library + " konnte nicht geladen werden.") {}

EIdCouldNotBindSocket::EIdCouldNotBindSocket()
    : EIdSocketHandleError("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.") {}

EIdNotEnoughDataInBuffer::EIdNotEnoughDataInBuffer()
    : EIdTCPConnectionError(AnsiFromUtf8("Nicht genügend Daten im Puffer.")) {}

EIdNoDataToRead::EIdNoDataToRead() : EIdTCPConnectionError(AnsiFromUtf8("Keine Daten für den Lesezugriff.")) {}

EIdInterceptPropIsNil::EIdInterceptPropIsNil()
    : EIdTCPConnectionError("InterceptEnabled darf nicht auf true gesetzt sein, wenn Intercept nil ist.") {}

EIdObjectTypeNotSupported::EIdObjectTypeNotSupported()
    : EIdTCPConnectionError(AnsiFromUtf8("Objekttyp nicht unterstützt.")) {}

} // namespace sendolin
