// trust-certificate.exe FILE: adds the certificate of a PEM file to the
// machine's trusted roots of the wine prefix it runs in, without a prompt,
// so that the Windows side of the tests trusts the test CA.
#include "platform/Files.h"
#include "platform/Program.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = sendolin::platform::ProgramArguments(argc, argv);
    if (arguments.size() != 1) {
        std::fputs("usage: trust-certificate FILE.pem\n", stderr);
        return 2;
    }
    const std::string pem = sendolin::platform::ReadWholeFile(arguments[0]);
    DWORD size = 0;
    if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                                nullptr, nullptr))
        return 1;
    std::vector<BYTE> der(size);
    ::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                           nullptr, nullptr);
    const HCERTSTORE root = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (root == nullptr)
        return 1;
    const bool added = ::CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size,
                                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    ::CertCloseStore(root, 0);
    return added ? 0 : 1;
}
