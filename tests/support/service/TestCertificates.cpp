/*
 * Makes a two-level certificate chain with OpenSSL for TLS tests. A self-signed authority comes
 * first, because its certificate and key are needed to issue the server certificate, and the
 * results then go to three PEM files. The authority's private key is never written, so nothing
 * more can be signed with it once create() returns. Failures caught by check() surface as
 * Poco::RuntimeException.
 */
#include "support/service/TestCertificates.h"

#include <Poco/Exception.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace VornTest {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw Poco::RuntimeException("Cannot make test certificate", what);
}

Key makeKey()
{
    Key key(EVP_RSA_gen(2048), EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

// The value is in OpenSSL's configuration notation; without a configuration database it cannot
// refer to named sections.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // X509_add_ext appends a copy (-1 means at the end), so the extension made here must still be
    // freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A null issuer gives a self-signed authority; otherwise the result is a server certificate signed
// with issuerKey.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                            const std::string& subjectAltNames = std::string())
{
    Certificate certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour back tolerates a slightly slow clock; the end is 604800 seconds, seven
    // days, from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    // Must precede the extensions, since "hash" is computed from this public key.
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_subject_alt_name, subjectAltNames.c_str());
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert, signer, NID_subject_key_identifier, "hash");
    }
    // Signing comes last because the signature covers every field above; X509_sign returns its
    // length, or 0 on failure.
    check(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

// Writes the certificate if there is one, otherwise the key, unencrypted; an existing file is
// replaced.
void writePEM(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, path.c_str());
    const bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                                : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closed before the check, so that a throw does not leak the handle.
    std::fclose(file);
    check(ok, path.c_str());
}

} // namespace

// The folder must already exist, as fopen does not create it.
TestCertificates TestCertificates::create(const std::string& folder, const std::string& name,
                                          const std::string& subjectAltNames)
{
    const Key caKey = makeKey();
    const Certificate ca = makeCertificate(caKey.get(), name, nullptr, nullptr, 1);
    const Key serverKey = makeKey();
    const Certificate server = makeCertificate(serverKey.get(), "Vorn Test Server", ca.get(), caKey.get(), 2, subjectAltNames);

    TestCertificates files{folder + "/ca.pem", folder + "/server.pem", folder + "/server-key.pem"};
    writePEM(files.caCertificateFile, ca.get(), nullptr);
    writePEM(files.serverCertificateFile, server.get(), nullptr);
    writePEM(files.serverPrivateKeyFile, nullptr, serverKey.get());
    return files;
}

} // namespace VornTest
