// The system configuration loader over arbitrary file contents. Whatever it read, what it writes
// must load back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/system_config.h"
#include "config/xml_writer.h"
#include "foundation/log.h"

namespace {

std::string load_and_write(const void* data, size_t size, bool* loaded) {
    // The config is one shared instance, so it is reset before each load to keep earlier values
    // out of this one.
    velk_client_system_config::reset_for_tests();
    FILE* file = fmemopen(const_cast<void*>(data), size, "rb");
    if (file == nullptr) {
        return std::string();
    }
    *loaded = velk_client_system_config::instance().load_system_config_stream(file, "fuzz.cfg");
    fclose(file);
    velk_xml_string_writer writer;
    velk_client_system_config::instance().write_system_config(writer);
    return writer.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size == 0) {
        return 0;
    }
    bool loaded = false;
    std::string first = load_and_write(data, size, &loaded);
    // A rejected input ends here, reset so the next run starts clean.
    if (!loaded) {
        velk_client_system_config::reset_for_tests();
        return 0;
    }
    bool reloaded = false;
    std::string second = load_and_write(first.data(), first.size(), &reloaded);
    // The written text must load again and write back byte for byte.
    if (!reloaded || first != second) {
        abort();
    }
    velk_client_system_config::reset_for_tests();
    return 0;
}
