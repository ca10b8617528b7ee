// The failures of the socket layer, numbered as Windows Sockets numbers them:
// the number is part of the German message the user reads ("Socket-Fehler #
// 10061"), so it is the same on every platform. The platform's socket
// library maps its own error values onto these.
#pragma once

#include "platform/Error.h"

#include <string>

namespace sendolin {

enum class NetError : int {
    None = 0,
    Interrupted = 10004,
    BadFile = 10009,
    AccessDenied = 10013,
    BadAddress = 10014,
    InvalidArgument = 10022,
    TooManyOpenFiles = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotASocket = 10038,
    DestinationRequired = 10039,
    MessageTooLong = 10040,
    WrongProtocolType = 10041,
    BadProtocolOption = 10042,
    ProtocolNotSupported = 10043,
    SocketTypeNotSupported = 10044,
    OperationNotSupported = 10045,
    ProtocolFamilyNotSupported = 10046,
    AddressFamilyNotSupported = 10047,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpace = 10055,
    AlreadyConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TooManyReferences = 10059,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    SymbolicLinkLoop = 10062,
    NameTooLong = 10063,
    HostDown = 10064,
    HostUnreachable = 10065,
    DirectoryNotEmpty = 10066,
    // The resolver's failures.
    HostNotFound = 11001,
    TryAgain = 11002,
    NoRecovery = 11003,
    NoData = 11004,
};

// The number the message shows.
constexpr int Number(NetError error)
{
    return static_cast<int>(error);
}

// "Socket-Fehler # <number>", CR LF, and the German text of the error
// (nothing after the CR LF for a number without a text).
std::string NetErrorText(NetError error);

// What the error means to a caller: an unknown name, a server that cannot
// be reached, a connection that broke (worth trying again), or other.
FailureKind KindOf(NetError error);

} // namespace sendolin
