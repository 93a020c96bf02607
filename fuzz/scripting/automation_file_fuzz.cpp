// The automation file reader (the character's file and //import) over arbitrary bytes: whatever it
// keeps must be written back and read again to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "scripting/alias_set.h"
#include "scripting/automation_file.h"
#include "scripting/key_bindings.h"
#include "scripting/timer_set.h"
#include "scripting/trigger_set.h"
#include "scripting/watch_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    alias_set aliases;
    trigger_set triggers;
    timer_set timers;
    key_bindings keys;
    watch_set watches;
    const automation_load_report report = read_automation(text, {aliases, triggers, timers, keys, &watches});
    if (report.loaded < 0)
        abort();
    const std::string written = write_automation({aliases, triggers, timers, keys, &watches});

    alias_set aliases_again;
    trigger_set triggers_again;
    timer_set timers_again;
    key_bindings keys_again;
    watch_set watches_again;
    const automation_load_report again =
        read_automation(written, {aliases_again, triggers_again, timers_again, keys_again, &watches_again});
    if (!again.skipped.empty())
        abort();  // the writer wrote something its own reader refuses
    if (write_automation({aliases_again, triggers_again, timers_again, keys_again, &watches_again}) != written)
        abort();
    return 0;
}
