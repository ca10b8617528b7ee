// The platform's exception classes: a base that carries the message bytes,
// and the file, conversion and settings errors that the operating system's
// services raise.
#pragma once

#include <exception>
#include <string>

namespace sendolin::platform {

// Root of every error the program raises. The message is a byte string in the
// ANSI code page, exactly the text the user reads in the error box.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// A file that cannot be opened for reading: "Datei %s kann nicht geöffnet werden".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName);
};

// A file that cannot be created: "Datei %s kann nicht erstellt werden".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName);
};

// A stream that yields fewer bytes than asked for: "Stream-Lesefehler".
class EReadError : public Exception {
public:
    EReadError();
};

// A stream that takes fewer bytes than given: "Stream-Schreibfehler".
class EWriteError : public Exception {
public:
    EWriteError();
};

// A failed open, append or close of a text file, with the system's error text
// (for instance "Datei nicht gefunden").
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorNumber);
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

// A settings file that cannot be written: "In %s kann nicht geschrieben werden".
class EIniFileError : public Exception {
public:
    explicit EIniFileError(const std::string& fileName);
};

// A text that is not a whole number: "'%s' ist kein gültiger Integerwert".
class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& text);
};

} // namespace sendolin::platform
