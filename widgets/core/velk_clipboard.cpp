/*
 * Routes clipboard and primary-selection text through a replaceable backend, with an in-process
 * store when none is installed, and converts between wide strings and UTF-8. backend() uses the
 * pointer given to velk_set_clipboard_backend when it is non-null. Text read from the clipboard
 * goes from wide to UTF-8 and back. This caps it at 500000 UTF-8 bytes and turns bad code units
 * into U+FFFD.
 */
#include "widgets/core/velk_clipboard.h"

#include "foundation/log.h"

namespace {

// Clipboard reads fail until text has been set once; primary-selection reads always succeed and
// are empty until set.
class local_clipboard : public velk_clipboard_backend {
  public:
    bool set_text(const std::wstring& text) override {
        text_ = text;
        has_text_ = true;
        return true;
    }
    bool get_text(std::wstring* text) override {
        *text = has_text_ ? text_ : std::wstring();
        return has_text_;
    }
    bool set_primary_text(const std::wstring& text) override {
        primary_ = text;
        return true;
    }
    bool get_primary_text(std::wstring* text) override {
        *text = primary_;
        return true;
    }

  private:
    std::wstring text_;
    bool has_text_ = false;
    std::wstring primary_;
};

// Not owned here; nullptr selects the fallback store.
velk_clipboard_backend* installed = nullptr;

velk_clipboard_backend& backend() {
    static local_clipboard fallback;
    return installed ? *installed : fallback;
}

// Expects a value up to 0x10ffff with no surrogates, as the caller ensures; U+00E9 gives 0xc3
// 0xa9.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

}  // namespace

std::string velk_wide_to_utf8(const std::wstring& text, size_t max_bytes) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = uint32_t(text[i]);
        // A high surrogate followed by a low one combines: 0xd83d, 0xde00 gives 0x10000 + (0x3d <<
        // 10) + 0x200 = 0x1f600.
        if constexpr (sizeof(wchar_t) == 2) {  // surrogate pairs where wide text is UTF-16
            if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size()) {
                uint32_t low = uint32_t(text[i + 1]);
                if (low >= 0xdc00 && low < 0xe000) {
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    ++i;
                }
            }
        }
        // Lone surrogates and values past 0x10ffff become U+FFFD.
        if (c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) {
            c = 0xfffd;
        }
        const size_t before = out.size();
        append_utf8(out, c);
        // The character that overflows is dropped and conversion stops, so the result can fall up
        // to three bytes short of max_bytes.
        if (out.size() > max_bytes) {  // never cut inside a character
            out.resize(before);
            break;
        }
    }
    return out;
}

std::wstring velk_utf8_to_wide(const std::string& text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // extra counts continuation bytes from the lead byte's top bits: 110xxxxx gives 1,
        // 1110xxxx 2, 11110xxx 3; a stray continuation byte or a lead of 0xf8 and above gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1f) : extra == 2 ? (b & 0x0f) : (b & 0x07);
        // For extra >= 1 this needs i + extra < size, so all continuation bytes are present; the
        // added 1 lets an ASCII last byte pass.
        bool good = extra >= 0 && i + size_t(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; good && k <= extra; ++k) {
            const unsigned char cont = static_cast<unsigned char>(text[i + size_t(k)]);
            good = (cont & 0xc0) == 0x80;
            c = (c << 6) | (cont & 0x3f);
        }
        static const uint32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (0xc0 0x80 decodes to 0, below smallest[1] = 0x80), surrogates
        // and values past 0x10ffff.
        if (good && (c < smallest[extra] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000))) {
            good = false;
        }
        // A bad sequence yields one U+FFFD and advances a single byte, so the bytes after it are
        // read again as possible leads.
        if (!good) {
            out += wchar_t(0xfffd);
            ++i;
            continue;
        }
        // Where wide text is UTF-16, values from 0x10000 are split into a surrogate pair.
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            c -= 0x10000;
            out += wchar_t(0xd800 + (c >> 10));
            out += wchar_t(0xdc00 + (c & 0x3ff));
        } else {
            out += wchar_t(c);
        }
        i += size_t(extra) + 1;
    }
    return out;
}

bool set_clipboard_data(const std::wstring& text) {
    if (backend().set_text(text)) {
        return true;
    }
    // The failure is logged only at log levels above 1.
    if (log_level > 1) {
        log_write("Error in set_clipboard_data(), unable to open clipboard.\n");
    }
    return false;
}

bool set_primary_selection(const std::wstring& text) {
    return backend().set_primary_text(text);
}

bool get_primary_selection(std::wstring* text) {
    text->clear();
    return backend().get_primary_text(text);
}

// The output is cleared first, so a failed read leaves it empty.
bool get_clipboard_data(std::wstring* text) {
    text->clear();
    std::wstring got;
    if (!backend().get_text(&got)) {
        return false;
    }
    // Clipboard text is taken at most 500000 bytes long in its UTF-8 form.
    *text = velk_utf8_to_wide(velk_wide_to_utf8(got, 500000));
    return true;
}

bool set_clipboard_text_utf8(const std::string& text) {
    return set_clipboard_data(velk_utf8_to_wide(text));
}

bool get_clipboard_text_utf8(std::string* text) {
    text->clear();
    std::wstring wide;
    if (!get_clipboard_data(&wide)) {
        return false;
    }
    *text = velk_wide_to_utf8(wide, 500000);
    return true;
}

void velk_set_clipboard_backend(velk_clipboard_backend* backend) {
    installed = backend;
}

// Returns the fallback's address when nothing is installed, so the result is never null.
velk_clipboard_backend* velk_get_clipboard_backend() {
    return &backend();
}
