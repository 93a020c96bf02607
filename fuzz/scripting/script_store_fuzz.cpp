// The script store reader (char_configs/<name>.store) over arbitrary bytes: what it reads is written
// back and read again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "scripting/script_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const store_read_result read = read_store(text);
    if (!read.problem.empty())
        return 0;
    const std::string written = write_store(read.table);
    const store_read_result again = read_store(written);
    if (!again.problem.empty())
        abort();  // the writer wrote something its own reader refuses
    if (write_store(again.table) != written)
        abort();
    return 0;
}
