/*
 * Holds the process's two OpenSSL contexts in file-level pointers: init_ssl builds the client one
 * and velk_ssl_server_startup the server one. Each starts the library first and publishes its
 * pointer only after every setting succeeded, so a failed start leaves null and a later call tries
 * again. Server certificates come from PEM files or are made in memory with a fresh RSA key. Each
 * failure is reported as the caller's line followed by the oldest queued library error, and a
 * registered test hook frees both contexts so the next start-up rebuilds them.
 */
#include "net/velk_ssl.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"

namespace {

constexpr const char* cipher_list = "HIGH:@STRENGTH:!aNULL";
constexpr int self_signed_key_bits = 2048;
// Ten years of 365 days: 10 × 365 × 24 × 3600 = 315,360,000 seconds, within range even of a 32-bit
// long.
constexpr long self_signed_valid_seconds = 10L * 365 * 24 * 3600;

SSL_CTX* client_context = nullptr;
SSL_CTX* server_context = nullptr;
bool library_started = false;

void notify_ssl(const char* text, int flags) {
    library_code_notify(text, flags, MODULE_SSL);
}

// The failure line followed by the line that holds the library's own error text.
void notify_ssl_failure(const char* text) {
    notify_ssl(text, NOTIFY_HARDFAIL);
    char error[256];
    velk_ssl_error_string(error, sizeof(error));
    notify_ssl(error, NOTIFY_HARDFAIL);
}

bool start_library() {
    if (!library_started) {
        // A failed initialisation leaves the flag false, so the next caller tries again.
        library_started = OPENSSL_init_ssl(0, nullptr) == 1;
    }
    return library_started;
}

// A fresh RSA key and a self-signed certificate for it, installed in the context.
bool install_self_signed(SSL_CTX* context) {
    EVP_PKEY* key = EVP_RSA_gen(self_signed_key_bits);
    X509* certificate = X509_new();
    bool ok = key != nullptr && certificate != nullptr;
    if (ok) {
        unsigned char serial[8];
        RAND_bytes(serial, sizeof(serial));
        // Clearing the top bit keeps the serial within 63 bits, so its DER encoding, which needs
        // an extra leading zero byte when the top bit is set, fits in eight bytes.
        serial[0] &= 0x7f;
        BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
        ok = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
        BN_free(number);
    }
    if (ok) {
        // Version value 2 is X.509 v3, the numbering starting at 0.
        X509_set_version(certificate, 2);
        // Starting an hour in the past lets a peer whose clock runs up to an hour behind accept
        // the certificate.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), self_signed_valid_seconds);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("velk self-signed"), -1, -1, 0);
        // Issuer equal to subject, with the signature below made by the certificate's own key,
        // makes it self-signed.
        X509_set_issuer_name(certificate, name);
        ok = X509_set_pubkey(certificate, key) == 1 && X509_sign(certificate, key, EVP_sha256()) > 0 &&
             SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context holds its own references to the certificate and key, so these local ones are
    // dropped on every path; both free calls accept null when an allocation failed.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

bool install_from_files(SSL_CTX* context, const char* certificate_file, const char* key_file) {
    return SSL_CTX_use_certificate_chain_file(context, certificate_file) == 1 &&
           SSL_CTX_use_PrivateKey_file(context, key_file, SSL_FILETYPE_PEM) == 1;
}

}  // namespace

// size must be at least 1, since out[size - 1] holds the terminator.
void velk_ssl_error_string(char* out, size_t size) {
    unsigned long code = ERR_get_error();
    if (code == 0) {
        std::strncpy(out, "(no ssl error)", size - 1);
        out[size - 1] = '\0';
    } else {
        ERR_error_string_n(code, out, size);
    }
    ERR_clear_error();
}

int init_ssl() {
    if (client_context != nullptr) {
        return 1;
    }
    start_library();
    const SSL_METHOD* method = TLS_method();
    if (method == nullptr) {
        notify_ssl_failure("Error in init_ssl(), unable to allocate method?");
        return 0;
    }
    SSL_CTX* context = SSL_CTX_new(method);
    if (context == nullptr) {
        notify_ssl_failure("Error in init_ssl(), unable to allocate context?");
        return 0;
    }
    if (SSL_CTX_set_cipher_list(context, cipher_list) != 1) {
        notify_ssl_failure("Error in init_ssl(), unable to set cipher suite?");
        SSL_CTX_free(context);
        return 0;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // A socket buffer may be retried from a new position after a partial write.
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    client_context = context;
    return 1;
}

bool velk_ssl_network_startup() {
    return init_ssl() == 1;
}

ssl_ctx_st* velk_ssl_client_context() {
    return client_context;
}

bool velk_ssl_server_startup(const char* certificate_file, const char* key_file) {
    if (server_context != nullptr) {
        return true;
    }
    start_library();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        notify_ssl_failure("Error in velk_ssl_server_startup(), unable to allocate context?");
        return false;
    }
    if (SSL_CTX_set_cipher_list(context, cipher_list) != 1) {
        notify_ssl_failure("Error in velk_ssl_server_startup(), unable to set cipher suite?");
        SSL_CTX_free(context);
        return false;
    }
    // Lets OpenSSL choose built-in Diffie-Hellman parameters for DHE cipher suites.
    SSL_CTX_set_dh_auto(context, 1);
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Files are used only when both names are given: a certificate without a key, say, gets a
    // self-signed certificate instead.
    bool from_files = certificate_file != nullptr && key_file != nullptr;
    bool installed =
        from_files ? install_from_files(context, certificate_file, key_file) : install_self_signed(context);
    // check_private_key also refuses a key that does not match the certificate's public key.
    if (!installed || SSL_CTX_check_private_key(context) != 1) {
        string_buffer text;
        if (from_files) {
            text.appendf("Error in velk_ssl_server_startup(), unable to use certificate '%s' and key '%s'.",
                         certificate_file, key_file);
        } else {
            text.append("Error in velk_ssl_server_startup(), unable to make a self-signed certificate.");
        }
        notify_ssl_failure(text.c_str());
        SSL_CTX_free(context);
        return false;
    }
    server_context = context;
    return true;
}

ssl_ctx_st* velk_ssl_server_context() {
    return server_context;
}

void velk_ssl_reset_for_tests() {
    // SSL_CTX_free accepts null, so a context never made is skipped; library_started stays true,
    // so the library is not started again.
    SSL_CTX_free(client_context);
    SSL_CTX_free(server_context);
    client_context = nullptr;
    server_context = nullptr;
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// The initializer of a namespace-scope constant runs at static initialisation, so the hook is
// registered before main.
[[maybe_unused]] const bool velk_ssl_reset_registered =
    register_reset_for_tests(reset_layer::net, "velk_ssl", &velk_ssl_reset_for_tests);
}  // namespace
