// Certificates for TLS tests, made when the test runs and written as PEM
// files into a folder the test owns (a TempDir), so that no key material
// lies in the repository. A test certificate authority signs server
// certificates for localhost, 127.0.0.1 and ::1; the other certificates each
// have one fault.
#pragma once

#include <string>

namespace sendolin::test {

class TestCertificates {
public:
    // A certificate file and the file of its private key.
    struct Pair {
        std::string certificateFile;
        std::string keyFile;
    };

    // Makes every certificate below in the folder.
    explicit TestCertificates(const std::string& folder);

    // The test certificate authority, and a second one that nobody trusts.
    const std::string& CAFile() const { return caFile_; }
    const std::string& OtherCAFile() const { return otherCAFile_; }

    // Signed by the test CA for localhost, 127.0.0.1 and ::1, valid now.
    const Pair& Good() const { return good_; }
    // Signed by the test CA, valid now, for other.example only.
    const Pair& OtherName() const { return otherName_; }
    // For localhost, signed by the test CA, but its time ended yesterday.
    const Pair& Expired() const { return expired_; }
    // For localhost, signed by the test CA, but its time begins tomorrow.
    const Pair& NotYetValid() const { return notYetValid_; }
    // For localhost and valid now, but signed by the other CA.
    const Pair& Untrusted() const { return untrusted_; }
    // For localhost and valid now, but signed by itself.
    const Pair& SelfSigned() const { return selfSigned_; }

private:
    std::string caFile_;
    std::string otherCAFile_;
    Pair good_;
    Pair otherName_;
    Pair expired_;
    Pair notYetValid_;
    Pair untrusted_;
    Pair selfSigned_;
};

// Whether the client's TLS library refuses a certificate inside the
// handshake, so that the server's side of the handshake fails too (OpenSSL);
// with Schannel the program checks the certificate after a completed
// handshake, and then sends nothing.
bool CertificateRefusedInTheHandshake();

} // namespace sendolin::test
