// Location texts from the server: parsing never reads past the text, and what parses comes back the
// same through its text form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/body_location.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    body_location location;
    if (!location.parse(text.c_str()))
        return 0;
    body_location again;
    if (!again.parse(location.text().c_str()) || !(again == location))
        __builtin_trap();
    (void)location.display_text();
    body_location parent;
    if (location.parent_location(&parent) && !parent.is_parent_of(location))
        __builtin_trap();
    return 0;
}
