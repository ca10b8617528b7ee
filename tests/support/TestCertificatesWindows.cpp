#include "support/TestCertificates.h"

#include "support/PeerProcessWindows.h"

#include <stdexcept>

namespace sendolin::test {

namespace {

TestCertificates::Pair Server(const std::string& folder, const char* name)
{
    const std::string base = folder + "/" + name;
    return {base + ".pem", base + ".key"};
}

} // namespace

// The tests built for Windows have no OpenSSL: tests/support/test_certificates.py
// makes the same files with Python's cryptography, as a peer process.
TestCertificates::TestCertificates(const std::string& folder)
{
    PeerProcess maker("test certificates",
                      {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/test_certificates.py", folder});
    if (const std::string answer = maker.ReadLine(); answer != "DONE")
        throw std::runtime_error("test certificates: " + answer);
    caFile_ = folder + "/ca.pem";
    otherCAFile_ = folder + "/other-ca.pem";
    good_ = Server(folder, "good");
    otherName_ = Server(folder, "other-name");
    expired_ = Server(folder, "expired");
    notYetValid_ = Server(folder, "not-yet-valid");
    untrusted_ = Server(folder, "untrusted");
    selfSigned_ = Server(folder, "self-signed");
}

bool CertificateRefusedInTheHandshake()
{
    return false;
}

} // namespace sendolin::test
