#include "net/TlsError.h"

#include <string>

namespace sendolin {

namespace {

// The German texts; "%s" marks where the detail goes.
const char* Template(TlsFailure failure)
{
    switch (failure) {
    case TlsFailure::UntrustedIssuer:
        return "Das Zertifikat des Servers stammt nicht von einer vertrauenswürdigen Zertifizierungsstelle.";
    case TlsFailure::SelfSigned:
        return "Das Zertifikat des Servers ist selbst signiert und daher nicht vertrauenswürdig.";
    case TlsFailure::WrongHost: return "Das Zertifikat des Servers gilt nicht für den Namen %s.";
    case TlsFailure::Expired: return "Das Zertifikat des Servers ist abgelaufen.";
    case TlsFailure::NotYetValid: return "Das Zertifikat des Servers ist noch nicht gültig.";
    case TlsFailure::BadCertificate: return "Das Zertifikat des Servers wurde nicht anerkannt: %s";
    case TlsFailure::CAFile: return "Die Zertifikatsdatei %s kann nicht gelesen werden.";
    case TlsFailure::Handshake: return "Die verschlüsselte Verbindung konnte nicht aufgebaut werden: %s";
    case TlsFailure::Broken: return "Fehler in der verschlüsselten Verbindung: %s";
    }
    return "%s";
}

std::string MessageOf(TlsFailure failure, std::string_view detail)
{
    std::string message(Template(failure));
    if (const size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, detail);
    return message;
}

} // namespace

namespace {

// A connection that breaks after the handshake is a dropped connection; a
// CA file that cannot be read is the setting's fault.
FailureKind KindOf(TlsFailure failure)
{
    switch (failure) {
    case TlsFailure::Broken: return FailureKind::Temporary;
    case TlsFailure::CAFile: return FailureKind::Configuration;
    default: return FailureKind::Security;
    }
}

} // namespace

TlsError::TlsError(TlsFailure failure, std::string_view detail)
    : Error(MessageOf(failure, detail), KindOf(failure)),
      failure_(failure)
{}

} // namespace sendolin
