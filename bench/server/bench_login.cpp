// The CPU a log-in costs the server: the password hash (checked on every log-in, made on every new
// company) and the handshake's RSA work on the server side, each beside OpenSSL's own call doing the
// same computation.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <string>

#include "server/password_hash.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/vrk.h"

namespace {

std::string key_text(const char* name) {
    std::string text;
    velk_read_key_text_file((std::string(QV_KEYS_DIR) + "/" + name).c_str(), &text);
    return text;
}

void BM_check_password(benchmark::State& state) {
    password_record record;
    if (!make_password_record("loadpass", default_password_iterations, &record)) {
        state.SkipWithError("no record");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(check_password("loadpass", record));
    state.counters["iterations"] = default_password_iterations;
}

// The same derivation through OpenSSL's PKCS5_PBKDF2_HMAC.
void BM_baseline_openssl_pbkdf2(benchmark::State& state) {
    const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC("loadpass", 8, salt, sizeof salt, default_password_iterations, EVP_sha256(),
                          sizeof key, key);
        benchmark::DoNotOptimize(key[0]);
    }
}

// What the server does with a client's first handshake frame: import its public key, check the
// root's certificate on it, sign the client's nonce, export its own public key text.
void BM_server_handshake_first_step(benchmark::State& state) {
    vrk server, root, client;
    if (!server.ivkt(key_text("dev_server.key").c_str()) || !root.ipkt(key_text("dev_root.pub").c_str()) ||
        !client.ivkt(key_text("dev_client.key").c_str())) {
        state.SkipWithError("keys");
        return;
    }
    std::string client_public;
    client.epkt(&client_public);
    for (auto _ : state) {
        vrk peer;
        std::string signature, public_text;
        bool ok = peer.ipkt(client_public.c_str(), 4096) && peer.vpks(root) &&
                  server.ss(&signature, "0123456789abcdef") && server.epkt(&public_text);
        benchmark::DoNotOptimize(ok);
    }
}

// The server's second step: checking the client's signature over the server's nonce.
void BM_server_handshake_verify(benchmark::State& state) {
    vrk client;
    client.ivkt(key_text("dev_client.key").c_str());
    std::string signature;
    client.ss(&signature, "0123456789abcdef");
    for (auto _ : state) benchmark::DoNotOptimize(client.vss("0123456789abcdef", signature.c_str()));
}

}  // namespace

BENCHMARK(BM_check_password)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_baseline_openssl_pbkdf2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_server_handshake_first_step)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_server_handshake_verify)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
