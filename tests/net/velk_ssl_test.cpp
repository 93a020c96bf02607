// TLS contexts: start-up once, the server certificate from files or made in memory.

#include "net/velk_ssl.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

#include "foundation/log_capture.h"
#include "tests/net/net_test_support.h"

namespace {

// Writes a fresh EC key and a self-signed certificate for it as PEM files.
bool write_certificate_files(const std::string& certificate_path, const std::string& key_path) {
    // A P-256 key; the certificate has serial 7, is valid from now for 3600 seconds, and is
    // self-signed because its issuer is set to its own subject.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 7);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    X509_set_pubkey(certificate, key);
    // ok is chained through every step, so any failure yields false while the files are still
    // closed and both objects still freed.
    bool ok = X509_sign(certificate, key, EVP_sha256()) > 0;
    FILE* file = std::fopen(certificate_path.c_str(), "w");
    ok = ok && file != nullptr && PEM_write_X509(file, certificate) == 1;
    if (file != nullptr) {
        std::fclose(file);
    }
    file = std::fopen(key_path.c_str(), "w");
    // The key is written without a cipher, so the server start-up can read it without a
    // passphrase.
    ok = ok && file != nullptr && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (file != nullptr) {
        std::fclose(file);
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

class ssl_context_test : public net_loop_fixture {
  protected:
    void TearDown() override {
        // The base teardown runs first, while the contexts still exist, and the reset only after
        // it.
        net_loop_fixture::TearDown();
        // Later tests get fresh contexts (a self-signed server certificate) from their set-up.
        velk_ssl_reset_for_tests();
        std::remove(certificate_path.c_str());
        std::remove(key_path.c_str());
    }

    // Both paths are in the test temporary directory and are removed at teardown.
    std::string certificate_path = ::testing::TempDir() + "net_test_certificate.pem";
    std::string key_path = ::testing::TempDir() + "net_test_key.pem";
};

// Calling init_ssl, network start-up and server start-up again once the contexts exist keeps the
// same context pointers.
TEST_F(ssl_context_test, StartUpIsIdempotent) {
    ssl_ctx_st* client = velk_ssl_client_context();
    ssl_ctx_st* server = velk_ssl_server_context();
    ASSERT_NE(nullptr, client);
    ASSERT_NE(nullptr, server);
    EXPECT_EQ(1, init_ssl());
    EXPECT_TRUE(velk_ssl_network_startup());
    EXPECT_TRUE(velk_ssl_server_startup(nullptr, nullptr));
    EXPECT_EQ(client, velk_ssl_client_context());
    EXPECT_EQ(server, velk_ssl_server_context());
}

TEST_F(ssl_context_test, ServerCertificateFromFilesCarriesATlsConnection) {
    ASSERT_TRUE(write_certificate_files(certificate_path, key_path));
    // The reset makes server start-up build a new context from the files instead of keeping the
    // one made in set-up.
    velk_ssl_reset_for_tests();
    ASSERT_EQ(1, init_ssl());
    ASSERT_TRUE(velk_ssl_server_startup(certificate_path.c_str(), key_path.c_str()));

    std::vector<std::shared_ptr<probe_record>> records;
    std::vector<probe_socket*> accepted;
    velk_server_socket_listener* listener = listen(true, &records, &accepted);
    auto* client = new probe_socket(true);
    // A completed handshake and a delivered string show the certificate loaded from the files can
    // serve a TLS connection.
    ASSERT_EQ(1, client->start_connection("127.0.0.1", listener->port));
    ASSERT_TRUE(pump_until([&] { return client->record->successes == 1 && accepted.size() == 1; }));
    accepted[0]->outgoing = "over the file certificate";
    ASSERT_TRUE(pump_until([&] { return client->record->received == "over the file certificate"; }));
}

TEST_F(ssl_context_test, UnreadableCertificateFilesFailTheStartUp) {
    velk_ssl_reset_for_tests();
    log_capture log;
    // Unreadable paths fail the start-up and leave no server context, logged as a hard failure
    // naming both paths.
    EXPECT_FALSE(velk_ssl_server_startup("/nonexistent/certificate.pem", "/nonexistent/key.pem"));
    EXPECT_EQ(nullptr, velk_ssl_server_context());
    EXPECT_TRUE(
        log.contains("velk_ssl.hardfail Error in velk_ssl_server_startup(), unable to use certificate "
                     "'/nonexistent/certificate.pem' and key '/nonexistent/key.pem'."));
}

}  // namespace
