#include "platform/Exception.h"

#include "platform/CodePage.h"

#include <cerrno>

namespace sendolin::platform {

namespace {

std::string InOutErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT: return AnsiFromUtf8("Datei nicht gefunden");
    case ENOTDIR: return AnsiFromUtf8("Pfad nicht gefunden");
    case EACCES:
    case EPERM:
    case EROFS: return AnsiFromUtf8("Zugriff verweigert");
    case EMFILE:
    case ENFILE: return AnsiFromUtf8("Zu viele geöffnete Dateien");
    case ENOSPC: return AnsiFromUtf8("Kein Speicherplatz auf dem Datenträger");
    case EISDIR: return AnsiFromUtf8("Datei kann nicht geöffnet werden");
    default: return AnsiFromUtf8("E/A-Fehler ") + std::to_string(errorNumber);
    }
}

} // namespace

EFOpenError::EFOpenError(const std::string& fileName)
    : Exception(AnsiFromUtf8("Datei ") + fileName + AnsiFromUtf8(" kann nicht geöffnet werden"))
{
}

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception(AnsiFromUtf8("Datei ") + fileName + AnsiFromUtf8(" kann nicht erstellt werden"))
{
}

EReadError::EReadError() : Exception("Stream-Lesefehler") {}

EWriteError::EWriteError() : Exception("Stream-Schreibfehler") {}

EInOutError::EInOutError(int errorNumber)
    : Exception(InOutErrorText(errorNumber)), errorCode_(errorNumber)
{
}

EIniFileError::EIniFileError(const std::string& fileName)
    : Exception("In " + fileName + " kann nicht geschrieben werden")
{
}

EConvertError::EConvertError(const std::string& text)
    : Exception("'" + text + AnsiFromUtf8("' ist kein gültiger Integerwert"))
{
}

} // namespace sendolin::platform
