/*
 * Turns packets of ANSI or tilde-coded game text into coloured text in a velk_textctrl_model, a
 * render list for the HTML and plain exports, and whole lines for the line_received hook. A packet
 * takes the control's recursive mutex once and raises locked_depth_, which makes add_to_control()
 * and apply_color_state() use the control's *_locked calls. ANSI packets alternate between
 * ingest_direct() and the parser, cut at line ends. Every run of text passes add_to_control(),
 * which flushes the render list when the pending colour differs, and then the line buffer, whose
 * line ends go through end_line(). The process-wide in_line_tracking flag keeps text written by a
 * hook out of line tracking.
 */
#include "text/velk_ansi_model.h"

#include <cstring>
#include <string_view>

#include "foundation/log.h"
#include "foundation/random.h"
#include "text/velk_ansi_palette.h"
#include "text/velk_byte_scan.h"
#include "widgets/core/utf8_text.h"

namespace {
// One flag for the whole process: a line hook of one display cannot re-enter line tracking anywhere.
bool in_line_tracking = false;

// Saves the flag it found and restores it, so nested guards (track_lines() around deliver_line())
// leave it set until the outermost one ends.
struct line_tracking_guard {
    bool was;
    line_tracking_guard() : was(in_line_tracking) { in_line_tracking = true; }
    ~line_tracking_guard() { in_line_tracking = was; }
};
}  // namespace

// Both colour applications pass the same-state check, because last_flags_ and last_code_ start at
// -1. The state ends as flags 0, code '7', which is palette entry pal_dwhite + 1, that is
// pal_white.
velk_ansi_model::velk_ansi_model(velk_textctrl_model& control)
    : control_(control), parser_(*this), render_list_(control.store()) {
    control_.set_draw_border(true, false);
    flags_ = 0;
    code_ = '3';
    process_color_state_change();
    code_ = '7';
    process_color_state_change();
}

// A null or empty packet returns before new_text_ is set, so it marks nothing as new.
void velk_ansi_model::xdisplay_ansi_text(const char* data, size_t length) {
    if (!data || length == 0)
        return;
    new_text_ = true;
    // One lock for the whole packet instead of one per colour run.
    std::lock_guard<std::recursive_mutex> lock(control_.mutex());
    // While this is above zero, every colour change and text add in this packet uses the control's
    // locked calls, not ones that lock again.
    ++locked_depth_;
    if (direct_ingest_) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
        const unsigned char* end = p + length;
        while (p < end) {
            // ingest_direct() returns p unchanged when the text at p is not ordinary, for example
            // a sequence left open by the previous packet. The parser then takes the bytes up to
            // the next line end.
            if (direct_ingest_ready()) {
                // It returns after each line the hook saw, so everything is looked at again.
                const unsigned char* stop = ingest_direct(p, end);
                if (stop != p) {
                    p = stop;
                    continue;
                }
            }
            // The parser takes the text to the end of the line. Where a line ends it is at rest and
            // its buffer is empty, so cutting the packet there changes nothing it does.
            const void* newline = memchr(p, '\n', size_t(end - p));
            // With no newline left, the rest of the packet goes to the parser in one call.
            const unsigned char* stop = newline ? static_cast<const unsigned char*>(newline) + 1 : end;
            parser_.parse_ansi(reinterpret_cast<const char*>(p), size_t(stop - p));
            p = stop;
        }
    } else {
        parser_.parse_ansi(data, length);
    }
    --locked_depth_;
    // Runs after the depth is back to zero but while the lock_guard still holds the mutex.
    control_.finish_text_locked();
}

void velk_ansi_model::xdisplay_ansi_text(const char* text) {
    if (text)
        xdisplay_ansi_text(text, strlen(text));
}

// Same locking as the ANSI path. Tilde text always goes through the parser.
void velk_ansi_model::xdisplay_tilde_text(const char* data, size_t length) {
    if (!data || length == 0)
        return;
    new_text_ = true;
    std::lock_guard<std::recursive_mutex> lock(control_.mutex());
    ++locked_depth_;
    parser_.parse_tilde(data, length);
    --locked_depth_;
    control_.finish_text_locked();
}

void velk_ansi_model::xdisplay_tilde_text(const char* text) {
    if (text)
        xdisplay_tilde_text(text, strlen(text));
}

void velk_ansi_model::process_ansi_m_code(int value) {
    apply_color_state(velk_current_palette(), after_m_code(value));
}

void velk_ansi_model::log_bad_m_code(int value) {
    log_printf("error in velk_ansi_display::process_ansi_m_code() - bad value '%d'.\n", value);
}

void velk_ansi_model::log_bad_color(int code) {
    log_printf("error in velk_ansi_display::process_color_state_change() - bad color '%d'?\n", code);
}

void velk_ansi_model::log_empty_flush() {
    if (log_level >= 2)
        log_printf("velk_ansi_display - render_flush() - temp space was empty, WTF?\n");
}

// An unknown letter returns without reapplying anything. 'F' and 'H' replace the flags whole, so
// "~H~F" leaves flags 8 with no bright. 'O' sets code 0, which apply_color_state() accepts as the
// default colour.
void velk_ansi_model::tilde_code(char letter) {
    switch (letter) {
        case 'B':
            code_ = '4';
            break;
        case 'C':
            code_ = '6';
            break;
        case 'F':
            flags_ = 8;
            break;
        case 'G':
            code_ = '2';
            break;
        case 'H':
            flags_ = 4;
            break;
        case 'O':
            flags_ = 0;
            code_ = 0;
            break;
        case 'P':
            code_ = '5';
            break;
        case 'R':
            code_ = '1';
            break;
        case 'W':
            code_ = '7';
            break;
        case 'Y':
            code_ = '3';
            break;
        default:
            return;
    }
    process_color_state_change();
}

// Sets the same colours as the constructor, then writes 2 * visible_rows + 1 newlines through
// display_text(); with 24 visible rows that is 49. Each newline ends a line for track_lines(), so
// a hook receives that many lines.
void velk_ansi_model::reset_terminal() {
    flags_ = 0;
    code_ = '3';
    process_color_state_change();
    code_ = '7';
    process_color_state_change();
    std::string lines(size_t(2 * control_.visible_rows() + 1), '\n');
    display_text(lines.data(), lines.size());
}

// Order matters: value 0 clears both flags and code. So (0, 0x31) leaves code '1', while (0x31, 0)
// leaves code 0.
void velk_ansi_model::set_ansi_codes(int a, int b) {
    process_ansi_m_code(a);
    process_ansi_m_code(b);
}

void velk_ansi_model::reset_colors() {
    flags_ = 0;
    code_ = '3';
    process_color_state_change();
    code_ = '7';
    process_color_state_change();
}

void velk_ansi_model::set_color_display_mode(int mode) {
    velk_set_palette_mode(mode);
}

// The scan stops at the first byte of 128 or above. Then, in dots mode or when the whole string is
// not valid UTF-8, the repaired copy is shown in its place. Text that is all ASCII or valid UTF-8
// is shown as it stands.
void velk_ansi_model::display_text(const char* text) {
    if (!text)
        return;
    // Text from the client itself (the echo of a typed line, its own messages) follows the parsers'
    // rule for bytes of 128 and above.
    const std::string_view bytes(text);
    const bool dots = velk_ansi_parser::non_ascii_as_dots();
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            if (dots || !utf8::is_valid(bytes)) {
                const std::string shown = utf8::repaired(bytes, dots);
                display_text(shown.data(), shown.size());
                return;
            }
            break;
        }
    }
    display_text(text, bytes.size());
}

void velk_ansi_model::display_text(const char* text, size_t length) {
    if (!text)
        return;
    add_to_control(text, length, false);
    // Text written from inside a line hook reaches the control but not the line buffer.
    if (!in_line_tracking)
        track_lines(text, length, false);
}

void velk_ansi_model::display_plain_text(const char* text, size_t length) {
    if (!text)
        return;
    add_to_control(text, length, true);
    if (in_line_tracking)
        return;
    // line_length_ never exceeds line_buffer_capacity, so the subtraction cannot wrap. With
    // line_length_ 5990 and a run of 20 bytes, the run goes to track_lines(), which keeps 9 bytes
    // and drops 11.
    if (length > 0 && text[length - 1] != '\n' && length <= line_buffer_capacity - line_length_) {
        // Most runs end mid-line and fit: they only join the line so far.
        velk_byte_scan::copy_bytes(line_buffer_ + line_length_, text, length);
        line_length_ += length;
        return;
    }
    track_lines(text, length, true);
}

void velk_ansi_model::add_to_control(const char* text, size_t length, bool plain) {
    // An empty add goes to the control with no flush and no render-list booking.
    if (length == 0) {
        control_.add_text(text, length);
        return;
    }
    // The render list is flushed only when the pending colour differs from the one being
    // collected, so runs of one colour form a single entry.
    if (new_.flags != current_.flags || new_.rgb != current_.rgb)
        render_flush();
    render_list_.before_add();
    // The store's byte count before and after the add tells the render list how much text the run
    // added.
    uint64_t before = control_.store().text_bytes();
    if (locked_depth_ == 0) {
        control_.add_text(text, length);
    } else if (plain) {
        control_.add_plain_text_unwrapped_locked(text, length);
    } else {
        control_.add_text_unwrapped_locked(text, length);
    }
    render_list_.after_add(before);
}

// `plain`: a newline can only be the last byte, so there is nothing to search for.
void velk_ansi_model::track_lines(const char* text, size_t length, bool plain) {
    // Bytes past line_buffer_capacity are dropped, never wrapped into the next line. The buffer's
    // extra byte keeps room for the terminator that deliver_line() writes.
    line_tracking_guard guard;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        // For plain text only the last byte is checked. After that line ends, p reaches end and
        // the loop stops.
        const char* nl = plain ? (end[-1] == '\n' ? end - 1 : nullptr)
                               : static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        size_t take = std::min(line_buffer_capacity - line_length_, size_t(stop - p));
        velk_byte_scan::copy_bytes(line_buffer_ + line_length_, p, take);
        line_length_ += take;
        if (!nl)
            break;
        end_line();
        p = nl + 1;
    }
}

void velk_ansi_model::deliver_line() {
    // The guard keeps any text the hook displays from being added to the line it is reading.
    line_tracking_guard guard;
    // The hook may look at the display: the rows so far are wrapped first.
    if (locked_depth_ > 0)
        control_.finish_text_locked();
    line_buffer_[line_length_] = 0;
    line_received(line_buffer_);
}

bool velk_ansi_model::direct_ingest_ready() const {
    // Inside the line hook the general path leaves the line buffer alone; the direct one does not.
    return direct_ingest_ && !in_line_tracking && locked_depth_ > 0 && parser_.at_rest() &&
           !control_.store().strip_leading_newlines();
}

// Hands the unfinished line to the hook, if there is one, and empties the buffer either way.
void velk_ansi_model::flush_partial_line() {
    if (line_length_ == 0)
        return;
    line_tracking_guard guard;
    line_buffer_[line_length_] = 0;
    if (line_received)
        line_received(line_buffer_);
    line_length_ = 0;
}

void velk_ansi_model::clear_display() {
    if (!render_list_.pending_empty())
        render_flush();
    render_list_.clear();
    control_.clear_text();
    render_list_.clear();
    current_ = new_;
    render_list_.set_pending_state(current_);
    // Forgets the last applied state so that reset_colors() is not cut short by the same-state
    // check; both of its steps are applied again.
    last_flags_ = last_code_ = -1;
    reset_colors();
}

std::string velk_ansi_model::html_export(const char* time_text) {
    // Each export first flushes the pending run, so text since the last colour change is included.
    if (!render_list_.pending_empty())
        render_flush();
    return velk_render_html_string(render_list_, time_text);
}

std::string velk_ansi_model::html_export() {
    return html_export(velk_render_html_time_text().c_str());
}

std::string velk_ansi_model::plain_export() {
    if (!render_list_.pending_empty())
        render_flush();
    return velk_render_plain_string(render_list_);
}

bool velk_ansi_model::render_get_html_color(FILE* file) {
    if (!render_list_.pending_empty())
        render_flush();
    return velk_write_render_html(render_list_, file);
}

bool velk_ansi_model::write_plain_text(FILE* file) {
    if (!render_list_.pending_empty())
        render_flush();
    return velk_write_render_plain(render_list_, file);
}

// Fills the control with 20000 lines of random words in random text and background colours. The
// count covers each word with its trailing space and each newline.
void velk_ansi_model::debug_fill() {
    Random& random = velk_random();
    uint64_t characters = 0;
    char word[16];
    for (int line = 0; line < 20000; ++line) {
        int words = random.rnd(50);
        for (int w = 0; w < words; ++w) {
            int run = random.rnd(10);
            for (int i = 0; i < run; ++i) word[i] = char('a' + run - i);
            word[run] = ' ';
            word[run + 1] = 0;
            velk_color text(random.rnd(256), random.rnd(256), random.rnd(256));
            velk_color background(random.rnd(256), random.rnd(256), random.rnd(256));
            control_.set_colors(text, background);
            control_.add_text(word, size_t(run + 1));
            characters += uint64_t(run + 1);
        }
        control_.add_text("\n", 1);
        ++characters;
    }
    char summary[128];
    snprintf(summary, sizeof summary, "%d characters written (%d kb).\n", int(characters),
             int(characters / 1000));
    control_.add_text(summary);
    log_printf("size of velk_textctrl_chunk        %5d\n", int(sizeof(velk_text_row)));
    log_printf("size of velk_textctrl_render_line  %5d\n", int(sizeof(velk_text_row)));
    log_printf("size of wxString                   %5d\n", 0);
    log_printf("size of velk_render_list           %5d\n", 12);
    log_printf("entries in render list   %8d\n", int(render_list_.size()));
}
