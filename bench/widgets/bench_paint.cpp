// Text painting into the pixel buffer: glyphs from coloured tiles, a full-screen repaint and a
// scroll by one text row.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_glyph_set.h"

namespace {

constexpr int glyph_width = 7;  // the 9-point teletype font under GTK measures about 7 x 14
constexpr int glyph_height = 14;

// Builds synthetic 7 × 14 glyphs for every code in the set's range; each pixel has a top byte of
// 0xff and t shifted into the second byte, and t is 0 wherever the first expression is a multiple
// of 3.
velk_glyph_set make_font() {
    velk_glyph_set set;
    for (int code = velk_glyph_set::first_glyph; code <= velk_glyph_set::last_glyph; ++code) {
        velk_bitmap g(glyph_width, glyph_height);
        for (int y = 0; y < glyph_height; ++y) {
            for (int x = 0; x < glyph_width; ++x) {
                const uint32_t t =
                    uint32_t((code * 13 + x * 37 + y * 11) % 3 == 0 ? 0 : (code * x + y * 29) % 256);
                g.row(y)[x] = 0xff000000u | (t << 8);
            }
        }
        set.set_glyph(code, g);
    }
    return set;
}

// Eight colours; every caller picks from them modulo 8.
const velk_color palette[] = {{0xa0, 0xa0, 0xa0}, {0xff, 0x55, 0x55}, {0x55, 0xff, 0x55}, {0xff, 0xff, 0x55},
                              {0x50, 0x50, 0xff}, {0xff, 0x40, 0xff}, {0x40, 0xff, 0xff}, {0xff, 0xff, 0xff}};

// Characters stay in the printable range 32 to 126, e.g. seed 1 begins with '-' (45) and then '4'
// (52).
std::string sample_line(int length, int seed) {
    std::string s;
    for (int i = 0; i < length; ++i) {
        s += char(32 + (i * 7 + seed * 13) % 95);
    }
    return s;
}

// One row of text in runs of 12 characters, each run in another colour; clears the rest of the row.
void paint_row(velk_bitmap& b, const velk_glyph_set& font, const std::string& text, int y, int seed) {
    int x = 0;
    // Splits the text into runs of 12 characters, the last possibly shorter, with the colour
    // rotated by run index plus seed; draw_text returns the x where the next run starts.
    for (size_t at = 0, run = 0; at < text.size(); at += 12, ++run) {
        const std::string_view piece = std::string_view(text).substr(at, 12);
        x = b.draw_text(font, piece, x, y, palette[(run + size_t(seed)) % 8], velk_color(0, 0, 0));
    }
    // The clear runs only when the text stopped short of the right edge.
    if (x < b.width()) {
        b.DrawFilledRectangle(x, y, b.width() - 1, y + glyph_height - 1, velk_color(0, 0, 0));
    }
}

void BM_glyph_tiles_4400(benchmark::State& state) {
    const velk_glyph_set font = make_font();
    velk_bitmap b(1920, 1080);
    const std::string line = sample_line(80, 1);
    for (auto _ : state) {
        for (int row = 0; row < 55; ++row) {  // 55 rows x 80 glyphs = 4,400 glyphs
            int x = 0;
            // Eight runs of 10 characters each cover the 80-character line, one colour per run.
            for (int run = 0; run < 8; ++run) {
                x = b.draw_text(font, std::string_view(line).substr(size_t(run) * 10, 10), x,
                                row * glyph_height, palette[(run + row) % 8], velk_color(0, 0, 0));
            }
        }
        benchmark::DoNotOptimize(b.row(0));
    }
    state.SetItemsProcessed(state.iterations() * 4400);
}
BENCHMARK(BM_glyph_tiles_4400)->Unit(benchmark::kMicrosecond);

void BM_glyph_blend_4400_per_pixel(benchmark::State& state) {
    const velk_glyph_set font = make_font();
    velk_bitmap b(1920, 1080);
    const std::string line = sample_line(80, 1);
    for (auto _ : state) {
        for (int row = 0; row < 55; ++row) {
            int x = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                // Draws glyph by glyph with DrawTextGlyph, advancing by each glyph's width and
                // changing colour every 10 characters like the tiled version, to compare against
                // draw_text's runs.
                const velk_bitmap* g = font.glyph(line[i] & 0x7f);
                b.DrawTextGlyph(*g, x, row * glyph_height, palette[(i / 10 + size_t(row)) % 8],
                                velk_color(0, 0, 0));
                x += g->width();
            }
        }
        benchmark::DoNotOptimize(b.row(0));
    }
    state.SetItemsProcessed(state.iterations() * 4400);
}
BENCHMARK(BM_glyph_blend_4400_per_pixel)->Unit(benchmark::kMicrosecond);

void BM_full_repaint_1920x1080(benchmark::State& state) {
    const velk_glyph_set font = make_font();
    velk_bitmap b(1920, 1080);
    // 1080 / 14 = 77 rows and 1920 / 7 = 274 columns; 77 × 14 = 1078, so the last 2 pixel rows are
    // cleared separately after the loop.
    const int rows = 1080 / glyph_height;
    const int columns = 1920 / glyph_width;
    std::vector<std::string> lines;
    for (int r = 0; r < rows; ++r) {
        // Line lengths cycle 274, 265, 256, 247, 238, and paint_row clears what each shorter line
        // leaves.
        lines.push_back(sample_line(columns - (r % 5) * 9, r));  // ragged right edges, like real text
    }
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r) {
            paint_row(b, font, lines[size_t(r)], r * glyph_height, r);
        }
        b.DrawFilledRectangle(0, rows * glyph_height, 1919, 1079, velk_color(0, 0, 0));
        benchmark::DoNotOptimize(b.row(0));
    }
    // The counter is the nominal 77 × 274 = 21098 glyph cells; the ragged lines draw fewer glyphs
    // than that.
    state.counters["glyphs"] = double(rows * columns);
}
BENCHMARK(BM_full_repaint_1920x1080)->Unit(benchmark::kMicrosecond);

void BM_scroll_one_row_ring(benchmark::State& state) {
    const velk_glyph_set font = make_font();
    velk_bitmap b(1920, 1080);
    const std::string line = sample_line(1920 / glyph_width, 3);
    int seed = 0;
    for (auto _ : state) {
        // Scrolls the ring by one text row, then paints the new bottom row at y = 1066.
        b.scroll_rows(glyph_height);
        paint_row(b, font, line, 1080 - glyph_height, ++seed);
        benchmark::DoNotOptimize(b.row(0));
    }
}
BENCHMARK(BM_scroll_one_row_ring)->Unit(benchmark::kMicrosecond);

// What the ring avoids: moving every pixel of the buffer up by one text row.
void BM_scroll_one_row_memmove(benchmark::State& state) {
    const velk_glyph_set font = make_font();
    velk_bitmap b(1920, 1080);
    const std::string line = sample_line(1920 / glyph_width, 3);
    int seed = 0;
    for (auto _ : state) {
        // Treats the buffer as contiguous 4-byte pixels and moves 1920 × 1066 × 4 = 8,186,880
        // bytes each iteration.
        std::memmove(b.row(0), b.row(glyph_height), size_t(1920) * size_t(1080 - glyph_height) * 4);
        paint_row(b, font, line, 1080 - glyph_height, ++seed);
        benchmark::DoNotOptimize(b.row(0));
    }
}
BENCHMARK(BM_scroll_one_row_memmove)->Unit(benchmark::kMicrosecond);

void BM_clear_1920x1080(benchmark::State& state) {
    velk_bitmap b(1920, 1080);
    for (auto _ : state) {
        // Clearing the whole buffer gives a floor for what a full repaint costs before any glyph
        // is drawn.
        b.Clear(velk_color(0, 0, 0));
        benchmark::DoNotOptimize(b.row(0));
    }
}
BENCHMARK(BM_clear_1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
