// The TLS transport, from the module that holds it and OpenSSL: loaded when
// the first connection starts TLS, so that a program that speaks plain text
// never loads the TLS libraries.
#pragma once

#include "net/TimeLimit.h"
#include "net/Transport.h"

#include <memory>

namespace sendolin {

class Socket;
struct TlsSettings;

// The module file, beside the program or in an installation's module folder.
inline constexpr const char* kTlsModule = "libsendolin-tls.so";

// TlsTransport's handshake and transport (net/TlsTransport.h), with its
// errors. Error "Die Programmbibliothek … kann nicht geladen werden: …" when
// the module cannot be loaded.
std::unique_ptr<Transport> StartTlsTransport(Socket& socket, const TlsSettings& settings, TimeLimit limit);

} // namespace sendolin
