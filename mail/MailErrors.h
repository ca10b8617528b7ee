// The error classes of the mail and transport layers. Each carries the German
// text the user reads; SmtpReplyError and NetworkError also carry
// the number that caused them.
#pragma once

#include "platform/Error.h"

#include <string>

namespace sendolin {

class SilentError : public Error {
public:
    using Error::Error;
};

class ConnectionClosedError : public SilentError {
public:
    ConnectionClosedError();
};

class AlreadyConnectedError : public Error {
public:
    AlreadyConnectedError();
};

class InvalidServiceNameError : public Error {
public:
    explicit InvalidServiceNameError(const std::string& service);
};

class SmtpReplyError : public Error {
public:
    SmtpReplyError(int replyCode, std::string replyLine)
        : Error(std::move(replyLine)), replyCode_(replyCode) {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};

class InvalidSocketError : public Error {
public:
    InvalidSocketError();
};

class NetworkError : public Error {
public:
    NetworkError(int socketErrorCode, std::string message)
        : Error(std::move(message)), socketErrorCode_(socketErrorCode) {}
    int SocketErrorCode() const noexcept { return socketErrorCode_; }

private:
    int socketErrorCode_;
};

class TimeZoneError : public Error {
public:
    TimeZoneError();
};

class CoderNotFoundError : public Error {
public:
    CoderNotFoundError();
};

class MessageError : public Error {
public:
    using Error::Error;
};

class PartCreationError : public MessageError {
public:
    PartCreationError();
};

class TextPartCountError : public MessageError {
public:
    TextPartCountError();
};

class SocketApiError : public Error {
public:
    using Error::Error;
};

class SocketApiInitError : public SocketApiError {
public:
    SocketApiInitError();
};

class SocketSetSizeError : public SocketApiError {
public:
    SocketSetSizeError();
};

class SocketLibraryError : public Error {
public:
    explicit SocketLibraryError(const std::string& library);
};

class SocketError : public Error {
public:
    using Error::Error;
};

class BindError : public SocketError {
public:
    BindError();
};

class ConnectionError : public Error {
public:
    using Error::Error;
};

class NotEnoughDataError : public ConnectionError {
public:
    NotEnoughDataError();
};

class NoDataToReadError : public ConnectionError {
public:
    NoDataToReadError();
};

class InterceptMissingError : public ConnectionError {
public:
    InterceptMissingError();
};

class ObjectTypeError : public ConnectionError {
public:
    ObjectTypeError();
};

} // namespace sendolin
