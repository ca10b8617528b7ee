// The seam between a connection and the bytes on its socket. The connection
// sends, receives and waits only through its transport; the plain transport
// hands the bytes straight to the socket, and the TLS transport encrypts
// them, so that the protocol code above is the same for both.
#pragma once

#include "net/NetError.h"
#include "net/TimeLimit.h"

#include <cstddef>
#include <string>

namespace sendolin {

class Transport {
public:
    virtual ~Transport() = default;

    // Bytes taken (at least 1 for a non-empty send), 0 when the peer has
    // gone, or −1 with the error in LastError(). Waits at most the limit
    // for room (none: no limit); when nothing could be taken in time the
    // result is −1 with TimedOut.
    virtual std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit) = 0;

    // Bytes received, 0 when the peer has closed in order, or −1 with the
    // error in LastError().
    virtual std::ptrdiff_t Receive(char* buffer, size_t length) = 0;

    // Whether Receive will return at once, within the time limit (none: no
    // limit). A transport that keeps
    // decoded bytes of its own answers true while it holds any.
    virtual bool WaitReadable(TimeLimit limit) = 0;

    // Ends the transport's own session before the socket is closed (an
    // encrypting transport says goodbye here). Must not raise.
    virtual void Close() noexcept = 0;

    virtual NetError LastError() const = 0;

    // Whether the bytes travel encrypted.
    virtual bool Encrypted() const { return false; }
    // The name of the encryption's protocol version ("TLSv1.3"); empty
    // when the bytes travel plain.
    virtual std::string ProtocolVersion() const { return {}; }
    // The subject of the certificate the peer showed, as RFC 4514 writes a
    // name ("CN=mail.example.com,O=Example"); empty when the bytes travel
    // plain.
    virtual std::string PeerSubject() const { return {}; }

    // Failures that no NetError describes (a broken encryption
    // layer, say) are raised by the transport as its own exception class.
};

} // namespace sendolin
