// The //alias, //trigger, //timer and //key words over arbitrary lines, then typed and received lines
// through what they made. Lines that would run Lua or touch files (//lua, //reload, //export,
// //import) are left out: this is about the parser and the sets, not the sandbox.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "scripting/received_line.h"
#include "scripting/script_commands.h"
#include "scripting/script_port.h"
#include "scripting/scripting_core.h"
#include "scripting/typed_line.h"

namespace {

class quiet_port : public script_port {
  public:
    void send(const std::string& command) override {
        if (command.size() > line_output_budget::max_command_bytes)
            abort();
    }
    void echo(const std::string&, uint32_t) override {}
    void play_sound(const std::string&) override {}
    void speak(const std::string&) override {}
};

bool runs_lua_or_files(std::string_view line) {
    for (const char* word : {"//lua", "//reload", "//export", "//import"})
        if (line.size() >= strlen(word) && strncasecmp(line.data(), word, strlen(word)) == 0)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    static quiet_port port;
    static scripting_core core(port, nullptr);
    core.aliases.clear();
    core.triggers.clear();
    core.timers.clear();
    core.keys.clear();
    script_commands commands(core);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int lines = 0;
    while (start <= text.size() && lines++ < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        if (runs_lua_or_files(line))
            continue;
        if (commands.handles(line)) {
            commands.run(line);
        } else {
            const script_input_result typed = core.process_input(line);
            size_t bytes = 0;
            for (const std::string& command : typed.commands) bytes += command.size();
            if (bytes > line_output_budget::max_line_bytes)
                abort();
            core.process_line(received_line::from_raw(line));
        }
    }
    return 0;
}
