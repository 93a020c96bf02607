#include "text/velk_text_renderer.h"

#include <algorithm>
#include <cstring>

#include "widgets/core/utf8_text.h"

int velk_text_renderer::row_y(const geometry& g, int j) const {
    return g.top_anchored ? g.border + j * g.line_height
                          : g.height - g.line_height - g.border - 1 - j * g.line_height;
}

int velk_text_renderer::visible_slots(const geometry& g) const {
    int n = 0;
    if (g.top_anchored) {
        while (row_y(g, n) < g.height - g.border) ++n;
    } else {
        while (row_y(g, n) > g.border - g.line_height) ++n;
    }
    return n;
}

int64_t velk_text_renderer::row_at_slot(const velk_textctrl_model& m, int j) const {
    if (newest_rows_)
        return m.last_row() - j;
    if (m.top_anchored())
        return std::max<int64_t>(m.anchor_row(), 0) + j;
    return m.anchor_row() - j;
}

void velk_text_renderer::erase_slot(velk_bitmap& bitmap, const geometry& g, int j, velk_color background) {
    if (j < 0 || j >= int(extents_.size()) || extents_[size_t(j)] <= 0)
        return;
    int y = row_y(g, j);
    bitmap.DrawFilledRectangle(g.border, y, g.border + extents_[size_t(j)] - 1, y + g.line_height - 1,
                               background);
    extents_[size_t(j)] = 0;
}

void velk_text_renderer::paint(velk_textctrl_model& m, const velk_glyph_set& font, velk_bitmap& bitmap,
                               int scrollbar_width) {
    std::lock_guard<std::recursive_mutex> lock(m.mutex());
    font.trim_glyph_cache();
    if (glyph_widths_from_ != &font || glyph_generation_ != font.generation()) {
        for (int c = 0; c < 128; ++c) font.glyph_size(c, &glyph_width_[c], &glyph_height_[c]);
        glyph_widths_from_ = &font;
        glyph_generation_ = font.generation();
        valid_ = false;
    }
    geometry g;
    g.width = bitmap.width();
    g.height = bitmap.height();
    g.line_height = std::max(1, m.line_height());
    g.border = m.border_thickness();
    g.usable_width = std::max(0, g.width - std::max(0, scrollbar_width));
    g.top_anchored = m.top_anchored() && !newest_rows_;
    const velk_color background = m.background();
    const bool border_visible = m.border_visible();
    bool full = m.take_full_redraw() || !valid_ || !(g == last_) || border_visible != last_border_visible_ ||
                background.to_rgb() != last_background_;
    const int slots = visible_slots(g);
    // A search highlight redraws like a selection: every row in view.
    const bool selection = !newest_rows_ && (m.selection_active() || m.highlight_active());
    const int64_t anchor = newest_rows_ ? m.last_row() : m.anchor_row();
    const int64_t last_row = m.last_row();
    redraw_.assign(size_t(slots), 0);

    if (full) {
        // Rows write their whole band (glyph tiles carry the background); the rest is filled after.
        extents_.assign(size_t(slots), 0);
        std::fill(redraw_.begin(), redraw_.end(), 1);
    } else {
        extents_.resize(size_t(slots), 0);
        // Both anchorings: a larger anchor moves the picture up.
        int64_t shift_rows = anchor - last_anchor_;
        if (selection || last_selection_ || shift_rows >= slots - 1 || -shift_rows >= slots - 1) {
            // Erase everything the last paint drew and draw all rows again.
            for (int j = 0; j < slots; ++j) erase_slot(bitmap, g, j, background);
            std::fill(redraw_.begin(), redraw_.end(), 1);
        } else {
            int d = int(shift_rows);
            if (d != 0) {
                bitmap.scroll_rows(d * g.line_height);
                std::vector<int> moved(size_t(slots), 0);
                for (int j = 0; j < slots; ++j) {
                    int from = g.top_anchored ? j + d : j - d;
                    if (from >= 0 && from < slots)
                        moved[size_t(j)] = extents_[size_t(from)];
                }
                extents_ = std::move(moved);
                // The band that came into view is stale: clear it whole and draw its rows.
                const bool stale_bottom = d > 0;
                const int k = std::min(slots, std::abs(d) + 1);
                const bool low_slots = stale_bottom != g.top_anchored;
                const int lo_slot = low_slots ? 0 : slots - k;
                const int hi_slot = low_slots ? k - 1 : slots - 1;
                int top_y = std::min(row_y(g, lo_slot), row_y(g, hi_slot));
                int bottom_y = std::max(row_y(g, lo_slot), row_y(g, hi_slot)) + g.line_height - 1;
                if (stale_bottom) {
                    bitmap.DrawFilledRectangle(0, top_y, g.width - 1, g.height - 1, background);
                } else {
                    bitmap.DrawFilledRectangle(0, 0, g.width - 1, bottom_y, background);
                    // Below the newest row (gap and border) the moved picture left text behind.
                    if (!g.top_anchored)
                        bitmap.DrawFilledRectangle(0, row_y(g, 0) + g.line_height, g.width - 1, g.height - 1,
                                                   background);
                }
                for (int j = lo_slot; j <= hi_slot; ++j) {
                    extents_[size_t(j)] = 0;
                    redraw_[size_t(j)] = 1;
                }
            }
            // The row that was newest may have received text since.
            for (int j = 0; j < slots; ++j) {
                int64_t row = row_at_slot(m, j);
                if (row == last_last_row_ || row > last_last_row_) {
                    if (!redraw_[size_t(j)])
                        erase_slot(bitmap, g, j, background);
                    redraw_[size_t(j)] = 1;
                }
            }
        }
    }

    rows_drawn_ = 0;
    for (int j = 0; j < slots; ++j) {
        if (!redraw_[size_t(j)])
            continue;
        int64_t row = row_at_slot(m, j);
        int y = row_y(g, j);
        int extent = 0;
        if (row >= 0 && row <= last_row) {
            extent = draw_row(bitmap, m, font, row, g.border, y, g.line_height, background);
            extents_[size_t(j)] = extent;
            ++rows_drawn_;
        }
        if (full) {
            if (g.border > 0)
                bitmap.DrawFilledRectangle(0, y, g.border - 1, y + g.line_height - 1, background);
            bitmap.DrawFilledRectangle(g.border + extent, y, g.width - 1, y + g.line_height - 1, background);
        }
    }
    if (full) {
        int covered_top = slots > 0 ? std::min(row_y(g, 0), row_y(g, slots - 1)) : g.height;
        int covered_bottom = slots > 0 ? std::max(row_y(g, 0), row_y(g, slots - 1)) + g.line_height - 1 : -1;
        if (covered_top > 0)
            bitmap.DrawFilledRectangle(0, 0, g.width - 1, covered_top - 1, background);
        if (covered_bottom < g.height - 1)
            bitmap.DrawFilledRectangle(0, covered_bottom + 1, g.width - 1, g.height - 1, background);
    }
    if (border_visible)
        draw_border(bitmap, m, g);

    valid_ = true;
    last_ = g;
    last_anchor_ = anchor;
    last_last_row_ = last_row;
    last_selection_ = selection;
    last_border_visible_ = border_visible;
    last_background_ = background.to_rgb();
}

int velk_text_renderer::draw_row(velk_bitmap& bitmap, const velk_textctrl_model& m,
                                 const velk_glyph_set& font, int64_t row, int x0, int y, int line_height,
                                 velk_color background) {
    const int width = bitmap.width();
    const int y_begin = std::max(0, y);
    const int y_end = std::min(bitmap.height(), y + line_height);
    int64_t sel_from = -1, sel_to = -1;  // selected byte offsets of this row, inclusive
    if (m.selection_active() && !newest_rows_) {
        velk_text_point s = m.selection_start(), e = m.selection_end();
        if (row > s.row && row < e.row) {
            sel_from = 0;
            sel_to = INT64_MAX;
        } else if (row == s.row || row == e.row) {
            sel_from = row == s.row ? s.offset : 0;
            sel_to = row == e.row ? e.offset : INT64_MAX;
        }
    }
    int64_t found_from = -1, found_to = -1;  // the search highlight's byte offsets, inclusive
    velk_text_point found_start, found_end;
    if (!newest_rows_ && m.highlight_points(&found_start, &found_end) && row >= found_start.row &&
        row <= found_end.row) {
        found_from = row == found_start.row ? found_start.offset : 0;
        found_to = row == found_end.row ? found_end.offset : INT64_MAX;
    }
    int x = x0;
    int64_t offset = 0;
    if (y_begin >= y_end)
        return 0;
    // Glyphs are gathered first, then written pixel row by pixel row.
    pending_.clear();
    int pairs = 0;
    auto blit = [&]() {
        for (int yy = y_begin; yy < y_end; ++yy) {
            uint32_t* line = bitmap.row(yy);
            const int gy = yy - y;
            for (const pending_glyph& g : pending_) {
                const int cx0 = std::max(0, -g.x), cx1 = std::min(g.width, width - g.x);
                uint32_t* dst = line + g.x;
                if (g.mark) {
                    if (gy < g.height)
                        blend_mark(*g.mark, gy, g.mark_color, dst, cx0, cx1);
                    continue;
                }
                if (gy < g.height) {
                    const uint32_t* src = (g.cell_pixels >= 0 ? cell_pixels_.data() + g.cell_pixels : g.pixels) +
                                          size_t(gy) * size_t(g.width);
                    for (int cx = cx0; cx < cx1; ++cx) dst[cx] = src[cx] | 0xff000000u;
                } else {
                    for (int cx = cx0; cx < cx1; ++cx) dst[cx] = g.background;
                }
            }
        }
        pending_.clear();
        cell_pixels_.clear();
        pairs = 0;
    };
    auto draw_piece = [&](const char* p, size_t n, velk_color text, velk_color bg) {
        if (n == 0)
            return;
        // Tiles of earlier pairs stay valid only while the font's tile cache keeps them.
        if (++pairs > velk_glyph_set::tile_cache_pairs / 2)
            blit();
        const velk_glyph_tiles& tiles = font.tiles(text, bg);
        const uint32_t* pixels = tiles.pixels.data();
        const uint32_t bg_pixel = bg.to_pixel();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n;) {
            const int code = bytes[i];
            if (code >= 0x80) {
                // The store gave this character the same width: utf8::cells() cells.
                const utf8::decoded d = utf8::decode(bytes + i, n - i);
                i += size_t(d.length);
                const int cell = font.cell_width();
                if (!d.valid) {
                    const velk_bitmap* dot = font.glyph('.');
                    if (!utf8::is_continuation(uint8_t(code)) && dot) {
                        if (x < width && x + cell > 0)
                            place_cell(*dot, x, cell, line_height, text, bg);
                        x += cell;
                    }
                    continue;
                }
                const int cells = utf8::cells(d.code_point);
                const velk_bitmap& glyph = font.glyph_for(d.code_point);
                if (cells == 0) {
                    // Drawn as it sits on a letter of one cell: laid over the cell before.
                    const int mx = x - cell;
                    if (glyph.is_ok() && mx < width && mx + cell > 0)
                        pending_.push_back(pending_glyph{nullptr, mx, std::min(cell, glyph.width()),
                                                         glyph.height(), bg_pixel, -1, &glyph, text});
                    continue;
                }
                const int area = cells * cell;
                if (x < width && x + area > 0)
                    place_cell(glyph, x, area, line_height, text, bg);
                x += area;
                continue;
            }
            ++i;
            int gw = glyph_width_[code];
            if (gw <= 0 || tiles.offset[code] < 0)
                continue;
            if (x < width && x + gw > 0)
                pending_.push_back(
                    pending_glyph{pixels + tiles.offset[code], x, gw, glyph_height_[code], bg_pixel});
            x += gw;
        }
    };
    // Splits a run at [from, to] (inclusive row offsets; from < 0: nowhere) and draws the inside
    // through `inside`, the rest through `outside`.
    auto split = [&](const char* p, size_t n, int64_t at, int64_t from, int64_t to, auto&& outside,
                     auto&& inside) {
        if (from < 0 || at + int64_t(n) <= from || at > to) {
            outside(p, n, at);
            return;
        }
        int64_t a = std::max<int64_t>(from - at, 0);
        int64_t b = to >= at + int64_t(n) ? int64_t(n) : to - at + 1;
        b = std::max(a, b);
        // The inclusive end takes in the whole character that starts there, and its marks.
        if (b > a && b < int64_t(n))
            b = int64_t(utf8::cluster_end(std::string_view(p, n), size_t(b - 1)));
        outside(p, size_t(a), at);
        inside(p + a, size_t(b - a), at + a);
        outside(p + b, n - size_t(b), at + b);
    };
    m.store().for_each_run(size_t(row), [&](const char* p, size_t n, uint32_t rgb) {
        velk_color text = velk_color::from_rgb(rgb);
        auto plain = [&](const char* q, size_t k, int64_t at) {
            split(
                q, k, at, sel_from, sel_to, [&](const char* r, size_t j, int64_t) { draw_piece(r, j, text, background); },
                [&](const char* r, size_t j, int64_t) { draw_piece(r, j, text, selection_background); });
        };
        auto found = [&](const char* q, size_t k, int64_t) { draw_piece(q, k, found_text, found_background); };
        split(p, n, offset, found_from, found_to, plain, found);
        offset += int64_t(n);
    });
    blit();
    return std::max(0, x - x0);
}

namespace {
uint32_t blend(int t, velk_color text, velk_color background) {
    const uint32_t r = uint32_t((t * text.red + (255 - t) * background.red) / 256) & 0xff;
    const uint32_t g = uint32_t((t * text.green + (255 - t) * background.green) / 256) & 0xff;
    const uint32_t b = uint32_t((t * text.blue + (255 - t) * background.blue) / 256) & 0xff;
    return (r << 16) | (g << 8) | b;
}
}  // namespace

void velk_text_renderer::place_cell(const velk_bitmap& coverage, int x, int area, int line_height,
                                    velk_color text, velk_color background) {
    const int height = std::min(coverage.height(), line_height);
    const int64_t start = int64_t(cell_pixels_.size());
    const uint32_t bg = background.to_rgb();
    cell_pixels_.resize(cell_pixels_.size() + size_t(area) * size_t(std::max(height, 0)), bg);
    // Centred in its cells and cut to them, so a glyph wider than the cells leaves its neighbours be.
    const int shift = (area - coverage.width()) / 2;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = coverage.row(y);
        uint32_t* dst = cell_pixels_.data() + start + int64_t(y) * area;
        for (int cx = std::max(0, shift); cx < std::min(area, shift + coverage.width()); ++cx) {
            const int t = int((src[cx - shift] >> 8) & 0xff);
            if (t > 0)
                dst[cx] = blend(t, text, background);
        }
    }
    pending_.push_back(pending_glyph{nullptr, x, area, height, background.to_pixel(), start});
}

void velk_text_renderer::blend_mark(const velk_bitmap& coverage, int gy, velk_color text, uint32_t* dst, int cx0,
                                    int cx1) {
    const uint32_t* src = coverage.row(gy);
    for (int cx = cx0; cx < cx1; ++cx) {
        const int t = int((src[cx] >> 8) & 0xff);
        if (t > 0)
            dst[cx] = blend(t, text, velk_color::from_rgb(dst[cx] & 0xffffff)) | 0xff000000u;
    }
}

void velk_text_renderer::draw_border(velk_bitmap& bitmap, const velk_textctrl_model& m, const geometry& g) {
    const velk_border_style& s = m.border_style();
    bool frozen = m.frozen();
    int right = g.usable_width - 1;
    int bottom = g.height - 1;
    auto ring = [&](int inset, int w, velk_color c) {
        if (w <= 0)
            return;
        int l = inset, t = inset, r = right - inset, b = bottom - inset;
        bitmap.DrawFilledRectangle(l, t, r, t + w - 1, c);
        bitmap.DrawFilledRectangle(l, b - w + 1, r, b, c);
        bitmap.DrawFilledRectangle(l, t, l + w - 1, b, c);
        bitmap.DrawFilledRectangle(r - w + 1, t, r, b, c);
    };
    ring(0, s.outer_width, frozen ? s.outer_color_frozen : s.outer_color);
    ring(std::max(0, s.outer_width), s.inner_width, frozen ? s.inner_color_frozen : s.inner_color);
    int gap_left = std::max(0, m.top_border_gap_left());
    int gap_right = std::min(right, m.top_border_gap_right());
    if (g.border > 0 && gap_left <= gap_right)
        bitmap.DrawFilledRectangle(gap_left, 0, gap_right, g.border - 1, velk_color(0, 0, 0));
}
