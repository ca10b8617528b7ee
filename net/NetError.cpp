#include "net/NetError.h"

#include <array>
#include <utility>

namespace sendolin {

namespace {

// The German texts of the errors. The blank at the end of 10035 and the
// missing full stop of 10066 are part of the texts.
constexpr std::array<std::pair<NetError, const char*>, 38> kNetErrorTexts = {{
    {NetError::Interrupted, "Unterbrochener Systemaufruf."},
    {NetError::BadFile, "Falsche Dateinummer."},
    {NetError::AccessDenied, "Zugriff verweigert."},
    {NetError::BadAddress, "Falsche Adresse."},
    {NetError::InvalidArgument, "Ungültiges Argument."},
    {NetError::TooManyOpenFiles, "Zu viele geöffnete Dateien."},
    {NetError::WouldBlock, "Die Operation würde blockieren. "},
    {NetError::InProgress, "Die Operation wird gerade durchgeführt."},
    {NetError::AlreadyInProgress, "Die Operation wird bereits durchgeführt."},
    {NetError::NotASocket, "Socket-Operation auf Nicht-Socket."},
    {NetError::DestinationRequired, "Zieladresse erforderlich."},
    {NetError::MessageTooLong, "Die Botschaft ist zu lang."},
    {NetError::WrongProtocolType, "Das Protokoll hat für Socket den falschen Typ."},
    {NetError::BadProtocolOption, "Falsche Protokolloption."},
    {NetError::ProtocolNotSupported, "Protokoll wird nicht unterstützt."},
    {NetError::SocketTypeNotSupported, "Socket-Typ wird nicht unterstützt."},
    {NetError::OperationNotSupported, "Die Operation wird bei Socket nicht unterstützt."},
    {NetError::ProtocolFamilyNotSupported, "Die Protokollfamilie wird nicht unterstützt."},
    {NetError::AddressFamilyNotSupported, "Die Adreßfamilie wird von der Protokollfamilie nicht unterstützt."},
    {NetError::AddressInUse, "Die Adresse ist bereits in Gebrauch."},
    {NetError::AddressNotAvailable, "Die angeforderte Adresse kann nicht zugewiesen werden."},
    {NetError::NetworkDown, "Netzwerk ist ausgefallen."},
    {NetError::NetworkUnreachable, "Netzwerk ist nicht erreichbar."},
    {NetError::NetworkReset, "Netz hat die Verbindung verloren oder zurückgesetzt."},
    {NetError::ConnectionAborted, "Die Software hat den Abbruch der Verbindung verursacht."},
    {NetError::ConnectionReset, "Die Verbindung wurde von Peer zurückgesetzt."},
    {NetError::NoBufferSpace, "Es ist kein Pufferplatz verfügbar."},
    {NetError::AlreadyConnected, "Socket ist bereits verbunden."},
    {NetError::NotConnected, "Socket ist nicht verbunden."},
    {NetError::Shutdown, "Nach Schließen des Socket kann weder gesendet noch empfangen werden."},
    {NetError::TooManyReferences, "Zu viele Referenzen."},
    {NetError::TimedOut, "Zeitüberschreitung bei Verbindung."},
    {NetError::ConnectionRefused, "Verbindung abgelehnt."},
    {NetError::SymbolicLinkLoop, "Zu viele Ebenen von symbolischen Links."},
    {NetError::NameTooLong, "Dateiname ist zu lang."},
    {NetError::HostDown, "Der Host ist ausgefallen."},
    {NetError::HostUnreachable, "Keine Route zum Host."},
    {NetError::DirectoryNotEmpty, "Verzeichnis ist nicht leer"},
}};

} // namespace

FailureKind KindOf(NetError error)
{
    switch (error) {
    case NetError::HostNotFound:
    case NetError::NoData: return FailureKind::ServerName;
    case NetError::ConnectionRefused:
    case NetError::TimedOut:
    case NetError::NetworkUnreachable:
    case NetError::HostUnreachable:
    case NetError::NetworkDown:
    case NetError::HostDown: return FailureKind::Connection;
    case NetError::TryAgain:
    case NetError::NetworkReset:
    case NetError::ConnectionAborted:
    case NetError::ConnectionReset:
    case NetError::NotConnected:
    case NetError::Shutdown: return FailureKind::Temporary;
    default: return FailureKind::Other;
    }
}

std::string NetErrorText(NetError error)
{
    std::string text;
    for (const auto& [key, german] : kNetErrorTexts)
        if (key == error)
            text = german;
    return "Socket-Fehler # " + std::to_string(Number(error)) + "\r\n" + text;
}

} // namespace sendolin
