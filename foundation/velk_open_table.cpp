/*
 * Out-of-line parts of the hash tables: the error reporter they share and the process-wide seed
 * each table reads when it is constructed.
 */
#include "foundation/velk_open_table.h"

#include <chrono>
#include <random>

#include "foundation/log.h"
#include "foundation/string_buffer.h"

void velk_table_report(const char* class_name, const char* method, const char* what, int flags) {
    string_buffer text("Error in ");
    text.append(class_name);
    if (method) {
        text.append("::");
        text.append(method);
    }
    text.append("(), ");
    text.append(what);
    library_code_notify(text.c_str(), flags, MODULE_CORE);
}

uint64_t velk_hash_seed() {
    // The static local is initialised once, on the first call, so every table in the process gets
    // the same seed.
    static const uint64_t seed = [] {
        uint64_t value = 0;
        try {
            std::random_device device;
            value = uint64_t(device()) << 32 ^ device();
        } catch (...) {
            // Without a random device the clock and an address still differ between runs.
        }
        value ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        value ^= reinterpret_cast<uintptr_t>(&value);
        value = velk_hash_mix64(value);
        // A zero result is swapped for a fixed nonzero constant, because seed 0 selects the
        // unseeded hashes.
        return value ? value : 0x9E3779B97F4A7C15ull;
    }();
    return seed;
}
