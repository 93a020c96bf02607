// Key text import (public and private), certificate checks, and blob opening on arbitrary input.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_key_blob.h"
#include "velk_rpc/vrk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        vrk key;
        // As a peer's key arrives: the size limit comes before any check.
        if (key.ipkt(text.c_str(), velk_max_peer_key_bits())) {
            key.vpks(*velk_root_key());
            std::string again;
            key.epkt(&again);
            key.vss("0123456789abcdef", text.c_str());
        }
    }
    {
        vrk key;
        if (key.ivkt(text.c_str())) {
            std::string signature;
            key.ss(&signature, "0123456789abcdef");
        }
    }
    std::vector<uint8_t> out(size);
    velk_open_key_blob(data, static_cast<int>(size), "qvroot26", out.data(), static_cast<int>(out.size()));
    return 0;
}
