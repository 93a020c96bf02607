// The coloured log of everything a display has shown, from which the scrollback is saved as HTML or
// plain text. One entry per colour run; the text itself is not copied: an entry names the end of
// its run in the text store's arena (velk_text_store), so the log costs twelve bytes per colour run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/velk_paged_array.h"
#include "text/velk_text_store.h"

// A colour state as the log records it.
struct velk_render_state {
    uint32_t rgb = 0;
    int flags = 0;  // 0, or one of 2 blink, 4 bright, 8 dim, 16 reverse
    int code = 0;   // 0 or '1'..'7'
    bool operator==(const velk_render_state&) const = default;
};

class velk_render_list {
  public:
    explicit velk_render_list(const velk_text_store& store);

    // Text about to be added to the store by the display: text that reached the store some other
    // way since the last call (a debug fill, a direct add) is left out of the log.
    void before_add() {
        if (store_.generation() != generation_ || store_.add_count() != adds_seen_)
            note_foreign_text();
    }
    // After the store took the display's text (`text_bytes_before`: the store's text_bytes() before).
    void after_add(uint64_t text_bytes_before) {
        adds_seen_ = store_.add_count();
        if (store_.text_bytes() != text_bytes_before)
            pending_text_ = true;
        covered_end_ = store_.text_end();
    }
    // The state the pending run will be closed with if foreign text interrupts it.
    void set_pending_state(const velk_render_state& state) { pending_attrs_ = pack(state, false); }

    // Closes the pending run with `state`. False when there was nothing pending. Inline: game text
    // changes colour every few words.
    bool flush(const velk_render_state& state) {
        if (store_.generation() != generation_)
            clear();
        if (!pending_text_)
            return false;
        entries_.push_back(entry{covered_end_, pack(state, false)});
        pending_begin_ = covered_end_;
        pending_text_ = false;
        return true;
    }
    bool pending_empty() const { return !pending_text_; }

    void clear();
    size_t size() const { return entries_.size(); }
    size_t bytes_held() const { return entries_.bytes_held(); }

    // Calls f(const velk_render_state&, const char* text, size_t length) for every piece of logged
    // text, entry by entry (an entry may arrive in several pieces); a new entry starts with
    // `first_piece` set.
    template <typename F>
    void for_each(F&& f) const;

  private:
#pragma pack(push, 4)
    struct entry {
        uint64_t end;
        uint32_t attrs;  // rgb | flag index << 24 | code index << 27 | gap << 30
    };
#pragma pack(pop)
    static uint32_t pack(const velk_render_state& s, bool gap) {
        // 2 blink, 4 bright, 8 dim, 16 reverse; anything else packs as none.
        static constexpr unsigned char index_of[17] = {0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4};
        const uint32_t flag_index = unsigned(s.flags) <= 16 ? index_of[s.flags] : 0;
        const uint32_t code_index = s.code >= '1' && s.code <= '7' ? uint32_t(s.code - '0') : 0;
        return (s.rgb & 0xffffff) | (flag_index << 24) | (code_index << 27) | (gap ? 1u << 30 : 0);
    }
    static velk_render_state unpack(uint32_t attrs);
    void sync_generation();
    void note_foreign_text();
    template <typename F>
    void visit(uint64_t from, uint64_t to, F&& f) const;

    const velk_text_store& store_;
    velk_paged_array<entry, 12> entries_;
    uint64_t generation_ = 0;
    uint64_t list_begin_ = 0;     // arena offset where the log starts
    uint64_t pending_begin_ = 0;  // start of the run not yet closed
    uint64_t covered_end_ = 0;    // arena end after the display's last add
    uint64_t adds_seen_ = 0;
    bool pending_text_ = false;
    uint32_t pending_attrs_ = 0;
};

template <typename F>
void velk_render_list::for_each(F&& f) const {
    if (store_.generation() != generation_)
        return;
    uint64_t from = list_begin_;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const entry& e = entries_[i];
        if (e.attrs & (1u << 30)) {
            from = e.end;
            continue;
        }
        velk_render_state state = unpack(e.attrs);
        bool first = true;
        store_.for_each_text_span(from, e.end, [&](const char* p, size_t n) {
            f(state, p, n, first);
            first = false;
        });
        if (first)
            f(state, "", 0, true);
        from = e.end;
    }
}

// The HTML page and the plain text of a render list (palette: the one in force).
bool velk_write_render_html(const velk_render_list& list, FILE* file);
bool velk_write_render_plain(const velk_render_list& list, FILE* file);
std::string velk_render_html_string(const velk_render_list& list, const char* time_text);
// The date in the HTML title: the local time of the program's clock in ctime form without its line
// end, or "ctime_s() failed" when the conversion fails.
std::string velk_render_html_time_text();
std::string velk_render_plain_string(const velk_render_list& list);
