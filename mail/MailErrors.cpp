#include "mail/MailErrors.h"

#include "platform/CodePage.h"

namespace sendolin {

using platform::AnsiFromUtf8;

ConnectionClosedError::ConnectionClosedError()
    : SilentError("Die Verbindung wurde erfolgreich geschlossen.") {}

AlreadyConnectedError::AlreadyConnectedError() : Error("Verbindung besteht bereits.") {}

InvalidServiceNameError::InvalidServiceNameError(const std::string& service)
    : Error(service + AnsiFromUtf8(" ist kein gültiger Service.")) {}

InvalidSocketError::InvalidSocketError() : Error("Socket kann nicht zugewiesen werden.") {}

TimeZoneError::TimeZoneError()
    : Error("Einlesen der Zeitzonen-Informationen ist fehlgeschlagen.") {}

CoderNotFoundError::CoderNotFoundError() : Error("Eintrag in der Codiertabelle nicht gefunden.") {}

PartCreationError::PartCreationError()
    : MessageError("TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. ") {}

TextPartCountError::TextPartCountError()
    : MessageError(AnsiFromUtf8("Ungültige Anzahl für Text. TIdText muß größer als 1 sein")) {}

SocketApiInitError::SocketApiInitError()
    : SocketApiError("Fehler bei der Winsock-Initialisierung.") {}

SocketSetSizeError::SocketSetSizeError()
    : SocketApiError(AnsiFromUtf8("Mengengröße überschritten.")) {}

SocketLibraryError::SocketLibraryError(const std::string& library)
    : Error(library + " konnte nicht geladen werden.") {}

BindError::BindError()
    : SocketError("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.") {}

NotEnoughDataError::NotEnoughDataError()
    : ConnectionError(AnsiFromUtf8("Nicht genügend Daten im Puffer.")) {}

NoDataToReadError::NoDataToReadError() : ConnectionError(AnsiFromUtf8("Keine Daten für den Lesezugriff.")) {}

InterceptMissingError::InterceptMissingError()
    : ConnectionError("InterceptEnabled darf nicht auf true gesetzt sein, wenn Intercept nil ist.") {}

ObjectTypeError::ObjectTypeError()
    : ConnectionError(AnsiFromUtf8("Objekttyp nicht unterstützt.")) {}

} // namespace sendolin
