// What the key sets cost a client at start-up and at each connect: opening the built-in blobs
// (the private key is checked then), importing the server's public key text (checked unless met
// before), and the signature the client makes over the server's nonce.
#include <benchmark/benchmark.h>

#include <string>

#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/vrk.h"

namespace {

std::string key_text(const char* name) {
    std::string text;
    velk_read_key_text_file((std::string(QV_KEYS_DIR) + "/" + name).c_str(), &text);
    return text;
}

void BM_import_private_key_text(benchmark::State& state) {
    const std::string text = key_text("dev_client.key");
    for (auto _ : state) {
        vrk key;
        benchmark::DoNotOptimize(key.ivkt(text.c_str()));
    }
}

void BM_import_public_key_text_seen_before(benchmark::State& state) {
    const std::string text = key_text("dev_server.pub");
    for (auto _ : state) {
        vrk key;
        benchmark::DoNotOptimize(key.ipkt(text.c_str(), 4096));
    }
}

void BM_sign_nonce(benchmark::State& state) {
    vrk key;
    key.ivkt(key_text("dev_client.key").c_str());
    std::string signature;
    for (auto _ : state) benchmark::DoNotOptimize(key.ss(&signature, "0123456789abcdef"));
}

}  // namespace

BENCHMARK(BM_import_private_key_text)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_import_public_key_text_seen_before)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_sign_nonce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
