// Game text of any shape through the ANSI parser into the scrollback store: packets split at
// arbitrary points, a width chosen by the input, then relayout, selection copy and both exports.
// The same packets through the parser alone (the one-pass path off) must give the same store, and
// a layout of the whole text the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "text/velk_ansi_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size < 2) return 0;
    velk_textctrl_model control;
    int widths[256];
    // An odd first byte: widths of every kind; an even one: a fixed-pitch font, which lays plain runs
    // out by arithmetic.
    for (int c = 0; c < 256; ++c)
        widths[c] = (data[0] & 1) || c < 32 || c > 126 ? (c * 7 + data[0]) % 11 : 1 + (data[0] >> 1) % 11;
    control.set_font_metrics(widths, 1 + data[1] % 20);
    control.set_client_size(data[0] * 3, 200);
    velk_ansi_model ansi(control);
    // The same packets through the parser alone must leave the same store and log.
    velk_textctrl_model general_control;
    general_control.set_font_metrics(widths, 1 + data[1] % 20);
    general_control.set_client_size(data[0] * 3, 200);
    velk_ansi_model general(general_control);
    general.set_direct_ingest(false);
    size_t pos = 2;
    while (pos < size) {
        size_t n = 1 + data[pos] % 64;
        if (n > size - pos) n = size - pos;
        ansi.xdisplay_ansi_text(reinterpret_cast<const char*>(data + pos), n);
        general.xdisplay_ansi_text(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
    }
    const velk_text_store& a = control.store();
    const velk_text_store& b = general_control.store();
    if (a.text_end() != b.text_end() || a.add_count() != b.add_count() || a.row_count() != b.row_count() ||
        a.color() != b.color() || ansi.plain_export() != general.plain_export() ||
        ansi.html_export("now") != general.html_export("now"))
        abort();
    for (uint64_t at = 0; at < a.text_end(); ++at)
        if (a.arena_byte(at) != b.arena_byte(at)) abort();
    for (size_t r = 0; r < a.row_count(); ++r)
        if (a.row_start(r) != b.row_start(r) || a.row_start_color(r) != b.row_start_color(r) ||
            a.row_hard_break(r) != b.row_hard_break(r))
            abort();
    // The rows laid out as the text came are those of a layout of the whole text.
    auto rows_of = [&] {
        std::string rows;
        for (size_t r = 0; r < a.row_count(); ++r)
            rows += a.row_text(r) + (a.row_hard_break(r) ? "|" : "~");
        return rows;
    };
    const std::string rows = rows_of();
    control.set_client_size(data[0] * 3 + 1, 200);
    control.set_client_size(data[0] * 3, 200);
    if (rows_of() != rows) abort();
    int64_t text = int64_t(control.store().text_bytes());
    if (int64_t(control.store().bytes_held()) > 4 * text + (8 << 20)) abort();
    control.set_client_size(data[1] * 5, 150);
    control.scroll_by_lines(-int64_t(data[0]));
    velk_mouse_input in;
    in.kind = velk_mouse_input::left_down;
    in.x = data[0];
    in.y = data[1];
    in.left_held = true;
    control.mouse_event(in);
    in.kind = velk_mouse_input::move;
    in.x = 1000;
    in.y = -3;
    control.mouse_event(in);
    (void)control.selection_text();
    std::string plain = ansi.plain_export();
    if (plain.size() > control.store().text_bytes()) abort();
    (void)ansi.html_export("now");
    return 0;
}
