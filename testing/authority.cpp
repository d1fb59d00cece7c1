#include "testing/authority.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <random>

#include "platform/crypto.h"
#include "platform/text.h"

namespace harness {
namespace {

constexpr long day = 24 * 60 * 60;
constexpr int longest_signature = 72;

EVP_PKEY* new_key() {
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

void extend(X509* certificate, X509* issuer, int kind, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_nconf_nid(nullptr, &context, kind, value.c_str()));
    X509_add_ext(certificate, extension.get(), -1);
}

}  // namespace

Authority::Authority() : key_(new_key()), server_key_(new_key()) {
    certificate_ = issue("Stand-in authority " + platform::to_hex(platform::random_bytes(4)), true);
}

Authority::Certificate Authority::issue(const std::string& name, bool is_authority) const {
    Certificate owner(X509_new());
    X509* certificate = owner.get();
    X509* issuer = is_authority ? certificate : certificate_.get();

    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), std::random_device()());
    X509_gmtime_adj(X509_getm_notBefore(certificate), -day);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 365 * day);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.substr(0, 64).c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    X509_set_pubkey(certificate, is_authority ? key_.get() : server_key_.get());
    if (is_authority) {
        extend(certificate, issuer, NID_basic_constraints, "critical,CA:TRUE");
        extend(certificate, issuer, NID_key_usage, "critical,keyCertSign");
    } else {
        extend(certificate, issuer, NID_subject_alt_name, "DNS:" + name + ",IP:127.0.0.1");
        extend(certificate, issuer, NID_ext_key_usage, "serverAuth");
    }
    // Wine misreads the one signature in a hundred whose numbers are short.
    while (X509_sign(certificate, key_.get(), EVP_sha256()) != longest_signature) continue;
    return owner;
}

std::string Authority::pem() const {
    const Owned<BIO, BIO_free_all> memory(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(memory.get(), certificate_.get());
    char* text = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &text);
    return {text, static_cast<std::size_t>(size)};
}

SSL_CTX* Authority::server_context(const std::string& host) {
    const auto contexts = contexts_.lock();
    auto& context = (*contexts)[host];
    if (!context) {
        context.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX_use_certificate(context.get(), issue(host, false).get());
        SSL_CTX_use_PrivateKey(context.get(), server_key_.get());
        SSL_CTX_set_num_tickets(context.get(), 0);
    }
    return context.get();
}

}  // namespace harness
