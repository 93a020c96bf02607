/*
 * Unpacks attribute words into render states and tracks which text of the shared store belongs to
 * this list. It also writes the list out as HTML or plain text. A generation change in the store
 * empties the list, and text added by others since its last add is closed off by entries. The
 * writers walk the list with for_each.
 */
#include "text/velk_render_list.h"

#include <string>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "text/velk_ansi_palette.h"
#include "text/velk_text_store.h"

namespace {
const int flag_values[8] = {0, 2, 4, 8, 16, 0, 0, 0};
}  // namespace

velk_render_list::velk_render_list(const velk_text_store& store) : store_(store) {
    clear();
}

// The low 24 bits are the colour, bits 24-26 pick from flag_values and bits 27-29 give a code
// digit: (4 << 27) | (2 << 24) | 0x112233 gives rgb 0x112233, flags 4 and code '4'.
velk_render_state velk_render_list::unpack(uint32_t attrs) {
    velk_render_state s;
    s.rgb = attrs & 0xffffff;
    s.flags = flag_values[(attrs >> 24) & 7];
    uint32_t code_index = (attrs >> 27) & 7;
    s.code = code_index ? int('0' + code_index) : 0;
    return s;
}

void velk_render_list::clear() {
    entries_.clear();
    generation_ = store_.generation();
    // Everything already in the store counts as before the list, so only later text is covered.
    list_begin_ = pending_begin_ = covered_end_ = store_.text_end();
    adds_seen_ = store_.add_count();
    pending_text_ = false;
}

void velk_render_list::sync_generation() {
    if (store_.generation() != generation_)
        clear();
}

void velk_render_list::note_foreign_text() {
    sync_generation();
    // An unchanged add count means no one else has added text since this list last did.
    if (store_.add_count() == adds_seen_)
        return;
    // Someone else's text sits between our last add and now: close our run before it, skip it.
    if (pending_text_)
        entries_.push_back(entry{covered_end_, pending_attrs_});
    // Marks where the foreign text ends; the next run starts after it.
    entries_.push_back(entry{store_.text_end(), 1u << 30});
    pending_begin_ = covered_end_ = store_.text_end();
    pending_text_ = false;
    adds_seen_ = store_.add_count();
}

namespace {
void append_html_escaped(std::string& out, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        // Only the three characters that matter in element content are escaped; other bytes, UTF-8
        // included, pass through unchanged.
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

const char* html_class(const velk_render_state& s, char* scratch) {
    const char* base;
    switch (s.code) {
        case '1':
            base = "red";
            break;
        case '2':
            base = "green";
            break;
        case '3':
            base = "yellow";
            break;
        case '4':
            base = "blue";
            break;
        case '5':
            base = "purple";
            break;
        case '6':
            base = "cyan";
            break;
        case '7':
        case 0:
            base = "white";
            break;
        default:
            log_printf("error in render_get_html_color() - bad color '%d'?\n", s.code);
            return "bogus";
    }
    // Flag 4 takes precedence over 8: code '1' with flags 12 gives "bred" and with flags 8 gives
    // "dred". scratch must hold 16 bytes.
    const char* prefix = (s.flags & 4) ? "b" : (s.flags & 8) ? "d" : "";
    snprintf(scratch, 16, "%s%s", prefix, base);
    return scratch;
}
}  // namespace

std::string velk_render_html_string(const velk_render_list& list, const char* time_text) {
    std::string out;
    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
    out += "<html>\n<head>\n<title>Quorvane Logfile - ";
    out += time_text;
    out += "</title>\n";
    out += "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n";
    out += "<style type=\"text/css\">\n";
    out += "body     {background-color:#000000}\n";
    const uint32_t* palette = velk_current_palette();
    char line[64];
    for (int i = 0; i < 21; ++i) {
        snprintf(line, sizeof line, ".%-7s {color:%06x}\n", velk_palette_class_names[i],
                 unsigned(palette[i]));
        out += line;
    }
    out += "</style>\n</head>\n<body><pre><tt>\n";
    bool open = false;
    // Each first piece of a run closes the previous span and opens one with that run's class;
    // later pieces of the run only add escaped text.
    list.for_each([&](const velk_render_state& s, const char* p, size_t n, bool first_piece) {
        if (first_piece) {
            if (open)
                out += "</span>";
            char scratch[16];
            out += "<span class=\"";
            out += html_class(s, scratch);
            out += "\">";
            open = true;
        }
        append_html_escaped(out, p, n);
    });
    if (open)
        out += "</span>";
    out += "\n</tt></pre></body>\n</html>\n";
    return out;
}

std::string velk_render_html_time_text() {
    string_buffer text;
    append_time_text(text, int64_t(get_time_seconds()));
    return std::string(text.c_str());
}

std::string velk_render_plain_string(const velk_render_list& list) {
    std::string out;
    list.for_each([&](const velk_render_state&, const char* p, size_t n, bool) { out.append(p, n); });
    return out;
}

bool velk_write_render_html(const velk_render_list& list, FILE* file) {
    if (!file)
        return false;
    std::string page = velk_render_html_string(list, velk_render_html_time_text().c_str());
    // Succeeds only when every byte of the page was written.
    return fwrite(page.data(), 1, page.size(), file) == page.size();
}

bool velk_write_render_plain(const velk_render_list& list, FILE* file) {
    if (!file)
        return false;
    bool ok = true;
    // A failed write does not stop the walk: later pieces are still written, and the result is
    // false.
    list.for_each([&](const velk_render_state&, const char* p, size_t n, bool) {
        if (fwrite(p, 1, n, file) != n)
            ok = false;
    });
    return ok;
}
