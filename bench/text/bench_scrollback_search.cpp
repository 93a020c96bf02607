// Scrollback search: a word that is not there, looked for through 1,000,000 lines of coloured game
// text (the whole arena is scanned), beside a memchr pass over the same arena pages (the least a scan
// can cost) and glibc's case-sensitive memmem over them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "foundation/log.h"
#include "text/scrollback_search.h"
#include "text/velk_ansi_model.h"

namespace {

// Builds one scrollback of a million generated coloured lines on first use, then times three
// passes over its text store: the scrollback search looking backward from the text end for a word
// the generator never writes, and raw memchr and memmem scans of each arena page. The store is
// reached through the shared `million_lines()` result, so the costly build runs once, before the
// first timing loop. Each benchmark reports `text_end()` bytes per iteration, so their throughputs
// compare directly.
constexpr const char* absent_word = "Quorvane";

// `control` is declared before `ansi` because `ansi` is built from a reference to it, and members
// are initialised in declaration order.
struct scrollback {
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
};

// 1,000,000 lines of 40 to 120 characters of words, with an ANSI colour change every two to five
// words (so about two colour markers per line), fed through the ANSI parser in 4 KiB packets.
const scrollback& million_lines() {
    // A static local, so the build runs on the first call and later benchmarks reuse it.
    static std::unique_ptr<scrollback> built = [] {
        log_level = 0;
        auto s = std::make_unique<scrollback>();
        int widths[256];
        // Bytes whose low seven bits fall in 32..126 are 8 px wide and all others 0; with 16 px
        // rows and an 800 px client this fixes where lines wrap.
        for (int c = 0; c < 256; ++c) widths[c] = ((c & 0x7f) >= 32 && (c & 0x7f) <= 126) ? 8 : 0;
        s->control.set_font_metrics(widths, 16);
        s->control.set_client_size(800, 600);
        std::mt19937 rng(1);
        const char* colours[] = {"\x1b[0m",  "\x1b[31m", "\x1b[1m", "\x1b[32m",
                                 "\x1b[33m", "\x1b[36m", "\x1b[37m"};
        std::string packet;
        for (int line_number = 0; line_number < 1000000; ++line_number) {
            // `rng() % 81` is 0..80, so lines are 40 to 120 characters, counting spaces.
            size_t length = 40 + rng() % 81;
            size_t line = 0;
            int until_colour = 2 + int(rng() % 4);
            while (line < length) {
                // The counter starts at 2..5 and is decremented before each word, so the first
                // colour comes before the second to fifth word. For example, a start of 2 puts it
                // before the second word.
                if (--until_colour == 0) {
                    packet += colours[rng() % 7];
                    until_colour = 2 + int(rng() % 4);
                }
                // Words are 2 to 9 letters, cut short at the line length.
                size_t word = 2 + rng() % 8;
                for (size_t i = 0; i < word && line < length; ++i, ++line) packet += char('a' + rng() % 26);
                if (line < length) {
                    packet += ' ';
                    ++line;
                }
            }
            packet += '\n';
            // Lines are appended whole until the packet reaches 4096 bytes, so each packet ends on
            // a newline.
            if (packet.size() >= 4096) {
                s->ansi.xdisplay_ansi_text(packet.data(), packet.size());
                packet.clear();
            }
        }
        // Feeds the final partial packet.
        s->ansi.xdisplay_ansi_text(packet.data(), packet.size());
        return s;
    }();
    return *built;
}

size_t pages_of(const velk_text_store& store) {
    // Rounds up: a `text_end` of one byte past a page boundary counts one more page.
    return size_t((store.text_end() + velk_text_store::page_size - 1) / velk_text_store::page_size);
}

size_t page_length(const velk_text_store& store, size_t page) {
    uint64_t start = uint64_t(page) * velk_text_store::page_size;
    // The last page is shortened to end at `text_end`.
    return size_t(std::min(store.text_end() - start, velk_text_store::page_size));
}

void BM_search_absent_word_1M_lines(benchmark::State& state) {
    const velk_text_store& store = million_lines().control.store();
    scrollback_search search;
    search.set_needle(absent_word);
    for (auto _ : state) {
        // A hit means the data is wrong, so the run is marked as an error.
        bool found = search.find_older(store, store.text_end(), true).has_value();
        if (found)
            state.SkipWithError("the absent word was found");
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = double(store.logical_index());
    state.counters["MB"] = double(store.text_end()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(store.text_end()));
}

void BM_baseline_memchr_over_arena(benchmark::State& state) {
    const velk_text_store& store = million_lines().control.store();
    for (auto _ : state) {
        size_t hits = 0;
        // Summing the hits keeps each call's result live.
        for (size_t p = 0; p < pages_of(store); ++p)
            hits += memchr(store.arena_page(p), 1, page_length(store, p)) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(store.text_end()));
}

void BM_baseline_memmem_case_sensitive(benchmark::State& state) {
    const velk_text_store& store = million_lines().control.store();
    // The length excludes the terminator, so memmem matches only the letters.
    const size_t n = strlen(absent_word);
    for (auto _ : state) {
        size_t hits = 0;
        for (size_t p = 0; p < pages_of(store); ++p)
            hits += memmem(store.arena_page(p), page_length(store, p), absent_word, n) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(store.text_end()));
}

}  // namespace

BENCHMARK(BM_search_absent_word_1M_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_memchr_over_arena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_memmem_case_sensitive)->Unit(benchmark::kMillisecond);
