// The check of a TLS server's certificate on Windows, shared by the
// Schannel transport and the HTTPS of the sign-in: the chain through the
// CryptoAPI chain engine and the SSL policy for the server's name (RFC
// 6125). With a CA file the chain must end in one of its certificates,
// which then stand for the system's trusted roots.
#pragma once

#include <string>

struct _CERT_CONTEXT;

namespace sendolin::platform {

enum class CertificateFault {
    None,
    UntrustedIssuer, // the chain leads to no trusted authority
    SelfSigned,      // the certificate signs itself
    WrongHost,       // it is for another name
    Expired,
    NotYetValid,
    CAFile, // the CA file cannot be read or holds no certificate (detail: its name)
    Other,  // detail: the system's text
};

struct CertificateVerdict {
    CertificateFault fault = CertificateFault::None;
    std::string detail;
};

CertificateVerdict CheckServerCertificate(const _CERT_CONTEXT* server, const std::string& serverName,
                                          const std::string& caFile);

} // namespace sendolin::platform
