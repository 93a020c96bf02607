// Address detection on arbitrary rows, clicked everywhere: a found address lies inside the row and
// covers the click.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/velk_url_detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view row(reinterpret_cast<const char*>(data), size);
    for (size_t click = 0; click <= size && click < 600; ++click) {
        size_t start = 0, end = 0;
        if (!velk_find_url(row, click, &start, &end)) continue;
        if (start > end || end >= size || click < start || click > end) abort();
        for (size_t i = start; i <= end; ++i)
            if (!velk_is_url_char(uint8_t(row[i]))) abort();
    }
    return 0;
}
