#include "support/ScopedSystemTrust.h"

#include "platform/Files.h"

#include <stdexcept>
#include <vector>

#include <windows.h>

#include <wincrypt.h>

namespace sendolin::test {

struct ScopedSystemTrust::Store {
    HCERTSTORE root = nullptr;
    PCCERT_CONTEXT added = nullptr;

    ~Store()
    {
        if (added != nullptr)
            ::CertDeleteCertificateFromStore(added); // frees the context too
        if (root != nullptr)
            ::CertCloseStore(root, 0);
    }
};

ScopedSystemTrust::ScopedSystemTrust(const std::string& caFile) : store_(std::make_unique<Store>())
{
    if (caFile.empty())
        return; // a fresh wine prefix trusts none of the test CAs
    const std::string pem = platform::ReadWholeFile(caFile);
    DWORD size = 0;
    ::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                           nullptr, nullptr);
    std::vector<BYTE> der(size);
    store_->root = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (size == 0 ||
        !::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                &size, nullptr, nullptr) ||
        store_->root == nullptr ||
        !::CertAddEncodedCertificateToStore(store_->root, X509_ASN_ENCODING, der.data(), size,
                                            CERT_STORE_ADD_REPLACE_EXISTING, &store_->added))
        throw std::runtime_error("cannot trust " + caFile + " in the machine's root store");
}

ScopedSystemTrust::~ScopedSystemTrust() = default;

} // namespace sendolin::test
