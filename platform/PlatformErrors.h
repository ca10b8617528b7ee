// The file, conversion and settings errors that the operating system's
// services raise.
#pragma once

#include "platform/Error.h"

#include <string>

namespace sendolin::platform {

// A file that cannot be opened for reading: "Datei %s kann nicht geöffnet werden".
class FileOpenError : public Error {
public:
    explicit FileOpenError(const std::string& fileName);
};

// A file that cannot be created: "Datei %s kann nicht erstellt werden".
class FileCreateError : public Error {
public:
    explicit FileCreateError(const std::string& fileName);
};

// A file that was opened but cannot be read: "Datei %s kann nicht gelesen werden".
class FileReadError : public Error {
public:
    explicit FileReadError(const std::string& fileName);
};

// A stream that yields fewer bytes than asked for: "Stream-Lesefehler".
class StreamReadError : public Error {
public:
    StreamReadError();
};

// A stream that takes fewer bytes than given: "Stream-Schreibfehler".
class StreamWriteError : public Error {
public:
    StreamWriteError();
};

// A failed open, append or close of a text file, with the system's error text
// (for instance "Datei nicht gefunden").
class InOutError : public Error {
public:
    explicit InOutError(int errorNumber);
};

// A settings file that cannot be written: "In %s kann nicht geschrieben werden".
class IniFileError : public Error {
public:
    explicit IniFileError(const std::string& fileName);
};

// A text that is not a whole number: "'%s' ist kein gültiger Integerwert".
class ConvertError : public Error {
public:
    explicit ConvertError(const std::string& text);
};

} // namespace sendolin::platform
