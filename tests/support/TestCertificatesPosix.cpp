#include "support/TestCertificates.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace sendolin::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr long kDay = 24 * 60 * 60;
constexpr const char* kLocalNames = "DNS:localhost,IP:127.0.0.1,IP:::1";

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

// P-256 keys: quick to make, and accepted at every security level.
Key NewKey()
{
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Check(key != nullptr, "making a key");
    return key;
}

struct Authority {
    X509* certificate;
    EVP_PKEY* key;
};

void AddExtension(X509* certificate, X509V3_CTX& context, int nid, const char* value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, value);
    X509_EXTENSION_free(extension);
}

// A certificate for the key, valid from `from` to `to` days from now,
// signed by the issuer, or by the key itself when there is none. An
// authority gets the CA extensions, a server the names in altNames.
Certificate Issue(EVP_PKEY* key, const char* commonName, const char* altNames, long from, long to,
                  const Authority* issuer, bool authority)
{
    static long serial = 1;
    Certificate certificate(X509_new(), &X509_free);
    X509* made = certificate.get();
    Check(made != nullptr && X509_set_version(made, X509_VERSION_3) == 1, "a new certificate");
    ASN1_INTEGER_set(X509_get_serialNumber(made), serial++);
    X509_gmtime_adj(X509_getm_notBefore(made), from * kDay);
    X509_gmtime_adj(X509_getm_notAfter(made), to * kDay);
    Check(X509_set_pubkey(made, key) == 1, "setting the key");
    X509_NAME* subject = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    Check(X509_set_issuer_name(made, issuer ? X509_get_subject_name(issuer->certificate) : subject) == 1, "issuer");

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer->certificate : made, made, nullptr, nullptr, 0);
    AddExtension(made, context, NID_subject_key_identifier, "hash");
    if (issuer)
        AddExtension(made, context, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        AddExtension(made, context, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(made, context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(made, context, NID_basic_constraints, "CA:FALSE");
        AddExtension(made, context, NID_ext_key_usage, "serverAuth");
        AddExtension(made, context, NID_subject_alt_name, altNames);
    }
    Check(X509_sign(made, issuer ? issuer->key : key, EVP_sha256()) > 0, "signing");
    return certificate;
}

void WriteCertificate(const std::string& file, X509* certificate)
{
    const std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    Check(out != nullptr && PEM_write_X509(out.get(), certificate) == 1, "writing a certificate");
}

void WriteKey(const std::string& file, EVP_PKEY* key)
{
    const std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    Check(out != nullptr && PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
}

TestCertificates::Pair Server(const std::string& folder, const char* name, const char* altNames, long from, long to,
                              const Authority* issuer)
{
    const Key key = NewKey();
    const Certificate certificate = Issue(key.get(), name, altNames, from, to, issuer, false);
    const std::string base = folder + "/" + name;
    WriteCertificate(base + ".pem", certificate.get());
    WriteKey(base + ".key", key.get());
    return {base + ".pem", base + ".key"};
}

} // namespace

TestCertificates::TestCertificates(const std::string& folder)
{
    const Key caKey = NewKey();
    const Certificate ca = Issue(caKey.get(), "Sendolin Test CA", nullptr, -1, 30, nullptr, true);
    const Key otherKey = NewKey();
    const Certificate other = Issue(otherKey.get(), "Unknown Test CA", nullptr, -1, 30, nullptr, true);
    caFile_ = folder + "/ca.pem";
    otherCAFile_ = folder + "/other-ca.pem";
    WriteCertificate(caFile_, ca.get());
    WriteCertificate(otherCAFile_, other.get());

    const Authority trusted{ca.get(), caKey.get()};
    const Authority unknown{other.get(), otherKey.get()};
    good_ = Server(folder, "good", kLocalNames, -1, 30, &trusted);
    otherName_ = Server(folder, "other-name", "DNS:other.example", -1, 30, &trusted);
    expired_ = Server(folder, "expired", kLocalNames, -30, -1, &trusted);
    notYetValid_ = Server(folder, "not-yet-valid", kLocalNames, 1, 30, &trusted);
    untrusted_ = Server(folder, "untrusted", kLocalNames, -1, 30, &unknown);
    selfSigned_ = Server(folder, "self-signed", kLocalNames, -1, 30, nullptr);
}

bool CertificateRefusedInTheHandshake()
{
    return true;
}

} // namespace sendolin::test
