// Channel messages of any shape through the tilde parser; every row read back must be text the
// parser can produce: printable ASCII (28 to 126 and the blank) and whole, valid UTF-8 sequences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/log.h"
#include "text/velk_ansi_model.h"
#include "widgets/core/utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    velk_textctrl_model control;
    int widths[256];
    for (int c = 0; c < 256; ++c) widths[c] = 8;
    control.set_font_metrics(widths, 12);
    control.set_client_size(size % 400, 100);
    velk_ansi_model ansi(control);
    ansi.xdisplay_tilde_text(reinterpret_cast<const char*>(data), size);
    ansi.xdisplay_tilde_text(reinterpret_cast<const char*>(data), size / 2);
    for (int64_t r = 0; r <= control.last_row(); ++r) {
        const std::string row = control.store().row_text(size_t(r));
        if (!utf8::is_valid(row)) abort();
        for (unsigned char c : row)
            if (c < 128 && !(c == ' ' || (c >= 28 && c <= 126))) abort();
    }
    (void)ansi.plain_export();
    return 0;
}
