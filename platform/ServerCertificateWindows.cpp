#include "platform/ServerCertificate.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/WideText.h"

#include <windows.h>

#include <wincrypt.h>

#include <memory>
#include <string_view>
#include <vector>

namespace sendolin::platform {

namespace {

struct StoreClose {
    void operator()(void* store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* chain) const { ::CertFreeCertificateChain(chain); }
};

// The certificates of a PEM file in a store of their own; none when the
// file cannot be read or holds no certificate.
Store ReadCertificateFile(const std::string& fileName)
{
    std::string text;
    try {
        text = ReadWholeFile(fileName);
    } catch (const Error&) {
        return {};
    }
    Store store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    int found = 0;
    for (size_t begin = text.find(kBegin); store && begin != std::string::npos; begin = text.find(kBegin, begin)) {
        const size_t end = text.find(kEnd, begin);
        if (end == std::string::npos)
            break;
        const std::string block = text.substr(begin, end + kEnd.size() - begin);
        begin = end;
        DWORD size = 0;
        if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                    &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                   der.data(), &size, nullptr, nullptr) &&
            ::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                               nullptr))
            ++found;
    }
    return found > 0 ? std::move(store) : Store();
}

bool InStore(void* store, const CERT_CONTEXT* certificate)
{
    const CERT_CONTEXT* candidate = nullptr;
    while ((candidate = ::CertEnumCertificatesInStore(store, candidate)) != nullptr)
        if (::CertCompareCertificate(X509_ASN_ENCODING, candidate->pCertInfo, certificate->pCertInfo)) {
            ::CertFreeCertificateContext(candidate);
            return true;
        }
    return false;
}

} // namespace

CertificateVerdict CheckServerCertificate(const CERT_CONTEXT* server, const std::string& serverName,
                                          const std::string& caFile)
{
    using Fault = CertificateFault;
    Store authorities;
    Store extra(::CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (!extra)
        return {Fault::Other, SystemMessage(::GetLastError())};
    ::CertAddStoreToCollection(extra.get(), server->hCertStore, 0, 0);
    if (!caFile.empty()) {
        authorities = ReadCertificateFile(caFile);
        if (!authorities)
            return {Fault::CAFile, caFile};
        ::CertAddStoreToCollection(extra.get(), authorities.get(), 0, 0);
    }

    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    LPSTR serverUse = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    parameters.RequestedUsage.Usage.rgpszUsageIdentifier = &serverUse;
    const CERT_CHAIN_CONTEXT* made = nullptr;
    if (!::CertGetCertificateChain(nullptr, server, nullptr, extra.get(), &parameters, 0, nullptr, &made))
        return {Fault::Other, SystemMessage(::GetLastError())};
    const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(made);

    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    const bool selfSigned =
        simple->cElement == 1 &&
        ::CertCompareCertificateName(X509_ASN_ENCODING, &server->pCertInfo->Subject, &server->pCertInfo->Issuer);
    // A chain that ends in no root the system trusts: wine's SSL policy
    // passes it, so the chain's own status decides, as it would on Windows.
    constexpr DWORD kNoTrustedRoot = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN;
    if (!authorities && (chain->TrustStatus.dwErrorStatus & kNoTrustedRoot) != 0)
        return {selfSigned ? Fault::SelfSigned : Fault::UntrustedIssuer, {}};
    DWORD policyFlags = 0;
    if (authorities) {
        if (!InStore(authorities.get(), root))
            return {selfSigned ? Fault::SelfSigned : Fault::UntrustedIssuer, {}};
        // The root is the CA file's; the system need not know it.
        policyFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
    }

    // The name without the final dot of a fully qualified one.
    std::wstring name = Widen(serverName);
    if (name.size() > 1 && name.back() == L'.')
        name.pop_back();
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.dwFlags = policyFlags;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
        return {Fault::Other, SystemMessage(::GetLastError())};
    switch (static_cast<HRESULT>(status.dwError)) {
    case S_OK: return {};
    case static_cast<HRESULT>(CERT_E_UNTRUSTEDROOT):
    case static_cast<HRESULT>(CERT_E_CHAINING): return {selfSigned ? Fault::SelfSigned : Fault::UntrustedIssuer, {}};
    case static_cast<HRESULT>(CERT_E_CN_NO_MATCH): return {Fault::WrongHost, serverName};
    case static_cast<HRESULT>(CERT_E_EXPIRED): {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        return {::CompareFileTime(&now, &server->pCertInfo->NotBefore) < 0 ? Fault::NotYetValid : Fault::Expired, {}};
    }
    default: return {Fault::Other, SystemMessage(status.dwError)};
    }
}

} // namespace sendolin::platform
