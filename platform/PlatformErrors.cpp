#include "platform/PlatformErrors.h"

#include <cerrno>

namespace sendolin::platform {

namespace {

std::string InOutErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT: return "Datei nicht gefunden";
    case ENOTDIR: return "Pfad nicht gefunden";
    case EACCES:
    case EPERM:
    case EROFS: return "Zugriff verweigert";
    case EMFILE:
    case ENFILE: return "Zu viele geöffnete Dateien";
    case ENOSPC: return "Kein Speicherplatz auf dem Datenträger";
    case EISDIR: return "Datei kann nicht geöffnet werden";
    default: return "E/A-Fehler " + std::to_string(errorNumber);
    }
}

} // namespace

FileOpenError::FileOpenError(const std::string& fileName)
    : Error("Datei " + fileName + " kann nicht geöffnet werden", FailureKind::InputFile)
{}

FileCreateError::FileCreateError(const std::string& fileName)
    : Error("Datei " + fileName + " kann nicht erstellt werden")
{}

FileReadError::FileReadError(const std::string& fileName)
    : Error("Datei " + fileName + " kann nicht gelesen werden", FailureKind::InputFile)
{}

StreamReadError::StreamReadError() : Error("Stream-Lesefehler") {}

StreamWriteError::StreamWriteError() : Error("Stream-Schreibfehler") {}

InOutError::InOutError(int errorNumber) : Error(InOutErrorText(errorNumber)) {}

IniFileError::IniFileError(const std::string& fileName) : Error("In " + fileName + " kann nicht geschrieben werden") {}

ConvertError::ConvertError(const std::string& text) : Error("'" + text + "' ist kein gültiger Integerwert") {}

} // namespace sendolin::platform
