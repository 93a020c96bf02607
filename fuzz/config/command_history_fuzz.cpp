// The command history reader over arbitrary file contents: whatever it keeps is at most the newest
// `keep` commands, none empty or too long, and what it writes reads back to the same commands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/command_history_file.h"
#include "foundation/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr size_t keep = 50;
    const command_history_contents read = parse_command_history(text, keep);
    if (read.oldest_first.size() > keep)
        abort();
    for (const std::string& command : read.oldest_first)
        if (command.empty() || command.size() >= command_history_longest_command)
            abort();
    const command_history_contents again =
        parse_command_history(command_history_text(read.oldest_first), keep);
    if (!again.problem.empty() || again.oldest_first != read.oldest_first)
        abort();
    return 0;
}
