// The error classes of the mail and transport layers. Each carries the German
// text the user reads; EIdProtocolReplyError and EIdSocketError also carry
// the number that caused them.
#pragma once

#include "platform/Exception.h"

#include <string>

namespace sendolin {

class EIdException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class EIdSilentException : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdConnClosedGracefully : public EIdSilentException {
public:
    EIdConnClosedGracefully();
};

class EIdAlreadyConnected : public EIdException {
public:
    EIdAlreadyConnected();
};

class EIdInvalidServiceName : public EIdException {
public:
    explicit EIdInvalidServiceName(const std::string& service);
};

class EIdProtocolReplyError : public EIdException {
public:
    EIdProtocolReplyError(int replyCode, std::string replyLine)
        : EIdException(std::move(replyLine)), replyCode_(replyCode) {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};

class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket();
};

class EIdSocketError : public EIdException {
public:
    EIdSocketError(int socketErrorCode, std::string message)
        : EIdException(std::move(message)), socketErrorCode_(socketErrorCode) {}
    int SocketErrorCode() const noexcept { return socketErrorCode_; }

private:
    int socketErrorCode_;
};

class EIdFailedToRetreiveTimeZoneInfo : public EIdException {
public:
    EIdFailedToRetreiveTimeZoneInfo();
};

class EIdTableNotFound : public EIdException {
public:
    EIdTableNotFound();
};

class EIdMessageException : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdCanNotCreateMessagePart : public EIdMessageException {
public:
    EIdCanNotCreateMessagePart();
};

class EIdTextInvalidCount : public EIdMessageException {
public:
    EIdTextInvalidCount();
};

class EIdStackError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdStackInitializationFailed : public EIdStackError {
public:
    EIdStackInitializationFailed();
};

class EIdStackSetSizeExceeded : public EIdStackError {
public:
    EIdStackSetSizeExceeded();
};

class EIdStackCanNotLoadWinsock : public EIdException {
public:
    explicit EIdStackCanNotLoadWinsock(const std::string& library);
};

class EIdSocketHandleError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdCouldNotBindSocket : public EIdSocketHandleError {
public:
    EIdCouldNotBindSocket();
};

class EIdTCPConnectionError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdNotEnoughDataInBuffer : public EIdTCPConnectionError {
public:
    EIdNotEnoughDataInBuffer();
};

class EIdNoDataToRead : public EIdTCPConnectionError {
public:
    EIdNoDataToRead();
};

class EIdInterceptPropIsNil : public EIdTCPConnectionError {
public:
    EIdInterceptPropIsNil();
};

class EIdObjectTypeNotSupported : public EIdTCPConnectionError {
public:
    EIdObjectTypeNotSupported();
};

} // namespace sendolin
