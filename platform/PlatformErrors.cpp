#include "platform/PlatformErrors.h"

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

FileOpenError::FileOpenError(const std::string& fileName)
    : Error(AnsiFromUtf8("Datei ") + fileName + AnsiFromUtf8(" kann nicht geöffnet werden"))
{
}

FileCreateError::FileCreateError(const std::string& fileName)
    : Error(AnsiFromUtf8("Datei ") + fileName + AnsiFromUtf8(" kann nicht erstellt werden"))
{
}

StreamReadError::StreamReadError() : Error("Stream-Lesefehler") {}

StreamWriteError::StreamWriteError() : Error("Stream-Schreibfehler") {}

InOutError::InOutError(int errorNumber)
    : Error(InOutErrorText(errorNumber))
{
}

IniFileError::IniFileError(const std::string& fileName)
    : Error("In " + fileName + " kann nicht geschrieben werden")
{
}

ConvertError::ConvertError(const std::string& text)
    : Error("'" + text + AnsiFromUtf8("' ist kein gültiger Integerwert"))
{
}

} // namespace sendolin::platform
