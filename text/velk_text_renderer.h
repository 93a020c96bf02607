// Paints a velk_textctrl_model into a velk_bitmap with a font's glyph tiles: rows, selection
// background and border, as the scrollback shows them.
//
// Repaints redraw only what changed: after a full redraw (background change, flash tick, resize)
// everything is drawn; otherwise the picture is moved by whole rows in the bitmap's ring when the
// view scrolled, and only the rows that came into view and the row that received text are erased
// (by the width the last paint drew on them) and drawn again. With a selection in view every row is
// erased and drawn, as the selection may have moved anywhere.
#pragma once

#include <vector>

#include "text/velk_textctrl_model.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_glyph_set.h"

class velk_text_renderer {
  public:
    static constexpr velk_color selection_background{64, 64, 64};
    // Text found by the scrollback search: black on yellow, whatever its colour.
    static constexpr velk_color found_background{255, 255, 0};
    static constexpr velk_color found_text{0, 0, 0};
    // The rectangle round the line the review cursor reads.
    static constexpr velk_color review_outline{255, 160, 0};

    // Paints the model (taking its mutex). `scrollbar_width` is 0 when no scroll bar is shown; the
    // border stays left of it. The bitmap must have the model's client size.
    void paint(velk_textctrl_model& model, const velk_glyph_set& font, velk_bitmap& bitmap,
               int scrollbar_width);

    // The next paint draws everything.
    void invalidate() { valid_ = false; }

    // Paint the newest rows whatever the model's view (the lower pane of a split view), without the
    // selection's and the search's highlights.
    void set_newest_rows(bool on) {
        newest_rows_ = on;
        valid_ = false;
    }

    // Rows drawn by the last paint (for tests and benchmarks).
    int rows_drawn() const { return rows_drawn_; }

  private:
    struct geometry {
        int width = 0, height = 0, line_height = 0, border = 0, usable_width = 0;
        bool top_anchored = false;
        bool operator==(const geometry&) const = default;
    };
    // What one paint works from: the window's geometry and the model's state, read once.
    struct frame {
        geometry g;
        velk_color background;
        bool border_visible = false;
        bool full = false;  // everything is drawn anew
        int slots = 0;
        bool selection = false;  // a selection or a search highlight in the model
        bool outline = false;    // the review outline (drawn over everything, so every paint is full)
        int64_t anchor = 0, last_row = 0;
    };
    // Byte offsets [from, to] of a row (inclusive); from < 0: none.
    struct byte_span {
        int64_t from = -1, to = -1;
    };
    // Where the glyphs of one row go: the pixel rows it covers and the pen's x.
    struct row_pen {
        velk_bitmap& bitmap;
        const velk_glyph_set& font;
        int y, y_begin, y_end, line_height;
        int x;
        int pairs = 0;  // colour pairs whose tiles the pending glyphs use
    };

    void note_glyph_sizes(const velk_glyph_set& font);
    frame frame_of(velk_textctrl_model& m, const velk_bitmap& bitmap, int scrollbar_width) const;
    void plan_repaint(const velk_textctrl_model& m, velk_bitmap& bitmap, const frame& f);
    void scroll_picture(velk_bitmap& bitmap, const frame& f, int shift_rows);
    void clear_stale_band(velk_bitmap& bitmap, const frame& f, int lo_slot, int hi_slot, bool stale_bottom);
    void mark_rows_with_new_text(const velk_textctrl_model& m, velk_bitmap& bitmap, const frame& f);
    void draw_marked_rows(const velk_textctrl_model& m, const velk_glyph_set& font, velk_bitmap& bitmap,
                          const frame& f);
    void fill_outside_rows(velk_bitmap& bitmap, const frame& f);
    void remember(const frame& f);

    byte_span selected_bytes(const velk_textctrl_model& m, int64_t row) const;
    byte_span found_bytes(const velk_textctrl_model& m, int64_t row) const;
    void queue_piece(row_pen& pen, const char* p, size_t n, velk_color text, velk_color background);
    size_t queue_beyond_ascii(row_pen& pen, const uint8_t* bytes, size_t n, velk_color text,
                              velk_color background);
    void blit(row_pen& pen);

    int row_y(const geometry& g, int j) const;
    int visible_slots(const geometry& g) const;
    int64_t row_at_slot(const velk_textctrl_model& m, int j) const;
    int draw_row(velk_bitmap& bitmap, const velk_textctrl_model& m, const velk_glyph_set& font, int64_t row,
                 int x, int y, int line_height, velk_color background);
    void draw_border(velk_bitmap& bitmap, const velk_textctrl_model& m, const geometry& g);
    void draw_review_outline(velk_bitmap& bitmap, const velk_textctrl_model& m, const frame& f);
    void erase_slot(velk_bitmap& bitmap, const geometry& g, int j, velk_color background);

    struct pending_glyph {
        const uint32_t* pixels;
        int x, width, height;
        uint32_t background;
        // Beyond ASCII: the pixels start at this index of cell_pixels_ (which may grow meanwhile).
        int64_t cell_pixels = -1;
        // A zero-width mark: its coverage is blended over what the row already holds.
        const velk_bitmap* mark = nullptr;
        velk_color mark_color;
    };
    // A character beyond ASCII in `area` pixels of width: its glyph blended and centred there.
    void place_cell(const velk_bitmap& coverage, int x, int area, int line_height, velk_color text,
                    velk_color background);

    static void blend_mark(const velk_bitmap& coverage, int gy, velk_color text, uint32_t* dst, int cx0, int cx1);

    std::vector<pending_glyph> pending_;
    std::vector<uint32_t> cell_pixels_;
    bool valid_ = false;
    geometry last_;
    int64_t last_anchor_ = 0;
    int64_t last_last_row_ = 0;
    bool last_selection_ = false;
    bool last_outline_ = false;
    bool last_border_visible_ = false;
    uint32_t last_background_ = 0;
    std::vector<int> extents_;  // width drawn on each visible slot by the last paint
    std::vector<uint8_t> redraw_;
    int rows_drawn_ = 0;
    bool newest_rows_ = false;
    const velk_glyph_set* glyph_widths_from_ = nullptr;
    uint64_t glyph_generation_ = 0;
    int glyph_width_[128] = {};
    int glyph_height_[128] = {};
};
