// The root of every error the program raises. The message is the German text
// the user reads, as UTF-8.
#pragma once

#include <exception>
#include <string>

namespace sendolin {

// What kind of failure an error reports, for a caller that acts on it: a
// script that reads the exit status, a send that is tried again. It is set
// where the error is raised, by the code that knows what failed.
enum class FailureKind {
    Other,          // nothing a caller tells apart
    Usage,          // the command line asks for what cannot be done
    Configuration,  // Mail.ini holds a value that cannot be used
    InputFile,      // a file to be sent or read in is missing or cannot be read
    InputData,      // a text or a file given is not what it must be (an address, a message)
    ServerName,     // the server's name is not known
    Connection,     // the server refuses the connection, cannot be reached or does not answer in time
    Security,       // TLS: the certificate, the handshake, the security setting
    SignIn,         // the login was refused or could not be made
    AddressRefused, // the server refused the sender or a recipient
    MessageRefused, // the server refused the message itself (size, content)
    Temporary,      // a 4xx reply or a dropped connection: worth trying again
};

class Error : public std::exception {
public:
    explicit Error(std::string message, FailureKind kind = FailureKind::Other)
        : message_(std::move(message)),
          kind_(kind)
    {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    FailureKind Kind() const noexcept { return kind_; }

private:
    std::string message_;
    FailureKind kind_;
};

} // namespace sendolin
