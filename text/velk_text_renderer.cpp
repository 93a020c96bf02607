/*
 * Paints a velk_textctrl_model into a velk_bitmap and keeps enough of each paint to redraw only
 * what changed the next time. paint() holds the model's mutex, refreshes the cached ASCII glyph
 * sizes, reads the model once into a frame, and then either redraws every slot or lets
 * plan_repaint scroll the old picture and mark only the slots that need drawing. Each marked row
 * is cut into pieces: search highlight first, then selection, then plain. Its glyphs are queued in
 * pending_ and written pixel row by pixel row. Characters beyond ASCII are first composed in
 * cell_pixels_. remember() stores the frame that the next paint compares against, and extents_
 * keeps the width drawn on each slot.
 */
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

// The result may be negative or past the last row; callers check the range before drawing.
int64_t velk_text_renderer::row_at_slot(const velk_textctrl_model& m, int j) const {
    if (newest_rows_)
        return m.last_row() - j;
    if (m.top_anchored())
        return std::max<int64_t>(m.anchor_row(), 0) + j;
    return m.anchor_row() - j;
}

// Fills only the width the last paint recorded for the slot, then zeroes it, so erasing the same
// slot twice does nothing the second time.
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
    note_glyph_sizes(font);
    const frame f = frame_of(m, bitmap, scrollbar_width);
    // Every slot starts unmarked; the steps below decide which are drawn.
    redraw_.assign(size_t(f.slots), 0);
    if (f.full) {
        // Rows write their whole band (glyph tiles carry the background); the rest is filled after.
        extents_.assign(size_t(f.slots), 0);
        std::fill(redraw_.begin(), redraw_.end(), 1);
    } else {
        plan_repaint(m, bitmap, f);
    }
    // Rows are drawn before the fills, the outline and the border, so those are painted over the
    // text.
    draw_marked_rows(m, font, bitmap, f);
    if (f.full)
        fill_outside_rows(bitmap, f);
    // The outline forces a full paint both in the frame that shows it and in the next one (through
    // last_outline_), so removing it leaves no trace.
    if (f.outline)
        draw_review_outline(bitmap, m, f);
    if (f.border_visible)
        draw_border(bitmap, m, f.g);
    // Must come last: the next paint's full/partial decision and its scroll distance are computed
    // against these values.
    remember(f);
}

// Caches the width and height of the 128 ASCII glyphs. Clearing valid_ here, before frame_of runs,
// makes this same paint a full one when the font object or its generation changed.
void velk_text_renderer::note_glyph_sizes(const velk_glyph_set& font) {
    font.trim_glyph_cache();
    if (glyph_widths_from_ != &font || glyph_generation_ != font.generation()) {
        for (int c = 0; c < 128; ++c) font.glyph_size(c, &glyph_width_[c], &glyph_height_[c]);
        glyph_widths_from_ = &font;
        glyph_generation_ = font.generation();
        valid_ = false;
    }
}

velk_text_renderer::frame velk_text_renderer::frame_of(velk_textctrl_model& m, const velk_bitmap& bitmap,
                                                       int scrollbar_width) const {
    frame f;
    geometry& g = f.g;
    g.width = bitmap.width();
    g.height = bitmap.height();
    // Clamped to 1 so visible_slots terminates and row arithmetic never divides the window into
    // zero-height rows.
    g.line_height = std::max(1, m.line_height());
    g.border = m.border_thickness();
    // The scroll bar's strip is excluded from the border and outline; a negative width counts as
    // none.
    g.usable_width = std::max(0, g.width - std::max(0, scrollbar_width));
    // The newest-rows pane is always laid out from the bottom, whatever the model's anchoring.
    g.top_anchored = m.top_anchored() && !newest_rows_;
    f.background = m.background();
    f.border_visible = m.border_visible();
    f.outline = !newest_rows_ && m.review_outline_active();
    // Any change of geometry, border visibility, background or outline, a cached-font change, or a
    // request from the model makes this paint redraw everything.
    f.full = m.take_full_redraw() || !valid_ || f.outline || last_outline_ || !(g == last_) || f.border_visible != last_border_visible_ ||
             f.background.to_rgb() != last_background_;
    f.slots = visible_slots(g);
    // A search highlight redraws like a selection: every row in view.
    f.selection = !newest_rows_ && (m.selection_active() || m.highlight_active());
    // In newest-rows mode the anchor follows the last row, so new text scrolls the pane like a
    // bottom-anchored view.
    f.anchor = newest_rows_ ? m.last_row() : m.anchor_row();
    f.last_row = m.last_row();
    return f;
}

// A repaint that is not full keeps what it can of the last picture.
void velk_text_renderer::plan_repaint(const velk_textctrl_model& m, velk_bitmap& bitmap, const frame& f) {
    // Keeps the recorded widths of slots that are still in view; slots added by the resize start
    // at 0.
    extents_.resize(size_t(f.slots), 0);
    // Both anchorings: a larger anchor moves the picture up.
    const int64_t shift_rows = f.anchor - last_anchor_;
    // Example with 10 slots: a shift of 9 or more leaves at most one row worth keeping, so
    // everything is erased by its recorded widths and redrawn instead of scrolled.
    if (f.selection || last_selection_ || shift_rows >= f.slots - 1 || -shift_rows >= f.slots - 1) {
        // Erase everything the last paint drew and draw all rows again.
        for (int j = 0; j < f.slots; ++j) erase_slot(bitmap, f.g, j, f.background);
        std::fill(redraw_.begin(), redraw_.end(), 1);
        return;
    }
    if (shift_rows != 0)
        scroll_picture(bitmap, f, int(shift_rows));
    // Runs after scrolling so the slot indexes it checks already refer to the moved picture.
    mark_rows_with_new_text(m, bitmap, f);
}

// Moves the picture by whole rows; the rows that came into view are drawn anew.
void velk_text_renderer::scroll_picture(velk_bitmap& bitmap, const frame& f, int d) {
    const int slots = f.slots;
    bitmap.scroll_rows(d * f.g.line_height);
    std::vector<int> moved(size_t(slots), 0);
    for (int j = 0; j < slots; ++j) {
        // Remaps the recorded widths to the rows' new slots. Top-anchored with d = 2, slot 0 now
        // shows what slot 2 showed; bottom-anchored, a larger anchor pushes rows to higher slots,
        // so slot j takes slot j - d.
        int from = f.g.top_anchored ? j + d : j - d;
        if (from >= 0 && from < slots)
            moved[size_t(j)] = extents_[size_t(from)];
    }
    extents_ = std::move(moved);
    const bool stale_bottom = d > 0;
    // One slot more than the shift is renewed. For example, d = 2 renews 3 slots, capped at the
    // slot count.
    const int k = std::min(slots, std::abs(d) + 1);
    // Picks the low or high slot indexes for the band. Top-anchored with d = 2 gives slots
    // slots-3..slots-1 (the bottom); bottom-anchored with d = 2 gives slots 0..2, which are also
    // the bottom. A negative d gives the top band.
    const bool low_slots = stale_bottom != f.g.top_anchored;
    const int lo_slot = low_slots ? 0 : slots - k;
    const int hi_slot = low_slots ? k - 1 : slots - 1;
    clear_stale_band(bitmap, f, lo_slot, hi_slot, stale_bottom);
    for (int j = lo_slot; j <= hi_slot; ++j) {
        // The band was cleared whole, so no width is left to erase, and the rows are drawn again.
        extents_[size_t(j)] = 0;
        redraw_[size_t(j)] = 1;
    }
}

// The band that came into view is stale: it is cleared whole.
void velk_text_renderer::clear_stale_band(velk_bitmap& bitmap, const frame& f, int lo_slot, int hi_slot,
                                          bool stale_bottom) {
    const geometry& g = f.g;
    int top_y = std::min(row_y(g, lo_slot), row_y(g, hi_slot));
    int bottom_y = std::max(row_y(g, lo_slot), row_y(g, hi_slot)) + g.line_height - 1;
    // The stale band runs to the bitmap's bottom edge, so the border and gap below it are cleared
    // along with it.
    if (stale_bottom) {
        bitmap.DrawFilledRectangle(0, top_y, g.width - 1, g.height - 1, f.background);
        return;
    }
    bitmap.DrawFilledRectangle(0, 0, g.width - 1, bottom_y, f.background);
    // Below the newest row (gap and border) the moved picture left text behind.
    if (!g.top_anchored)
        bitmap.DrawFilledRectangle(0, row_y(g, 0) + g.line_height, g.width - 1, g.height - 1, f.background);
}

// The row that was newest may have received text since, and rows after it may have come.
void velk_text_renderer::mark_rows_with_new_text(const velk_textctrl_model& m, velk_bitmap& bitmap,
                                                 const frame& f) {
    for (int j = 0; j < f.slots; ++j) {
        int64_t row = row_at_slot(m, j);
        // The row that was last at the previous paint may have grown, and any row after it is new.
        if (row == last_last_row_ || row > last_last_row_) {
            // A slot already marked was cleared by the scroll, so it is not erased a second time.
            if (!redraw_[size_t(j)])
                erase_slot(bitmap, f.g, j, f.background);
            redraw_[size_t(j)] = 1;
        }
    }
}

void velk_text_renderer::draw_marked_rows(const velk_textctrl_model& m, const velk_glyph_set& font,
                                          velk_bitmap& bitmap, const frame& f) {
    const geometry& g = f.g;
    rows_drawn_ = 0;
    for (int j = 0; j < f.slots; ++j) {
        if (!redraw_[size_t(j)])
            continue;
        int64_t row = row_at_slot(m, j);
        int y = row_y(g, j);
        int extent = 0;
        // Slots showing no row (before row 0 or past the last row) keep width 0 and draw nothing.
        if (row >= 0 && row <= f.last_row) {
            extent = draw_row(bitmap, m, font, row, g.border, y, g.line_height, f.background);
            extents_[size_t(j)] = extent;
            ++rows_drawn_;
        }
        // On a full paint nothing was erased beforehand, so the left border strip and everything
        // right of the text are filled here. Example: border 2 and a drawn width of 120 fill x 122
        // to the right edge.
        if (f.full) {
            if (g.border > 0)
                bitmap.DrawFilledRectangle(0, y, g.border - 1, y + g.line_height - 1, f.background);
            bitmap.DrawFilledRectangle(g.border + extent, y, g.width - 1, y + g.line_height - 1,
                                       f.background);
        }
    }
}

// A rectangle (two pixels, one at the left) round the rows of the reviewed line that are in view, across the text's width.
void velk_text_renderer::draw_review_outline(velk_bitmap& bitmap, const velk_textctrl_model& m, const frame& f) {
    int64_t first = 0, last = 0;
    if (!m.review_outline_rows(&first, &last))
        return;
    const geometry& g = f.g;
    // Starts inverted so that, when no slot shows the reviewed rows, top > bottom and nothing is
    // drawn.
    int top = g.height, bottom = -1;
    for (int j = 0; j < f.slots; ++j) {
        const int64_t row = row_at_slot(m, j);
        if (row < first || row > last)
            continue;
        top = std::min(top, row_y(g, j));
        bottom = std::max(bottom, row_y(g, j) + g.line_height - 1);
    }
    // Kept inside the border, so a reviewed line running past the view is cut at the window's
    // edge.
    top = std::max(top, g.border);
    bottom = std::min(bottom, g.height - g.border - 1);
    const int left = g.border;
    const int right = g.usable_width - g.border - 1;
    if (top > bottom || right - left < 3)
        return;
    // One pixel at the left, where the text begins.
    bitmap.DrawFilledRectangle(left, top, left, bottom, review_outline);
    // Right side two pixels wide; the top and bottom edges below are two pixels high, and min/max
    // keep them inside a band only one pixel tall.
    bitmap.DrawFilledRectangle(right - 1, top, right, bottom, review_outline);
    bitmap.DrawFilledRectangle(left, top, right, std::min(top + 1, bottom), review_outline);
    bitmap.DrawFilledRectangle(left, std::max(bottom - 1, top), right, bottom, review_outline);
}

// Above and below the rows' bands (the border, a part row).
void velk_text_renderer::fill_outside_rows(velk_bitmap& bitmap, const frame& f) {
    const geometry& g = f.g;
    const int slots = f.slots;
    // Slot 0 is the top band when top-anchored and the bottom band otherwise, so the covered span
    // is taken from both ends. With no slots the two fills cover the whole bitmap.
    int covered_top = slots > 0 ? std::min(row_y(g, 0), row_y(g, slots - 1)) : g.height;
    int covered_bottom = slots > 0 ? std::max(row_y(g, 0), row_y(g, slots - 1)) + g.line_height - 1 : -1;
    if (covered_top > 0)
        bitmap.DrawFilledRectangle(0, 0, g.width - 1, covered_top - 1, f.background);
    if (covered_bottom < g.height - 1)
        bitmap.DrawFilledRectangle(0, covered_bottom + 1, g.width - 1, g.height - 1, f.background);
}

void velk_text_renderer::remember(const frame& f) {
    valid_ = true;
    last_ = f.g;
    last_anchor_ = f.anchor;
    last_last_row_ = f.last_row;
    last_selection_ = f.selection;
    last_outline_ = f.outline;
    last_border_visible_ = f.border_visible;
    last_background_ = f.background.to_rgb();
}

velk_text_renderer::byte_span velk_text_renderer::selected_bytes(const velk_textctrl_model& m,
                                                                 int64_t row) const {
    byte_span span;
    // Rows strictly between the selection's start and end rows are selected whole. The end offset
    // is inclusive, and INT64_MAX stands for "to the row's end". The newest-rows pane never shows
    // a selection.
    if (m.selection_active() && !newest_rows_) {
        velk_text_point s = m.selection().start(), e = m.selection().end();
        if (row > s.row && row < e.row) {
            span.from = 0;
            span.to = INT64_MAX;
        } else if (row == s.row || row == e.row) {
            span.from = row == s.row ? s.offset : 0;
            span.to = row == e.row ? e.offset : INT64_MAX;
        }
    }
    return span;
}

velk_text_renderer::byte_span velk_text_renderer::found_bytes(const velk_textctrl_model& m,
                                                              int64_t row) const {
    byte_span span;
    velk_text_point found_start, found_end;
    // Same span rules as the selection, for the search match, which may also cover several rows.
    if (!newest_rows_ && m.highlight_points(&found_start, &found_end) && row >= found_start.row &&
        row <= found_end.row) {
        span.from = row == found_start.row ? found_start.offset : 0;
        span.to = row == found_end.row ? found_end.offset : INT64_MAX;
    }
    return span;
}

namespace {
// Splits a run at [from, to] (inclusive row offsets; from < 0: nowhere) and draws the inside
// through `inside`, the rest through `outside`.
template <class Outside, class Inside>
void split_run(const char* p, size_t n, int64_t at, int64_t from, int64_t to, Outside&& outside,
               Inside&& inside) {
    // The range does not overlap the run (or there is none), so the whole run goes outside.
    if (from < 0 || at + int64_t(n) <= from || at > to) {
        outside(p, n, at);
        return;
    }
    // Run-relative cut points. Example: run at offset 10 of 8 bytes with range [12,14] gives a = 2
    // and b = 5, so bytes 10..11 go outside, 12..14 inside and 15..17 outside. A to of INT64_MAX
    // makes b = n.
    int64_t a = std::max<int64_t>(from - at, 0);
    int64_t b = to >= at + int64_t(n) ? int64_t(n) : to - at + 1;
    b = std::max(a, b);
    // The inclusive end takes in the whole character that starts there, and its marks.
    if (b > a && b < int64_t(n))
        b = int64_t(utf8::cluster_end(std::string_view(p, n), size_t(b - 1)));
    outside(p, size_t(a), at);
    inside(p + a, size_t(b - a), at + a);
    outside(p + b, n - size_t(b), at + b);
}
}  // namespace

int velk_text_renderer::draw_row(velk_bitmap& bitmap, const velk_textctrl_model& m,
                                 const velk_glyph_set& font, int64_t row, int x0, int y, int line_height,
                                 velk_color background) {
    // The pixel rows are clipped to the bitmap; a row entirely above or below it returns 0 without
    // queuing glyphs.
    row_pen pen{bitmap, font, y, std::max(0, y), std::min(bitmap.height(), y + line_height), line_height, x0};
    const byte_span selected = selected_bytes(m, row);
    const byte_span found = found_bytes(m, row);
    if (pen.y_begin >= pen.y_end)
        return 0;
    // Glyphs are gathered first, then written pixel row by pixel row.
    pending_.clear();
    int64_t offset = 0;
    // offset counts bytes across every run of the row, so the spans' row offsets line up with each
    // run's pieces.
    m.store().for_each_run(size_t(row), [&](const char* p, size_t n, uint32_t rgb) {
        const velk_color text = velk_color::from_rgb(rgb);
        auto plain = [&](const char* q, size_t k, int64_t at) {
            split_run(
                q, k, at, selected.from, selected.to,
                [&](const char* r, size_t j, int64_t) { queue_piece(pen, r, j, text, background); },
                [&](const char* r, size_t j, int64_t) {
                    queue_piece(pen, r, j, text, selection_background);
                });
        };
        auto highlighted = [&](const char* q, size_t k, int64_t) {
            queue_piece(pen, q, k, found_text, found_background);
        };
        // The search match is split off first, so its black-on-yellow overrides the selection
        // background on the same bytes.
        split_run(p, n, offset, found.from, found.to, plain, highlighted);
        offset += int64_t(n);
    });
    blit(pen);
    // The pen's advance is the width the row covered, which erase_slot later clears.
    return std::max(0, pen.x - x0);
}

void velk_text_renderer::queue_piece(row_pen& pen, const char* p, size_t n, velk_color text,
                                     velk_color background) {
    if (n == 0)
        return;
    // Tiles of earlier pairs stay valid only while the font's tile cache keeps them.
    if (++pen.pairs > velk_glyph_set::tile_cache_pairs / 2)
        blit(pen);
    const velk_glyph_tiles& tiles = pen.font.tiles(text, background);
    const uint32_t* pixels = tiles.pixels.data();
    const uint32_t bg_pixel = background.to_pixel();
    const int width = pen.bitmap.width();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n;) {
        const int code = bytes[i];
        if (code >= 0x80) {
            i += queue_beyond_ascii(pen, bytes + i, n - i, text, background);
            continue;
        }
        ++i;
        int gw = glyph_width_[code];
        // Glyphs without width or without a tile are skipped and do not advance the pen.
        if (gw <= 0 || tiles.offset[code] < 0)
            continue;
        // Glyphs entirely off the bitmap are not queued but still advance the pen, so later glyphs
        // keep their place.
        if (pen.x < width && pen.x + gw > 0)
            pending_.push_back(
                pending_glyph{pixels + tiles.offset[code], pen.x, gw, glyph_height_[code], bg_pixel});
        pen.x += gw;
    }
}

// One character beyond ASCII; returns its length in bytes. The store gave it the same width:
// utf8::cells() cells of the font.
size_t velk_text_renderer::queue_beyond_ascii(row_pen& pen, const uint8_t* bytes, size_t n, velk_color text,
                                              velk_color background) {
    const utf8::decoded d = utf8::decode(bytes, n);
    const int width = pen.bitmap.width();
    const int cell = pen.font.cell_width();
    if (!d.valid) {
        const velk_bitmap* dot = pen.font.glyph('.');
        // An invalid sequence shows one dot cell at its first byte; stray continuation bytes take
        // no room.
        if (!utf8::is_continuation(bytes[0]) && dot) {
            if (pen.x < width && pen.x + cell > 0)
                place_cell(*dot, pen.x, cell, pen.line_height, text, background);
            pen.x += cell;
        }
        return size_t(d.length);
    }
    const int cells = utf8::cells(d.code_point);
    const velk_bitmap& glyph = pen.font.glyph_for(d.code_point);
    // Zero-cell characters are queued as marks pointing at their glyph, placed one cell back over
    // the previous character; they do not advance the pen.
    if (cells == 0) {
        // Drawn as it sits on a letter of one cell: laid over the cell before.
        const int mx = pen.x - cell;
        if (glyph.is_ok() && mx < width && mx + cell > 0)
            pending_.push_back(pending_glyph{nullptr, mx, std::min(cell, glyph.width()), glyph.height(),
                                             background.to_pixel(), -1, &glyph, text});
        return size_t(d.length);
    }
    // Wide characters take their cells times the font's cell width; 2 cells of 8 pixels give 16.
    const int area = cells * cell;
    if (pen.x < width && pen.x + area > 0)
        place_cell(glyph, pen.x, area, pen.line_height, text, background);
    pen.x += area;
    return size_t(d.length);
}

// Writes the gathered glyphs pixel row by pixel row.
void velk_text_renderer::blit(row_pen& pen) {
    const int width = pen.bitmap.width();
    for (int yy = pen.y_begin; yy < pen.y_end; ++yy) {
        uint32_t* line = pen.bitmap.row(yy);
        const int gy = yy - pen.y;
        for (const pending_glyph& g : pending_) {
            // Columns are clipped to the bitmap, so a glyph starting at x = -3 writes from its
            // fourth column onwards.
            const int cx0 = std::max(0, -g.x), cx1 = std::min(g.width, width - g.x);
            uint32_t* dst = line + g.x;
            // Marks blend over whatever earlier queued glyphs already wrote on this pixel row,
            // which works because they are queued after the character they sit on.
            if (g.mark) {
                if (gy < g.height)
                    blend_mark(*g.mark, gy, g.mark_color, dst, cx0, cx1);
                continue;
            }
            if (gy < g.height) {
                // The offset into cell_pixels_ is resolved only now, as the vector may have
                // reallocated while more cells were added.
                const uint32_t* src = (g.cell_pixels >= 0 ? cell_pixels_.data() + g.cell_pixels : g.pixels) +
                                      size_t(gy) * size_t(g.width);
                for (int cx = cx0; cx < cx1; ++cx) dst[cx] = src[cx] | 0xff000000u;
            } else {
                // Below a glyph shorter than the line, the band is filled with its background.
                for (int cx = cx0; cx < cx1; ++cx) dst[cx] = g.background;
            }
        }
    }
    pending_.clear();
    cell_pixels_.clear();
    // Clears the pair count, since none of the queued tile pointers are in use any more.
    pen.pairs = 0;
}

namespace {
uint32_t blend(int t, velk_color text, velk_color background) {
    // t is the coverage from 0 to 255, and the sum is divided by 256. Example: red 255 on 0 with t
    // = 255 gives 255*255/256 = 254.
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
    // The cell's block starts as background, so columns the glyph leaves uncovered stay
    // background.
    cell_pixels_.resize(cell_pixels_.size() + size_t(area) * size_t(std::max(height, 0)), bg);
    // Centred in its cells and cut to them, so a glyph wider than the cells leaves its neighbours be.
    const int shift = (area - coverage.width()) / 2;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = coverage.row(y);
        uint32_t* dst = cell_pixels_.data() + start + int64_t(y) * area;
        for (int cx = std::max(0, shift); cx < std::min(area, shift + coverage.width()); ++cx) {
            // Coverage is read from bits 8 to 15 of the glyph's pixel; zero leaves the background.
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
    // Draws a frame w pixels thick at the given inset as four rectangles, stopping at usable_width
    // so the scroll bar is not covered.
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
    // The inner ring sits just inside the outer one; each ring uses its frozen colour while the
    // model is frozen.
    ring(std::max(0, s.outer_width), s.inner_width, frozen ? s.inner_color_frozen : s.inner_color);
    int gap_left = std::max(0, m.top_border_gap_left());
    int gap_right = std::min(right, m.top_border_gap_right());
    // The gap in the top border is filled black over the border's thickness, clipped to the usable
    // width.
    if (g.border > 0 && gap_left <= gap_right)
        bitmap.DrawFilledRectangle(gap_left, 0, gap_right, g.border - 1, velk_color(0, 0, 0));
}
