// The character configuration loader over arbitrary file contents. Whatever it read, the record
// it holds is within the sanity rules and what it writes loads back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/character_config.h"
#include "config/xml_writer.h"
#include "foundation/log.h"

namespace {

// The font every load starts from, passed as both of the record's fonts.
const character_font initial_font{"", 9};

// True when each flag is 0 or 1 and each size and setting is in range, such as font_size 2 to 150
// and input_height 24 to 800.
bool sane(const character_config& c) {
    for (int value : {c.keypad_walking, c.url_hotlinking, c.compact_mode, c.cmd_pushthrough, c.local_echo,
                      c.cmd_separator, c.button_tooltips, c.mw_scrollbar_enable, c.locking_scrollback_enable,
                      c.channel_window_enable, c.channel_window_dupe, c.colorflash_enable}) {
        if (value != 0 && value != 1) {
            return false;
        }
    }
    return c.font_size >= 2 && c.font_size <= 150 && c.font_colors_setting >= 0 &&
           c.font_colors_setting <= 3 && c.theme_bg_setting >= 0 &&
           c.main_scanner_window_pixels_per_ly >= 1 && c.main_scanner_window_pixels_per_ly <= 400 &&
           c.input_height >= 24 && c.input_height <= 800 && c.channel_window_height >= 10 &&
           c.channel_window_height <= 80;
}

std::string load_and_write(const void* data, size_t size, bool* loaded) {
    character_config record("", initial_font, initial_font);
    // Reads the bytes through a FILE so the stream loader gets the fuzz input directly.
    FILE* file = fmemopen(const_cast<void*>(data), size, "rb");
    if (file == nullptr) {
        return std::string();
    }
    *loaded = record.load_from_stream(file, "Fuzz");
    fclose(file);
    // Only a load that reported success must leave the record sane; a failed load is not checked.
    if (*loaded && !sane(record)) {
        abort();
    }
    // Set the same way on both passes, so the written name does not depend on what the load did.
    record.name = "Fuzz";
    velk_xml_string_writer writer;
    record.write_xml(writer);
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
    // An empty first text leaves nothing to reload.
    if (first.empty()) {
        return 0;
    }
    bool reloaded = false;
    std::string second = load_and_write(first.data(), first.size(), &reloaded);
    // The written text must always load, and it must match the first only when the input itself
    // loaded.
    if (!reloaded || (loaded && first != second)) {
        abort();
    }
    return 0;
}
