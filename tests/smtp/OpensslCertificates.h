// Certificates for the tests against the real server, made when the test
// runs with the openssl command (not with the library code under test): a
// test certificate authority, a server certificate it signs for localhost,
// 127.0.0.1 and ::1, one it signs for another name, and one for localhost
// from an authority that nobody trusts.
#pragma once

#include "support/TempDir.h"

#include <string>

namespace sendolin::test {

class OpensslCertificates {
public:
    struct Pair {
        std::string certificateFile;
        std::string keyFile;
    };

    // Raises std::runtime_error when an openssl command fails.
    OpensslCertificates();

    const std::string& CAFile() const { return caFile_; }
    const Pair& Local() const { return local_; }
    const Pair& OtherName() const { return otherName_; }
    const Pair& Untrusted() const { return untrusted_; }

private:
    TempDir folder_;
    std::string caFile_;
    Pair local_;
    Pair otherName_;
    Pair untrusted_;
};

} // namespace sendolin::test
