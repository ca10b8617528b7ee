// The system's store of trusted certificate authorities as the TLS layer
// sees it, for one test: with the test CA of a PEM file, or without it.
// On Linux the TLS library follows SSL_CERT_FILE and SSL_CERT_DIR; on
// Windows the CA goes into the machine's root store and out again
// (ScopedSystemTrustPosix.cpp, ScopedSystemTrustWindows.cpp).
#pragma once

#include "support/TempDir.h"

#include <memory>
#include <string>

namespace sendolin::test {

class ScopedSystemTrust {
public:
    // caFile empty: a store that trusts none of the test CAs.
    explicit ScopedSystemTrust(const std::string& caFile);
    ~ScopedSystemTrust();
    ScopedSystemTrust(const ScopedSystemTrust&) = delete;
    ScopedSystemTrust& operator=(const ScopedSystemTrust&) = delete;

private:
    struct Store;
    std::unique_ptr<Store> store_;
};

} // namespace sendolin::test
