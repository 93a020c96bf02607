// The capture tabs' file (char_configs/<name>.tabs) over arbitrary bytes: what it reads is written
// back and read again to the same names, never more than the list holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "scripting/capture_tab_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    capture_tab_list list;
    list.read(std::string(reinterpret_cast<const char*>(data), size));
    if (list.names().size() > capture_tab_list::max_tabs)
        abort();
    capture_tab_list again;
    again.read(list.text());
    if (again.names() != list.names())
        abort();  // the writer wrote something its own reader reads otherwise
    return 0;
}
