// Colour-flash arguments of any shape: parsing never fails loudly, and every tick's colour is a
// colour (channels 0 to 255) until the effects run out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "text/velk_colorflash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    velk_colorflash flash;
    int64_t total = flash.parse(text.c_str());
    if (total < 0) abort();
    for (int i = 0; i < 2000 && !flash.empty(); ++i) {
        velk_color c = flash.tick(velk_color(1, 2, 3));
        if (c.red < 0 || c.red > 255 || c.green < 0 || c.green > 255 || c.blue < 0 || c.blue > 255) abort();
    }
    return 0;
}
