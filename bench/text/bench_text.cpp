// Speed and memory of the scrollback: ingest through the ANSI display with wrapping (plain game text,
// the same with a line hook, and with a word beyond ASCII now and then), relayout of a
// long scrollback (lazy, beside the eager one), full repaint and one-row scroll of a large window,
// memory per scrollback line.
// Each figure sits beside a baseline that does the least possible work on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log.h"
#include "foundation/tick_timer.h"
#include "text/velk_ansi_model.h"
#include "text/velk_text_renderer.h"
#include "widgets/core/velk_glyph_set.h"

namespace {

constexpr int glyph_w = 8;
constexpr int glyph_h = 16;

void fixed_widths(int* widths) {
    for (int c = 0; c < 256; ++c) {
        int code = c & 0x7f;
        widths[c] = (code >= 32 && code <= 126) ? glyph_w : 0;
    }
}

// Lines of 40 to 120 characters of words, with an ANSI colour change every few words.
const std::string& game_text() {
    static const std::string text = [] {
        std::mt19937 rng(1);
        const char* colours[] = {"\x1b[0m", "\x1b[31m", "\x1b[1m", "\x1b[32m", "\x1b[33m", "\x1b[36m", "\x1b[37m"};
        std::string out;
        out.reserve((100u << 20) + 4096);
        while (out.size() < (100u << 20)) {
            size_t length = 40 + rng() % 81;
            size_t line = 0;
            int until_colour = 2 + int(rng() % 4);
            while (line < length) {
                if (--until_colour == 0) {
                    out += colours[rng() % 7];
                    until_colour = 2 + int(rng() % 4);
                }
                size_t word = 2 + rng() % 8;
                for (size_t i = 0; i < word && line < length; ++i, ++line) out += char('a' + rng() % 26);
                if (line < length) {
                    out += ' ';
                    ++line;
                }
            }
            out += '\n';
        }
        return out;
    }();
    return text;
}

struct display {
    velk_textctrl_model control;
    velk_ansi_model ansi{control};
    display(int width, int height) {
        int widths[256];
        fixed_widths(widths);
        control.set_font_metrics(widths, glyph_h);
        control.set_client_size(width, height);
    }
};

void feed(display& d, const std::string& text) {
    const size_t packet = 4096;
    for (size_t pos = 0; pos < text.size(); pos += packet)
        d.ansi.xdisplay_ansi_text(text.data() + pos, std::min(packet, text.size() - pos));
}

// Feeds the text through a fresh 800 px display per iteration (made and dropped outside the timing);
// with_hook sets a line hook that does nothing, as the window's display always has one.
void ingest_800px(benchmark::State& state, const std::string& text, bool with_hook) {
    log_level = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<display>(800, 600);
        if (with_hook)
            d->ansi.line_received = [](const char*) {};
        state.ResumeTiming();
        feed(*d, text);
        benchmark::DoNotOptimize(d->control.last_row());
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ingest_ansi_into_store_800px(benchmark::State& state) {
    ingest_800px(state, game_text(), false);  // the text is made before timing starts
}

void BM_ingest_ansi_with_line_hook_800px(benchmark::State& state) {
    ingest_800px(state, game_text(), true);
}

// The same game text with a word beyond ASCII now and then (about one word in forty: accented
// words, a dash, quotation marks, CJK): what players of other languages add to an English game.
const std::string& mostly_ascii_text() {
    static const std::string text = [] {
        const char* words[] = {"caf\xC3\xA9", "\xC3\xBC" "ber", "\xE2\x80\x94", "\xE2\x80\x9Cquotes\xE2\x80\x9D",
                               "\xE4\xBD\xA0\xE5\xA5\xBD", "na\xC3\xAFve"};
        std::mt19937 rng(2);
        std::string out;
        const std::string& plain = game_text();
        out.reserve(plain.size() + plain.size() / 20);
        size_t pos = 0;
        while (pos < plain.size()) {
            size_t blank = plain.find(' ', pos);
            if (blank == std::string::npos)
                blank = plain.size();
            if (rng() % 40 == 0) {
                out += words[rng() % 6];
                size_t word_end = pos;
                while (word_end < blank && plain[word_end] >= 'a' && plain[word_end] <= 'z') ++word_end;
                out.append(plain, word_end, blank - word_end);
            } else {
                out.append(plain, pos, blank - pos);
            }
            if (blank < plain.size())
                out += ' ';
            pos = blank + 1;
        }
        return out;
    }();
    return text;
}

void BM_ingest_mostly_ascii_into_store_800px(benchmark::State& state) {
    ingest_800px(state, mostly_ascii_text(), false);
}

// The parser alone, handing its text runs and codes to an executor that only counts them: the
// parser's share of the ingest.
struct counting_executor : velk_ansi_executor {
    size_t bytes = 0, codes = 0, lines = 0;
    void display_text(const char*, size_t length) override { bytes += length; }
    void reapply_colors() override { ++lines; }
    void process_ansi_m_code(int) override { ++codes; }
    void reset_terminal() override {}
    void tilde_code(char) override {}
};

void BM_parse_ansi_only(benchmark::State& state) {
    const std::string& text = game_text();
    for (auto _ : state) {
        counting_executor counts;
        velk_ansi_parser parser(counts);
        for (size_t pos = 0; pos < text.size(); pos += 4096)
            parser.parse_ansi(text.data() + pos, std::min<size_t>(4096, text.size() - pos));
        benchmark::DoNotOptimize(counts.bytes + counts.codes + counts.lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_baseline_memchr_newlines(benchmark::State& state) {
    const std::string& text = game_text();
    for (auto _ : state) {
        size_t lines = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while ((p = static_cast<const char*>(memchr(p, '\n', size_t(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The least an ANSI-to-colour-runs pass can do: copy text bytes, record (offset, code) per escape.
void BM_baseline_plain_ansi_to_runs(benchmark::State& state) {
    const std::string& text = game_text();
    std::vector<char> out(text.size());
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    runs.reserve(text.size() / 8);
    for (auto _ : state) {
        runs.clear();
        size_t o = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            char c = *p++;
            if (c != 27) {
                out[o++] = c;
                continue;
            }
            uint32_t value = 0;
            if (p < end && *p == '[') ++p;
            while (p < end && *p >= '0' && *p <= '9') value = value * 16 + uint32_t(*p++ - '0');
            if (p < end) ++p;
            runs.emplace_back(uint32_t(o), value);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(runs.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// 1,000,000 scrollback lines of 80 characters in a few colours.
std::unique_ptr<display> million_lines(int width, int height) {
    auto d = std::make_unique<display>(width, height);
    std::string chunk;
    const char* colours[] = {"\x1b[31m", "\x1b[0m", "\x1b[32m", "\x1b[1m"};
    for (int i = 0; i < 1000; ++i) {
        std::string line;
        int c = 0;
        while (line.size() < 80) {
            if (line.size() % 20 == 0) chunk += colours[(i + c++) % 4];
            char word[16];
            snprintf(word, sizeof word, "word%04d ", (i * 7 + int(line.size())) % 10000);
            size_t n = std::min(strlen(word), 80 - line.size());
            line.append(word, n);
            chunk.append(word, n);
        }
        chunk += '\n';
    }
    for (int i = 0; i < 1000; ++i) d->ansi.xdisplay_ansi_text(chunk.data(), chunk.size());
    return d;
}

// Wraps what a lazy relayout left, as the main loop's ticks do; returns the ticks and the slowest.
int wrap_on_ticks(display& d, double* slowest_ms) {
    int ticks = 0;
    while (d.control.unwrapped_rows() > 0) {
        const auto start = std::chrono::steady_clock::now();
        tick_timers_advance(20);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        *slowest_ms = std::max(*slowest_ms, took.count());
        ++ticks;
    }
    return ticks;
}

// What the player waits for: the width changes and the view shows the newest rows at the new width
// (the rest is wrapped on the following ticks, outside the timing).
void BM_relayout_1M_lines_after_width_change(benchmark::State& state) {
    log_level = 0;
    auto d = million_lines(800, 600);
    int width = 800;
    double slowest = 0;
    for (auto _ : state) {
        width = width == 800 ? 640 : 800;
        d->control.set_client_size(width, 600);
        state.PauseTiming();
        wrap_on_ticks(*d, &slowest);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(d->control.last_row());
}

// Baseline: the whole scrollback wrapped at once.
void BM_baseline_relayout_1M_lines_eagerly(benchmark::State& state) {
    log_level = 0;
    auto d = million_lines(800, 600);
    d->control.set_eager_relayout_rows(SIZE_MAX);
    int width = 800;
    for (auto _ : state) {
        width = width == 800 ? 640 : 800;
        d->control.set_client_size(width, 600);
    }
    state.counters["rows"] = double(d->control.last_row());
}

// The lazy relayout and the ticks that wrap the rest, with the slowest tick.
void BM_relayout_1M_lines_then_every_tick_until_wrapped(benchmark::State& state) {
    log_level = 0;
    auto d = million_lines(800, 600);
    int width = 800, ticks = 0;
    double slowest = 0;
    for (auto _ : state) {
        width = width == 800 ? 640 : 800;
        d->control.set_client_size(width, 600);
        ticks = wrap_on_ticks(*d, &slowest);
    }
    state.counters["ticks"] = ticks;
    state.counters["slowest_tick_ms"] = slowest;
}

void BM_memory_per_80_char_line_1M_lines(benchmark::State& state) {
    log_level = 0;
    double per_line = 0, ratio = 0;
    for (auto _ : state) {
        auto d = million_lines(800, 600);
        size_t held = d->control.store().bytes_held() + d->ansi.render_list().bytes_held();
        per_line = double(held) / 1e6;
        ratio = per_line / 81.0;   // 80 characters and the line end
    }
    state.counters["bytes_per_line"] = per_line;
    state.counters["text_bytes_per_line"] = 81;
    state.counters["ratio"] = ratio;
}

void block_font(velk_glyph_set& font) {
    for (int code = 32; code <= 126; ++code) {
        velk_bitmap glyph(glyph_w, glyph_h);
        glyph.Clear(velk_color(0, 0, 0));
        if (code != ' ') {
            for (int y = 2; y < glyph_h - 3; ++y)
                for (int x = 1; x < glyph_w - 1; ++x)
                    if ((x * 3 + y * 5 + code) % 4 != 0) glyph.set_pixel(x, y, velk_color(200, 200, 200));
        }
        font.set_glyph(code, glyph);
    }
}

struct window_fixture {
    velk_glyph_set font;
    std::unique_ptr<display> d;
    velk_text_renderer renderer;
    velk_bitmap bitmap{1920, 1080};
    window_fixture() {
        log_level = 0;
        block_font(font);
        d = std::make_unique<display>(1920, 1080);
        std::mt19937 rng(3);
        const char* colours[] = {"\x1b[31m", "\x1b[0m", "\x1b[32m", "\x1b[1m", "\x1b[36m", "\x1b[33m"};
        std::string text;
        for (int line = 0; line < 400; ++line) {
            while (true) {
                text += colours[rng() % 6];
                for (int w = 0; w < 4; ++w) text += "coloured ";
                if (rng() % 8 == 0) break;
            }
            text += '\n';
        }
        d->ansi.xdisplay_ansi_text(text.data(), text.size());
        renderer.paint(d->control, font, bitmap, 0);
    }
};

void BM_full_repaint_1920x1080(benchmark::State& state) {
    window_fixture f;
    for (auto _ : state) {
        f.d->control.request_full_redraw();
        f.renderer.paint(f.d->control, f.font, f.bitmap, 0);
        benchmark::ClobberMemory();
    }
    state.counters["rows_drawn"] = f.renderer.rows_drawn();
}

void BM_scroll_one_row_1920x1080(benchmark::State& state) {
    window_fixture f;
    int direction = -1;
    for (auto _ : state) {
        f.d->control.scroll_by_lines(direction);
        direction = -direction;
        f.renderer.paint(f.d->control, f.font, f.bitmap, 0);
        benchmark::ClobberMemory();
    }
    state.counters["rows_drawn"] = f.renderer.rows_drawn();
}

void BM_baseline_clear_1920x1080(benchmark::State& state) {
    velk_bitmap bitmap(1920, 1080);
    for (auto _ : state) {
        bitmap.Clear(velk_color(0, 0, 0));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ingest_ansi_into_store_800px)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ingest_ansi_with_line_hook_800px)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ingest_mostly_ascii_into_store_800px)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_parse_ansi_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_memchr_newlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_plain_ansi_to_runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relayout_1M_lines_after_width_change)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_baseline_relayout_1M_lines_eagerly)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_relayout_1M_lines_then_every_tick_until_wrapped)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_memory_per_80_char_line_1M_lines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_full_repaint_1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scroll_one_row_1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_baseline_clear_1920x1080)->Unit(benchmark::kMicrosecond);
