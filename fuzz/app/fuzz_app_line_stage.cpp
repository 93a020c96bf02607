// Received game text of any shape, cut into blocks of any size, through the line stage: whatever the
// bytes, the display shows every one of them in order when no line is gagged, speech is handed only
// whole, valid text, and the answer panel's lines and the spoken forms never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/answer_text.h"
#include "app/received_line_stage.h"
#include "app/shell_ports.h"
#include "foundation/log.h"
#include "speech/speech_policy.h"
#include "widgets/core/utf8_text.h"

namespace {

// Keeps only the game bytes, the one output the final check compares; every other display call
// does nothing.
struct display_copy : mw_display_port {
    std::string game;
    void jump_to_bottom() override {}
    void reset_colors() override {}
    void set_ansi_codes(int, int) override {}
    void append_text(const char*) override {}
    void append_game_bytes(const char* bytes, size_t length) override { game.append(bytes, length); }
    void append_channel_bytes(const char*, size_t) override {}
    void refresh() override {}
    void clear() override {}
    void fill_test_pattern() override {}
    void parse_colorflash(const char*) override {}
    void flash() override {}
    bool following() const override { return true; }
    void clear_new_text_mark() override {}
    bool received_new_text() const override { return false; }
};

struct checked_output : speech_output {
    void start() override {}
    void stop(std::string_view) override {}
    void say(std::string_view text, speech_priority, speech_kind) override {
        // Aborts on any say() with empty text, text longer than speech_policy::line_limit, or
        // bytes that are not valid UTF-8.
        if (text.empty() || text.size() > speech_policy::line_limit || !utf8::is_valid(std::string(text)))
            abort();
    }
    void cancel() override {}
    void configure(const speech_settings&) override {}
    void request_voices() override {}
    std::vector<std::string> voices() const override { return {}; }
};

// Passes every line, gagging those that hold "gag" when asked to.
struct triggers : received_line_triggers {
    bool active = false, gag = false;
    bool triggers_active() const override { return active; }
    bool line_through_triggers(std::string_view line, bool, std::string*) override {
        return !(gag && line.find("gag") != std::string_view::npos);
    }
    void lines_passed(std::string_view, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size < 2)
        return 0;
    // Mode bits: 1 enables speech, 2 activates triggers, 4 gags lines holding "gag", 8 marks a
    // command entered; the high four bits set the backlog limit, so mode 0x35 gives speech on,
    // gagging on and a limit of 1 + 3 = 4.
    const unsigned mode = data[0];
    // Block size runs from 1 to 64: data[1] = 130 gives 1 + 130 % 64 = 3.
    const size_t block = 1 + data[1] % 64;
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;

    display_copy display;
    checked_output output;
    speech_policy speech(output);
    speech_settings on;
    on.enabled = (mode & 1) != 0;
    on.backlog_limit = 1 + int(mode >> 4);
    speech.set_settings(on);
    triggers lines_triggers;
    lines_triggers.active = (mode & 2) != 0;
    lines_triggers.gag = (mode & 4) != 0;
    received_line_stage stage(display);
    stage.set_triggers(&lines_triggers);
    stage.set_speech(&speech);
    if (mode & 8)
        speech.command_entered();
    for (size_t at = 0; at < length; at += block) {
        stage.received(text + at, std::min(block, length - at));
        // End-of-block comes after blocks 0, 3, 6 and so on, so lines also run across blocks with
        // no end between them.
        if ((at / block) % 3 == 0)
            stage.end_of_block();
        stage.tick();
    }
    // Closes any partial line still held before the display is compared.
    stage.end_of_block();
    // Gagged lines may be left out of the display, so the byte-for-byte check is made only when
    // gagging is off.
    if (!lines_triggers.gag && display.game != std::string(text, length))
        abort();

    // The answer panel, speech's whole-text entry and spoken_form get the full text with no result
    // checked; only a crash or a bad say() ends the run.
    answer_text answer;
    answer.replace(std::string_view(text, length));
    speech.game_text(std::string_view(text, length));
    bool drawing = false;
    (void)spoken_form(std::string_view(text, length), &drawing);
    return 0;
}
