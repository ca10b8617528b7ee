// Small fixtures of the network tests.
#pragma once

#include "net/LineConnection.h"
#include "support/FakeServer.h"
#include "support/LoopbackPorts.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sendolin::test {

// A name that the resolver refuses before any query leaves the machine: its
// first label is longer than the 63 octets a label may have (RFC 1035,
// section 2.3.4).
inline const std::string kUnresolvableHost = std::string(64, 'a') + ".sendolin";

// A client connected to the fake server, by the host name given or by the
// server's address.
inline std::unique_ptr<LineConnection> ConnectedClient(const FakeServer& server, const std::string& host = {})
{
    auto client = std::make_unique<LineConnection>();
    client->SetHost(host.empty() ? server.Address() : host);
    client->SetPort(server.Port());
    client->ConnectToHost();
    return client;
}

// The test certificates, made once for the whole test program.
inline const TestCertificates& Certificates()
{
    static const TempDir folder;
    static const TestCertificates certificates(folder.Path().string());
    return certificates;
}

// A fake server that presents the certificate, from the first byte or
// (implicit false) from its "T" step on.
inline FakeServerOptions TlsServer(const TestCertificates::Pair& certificate, bool implicit = true,
                                   std::string address = "127.0.0.1")
{
    return FakeServerOptions{.address = std::move(address),
                             .certificateFile = certificate.certificateFile,
                             .keyFile = certificate.keyFile,
                             .implicitTls = implicit};
}

} // namespace sendolin::test
