// A font's pre-rendered glyphs: what text drawing needs, without the toolkit.
//
// Each printable code (32 to 126) has a bitmap rendered white on black; its green byte is the
// coverage used by velk_bitmap's glyph drawing. velk_font (widgets/wx/velk_font.h) fills the set
// from a toolkit font; tests fill it by hand.
//
// Opaque text in one colour pair is drawn from coloured tiles: each glyph blended once with the
// text and background colours, kept in a small cache keyed by the pair, so drawing a glyph is a row
// copy. The tiles give exactly the pixels of velk_bitmap::DrawTextGlyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_color.h"

// The glyphs of one font blended for one (text, background) pair.
struct velk_glyph_tiles {
    uint32_t text_rgb = 0;
    uint32_t background_rgb = 0;
    uint64_t generation = 0;  // of the glyph set the tiles were made from
    uint64_t last_used = 0;
    int offset[128] = {};          // start of each glyph's pixels in `pixels`, -1 without a glyph
    std::vector<uint32_t> pixels;  // rows of width x height per glyph, alpha 0
};

class velk_glyph_set {
  public:
    static constexpr int glyph_slots = 128;
    static constexpr int first_glyph = 32;
    static constexpr int last_glyph = 126;
    static constexpr int tile_cache_pairs = 48;

    velk_glyph_set() = default;
    velk_glyph_set(const velk_glyph_set& other);
    velk_glyph_set& operator=(const velk_glyph_set& other);
    virtual ~velk_glyph_set() = default;

    // Replace the glyph of a code (32 to 126; other codes are ignored). Drops the coloured tiles.
    void set_glyph(int code, const velk_bitmap& glyph);
    void clear_glyphs();

    // The glyph for a code, or null. Codes are not masked here.
    const velk_bitmap* glyph(int code) const;
    // Width and height for 32 <= code <= 126 with a glyph, else 0 x 0.
    void glyph_size(int code, int* width, int* height) const;
    int glyph_width(int code) const;
    // Sum of glyph widths (UTF-8: a character beyond ASCII counts its glyph's width) and the
    // height of the last glyph.
    void text_extent(std::string_view text, int* width, int* height) const;

    // Characters beyond ASCII: glyphs rendered on demand by render_glyph() (velk_font asks the
    // toolkit) and kept until the glyphs change. Where none can be rendered the glyph is a box one
    // cell per utf8::cells() wide (empty for a zero-width mark). White on black, like the others;
    // the reference lasts until the next trim_glyph_cache() or glyph change.
    const velk_bitmap& glyph_for(uint32_t code_point) const;
    bool is_fallback(uint32_t code_point) const;
    // The width of one cell of the scrollback's rows (the glyph of "0", else of the blank).
    int cell_width() const;
    // Drops the kept glyphs when there are more than max_cached_glyphs. Painters call it before a
    // paint, never during one, so the references they hold stay good.
    void trim_glyph_cache() const;
    size_t cached_glyphs() const { return extra_.size(); }
    static constexpr size_t max_cached_glyphs = 4096;

    // The line-spacing adjustment of the scrollback (0 or 1).
    int compact() const { return compact_; }
    void set_compact_flag(int compact) { compact_ = compact ? 1 : 0; }

    // Changes whenever a glyph changes; tiles from another generation are rebuilt.
    uint64_t generation() const { return generation_; }

    // Coloured tiles for a pair, made on first use; the cache holds tile_cache_pairs pairs and
    // drops the least recently used. The reference stays valid until the next tiles() call.
    const velk_glyph_tiles& tiles(velk_color text, velk_color background) const;

  protected:
    // Renders a character beyond ASCII white on black; false when the font has no glyph for it. A
    // zero-width mark is rendered as it sits over a letter of one cell, without the letter.
    virtual bool render_glyph(uint32_t code_point, velk_bitmap* out) const { return false; }
    void drop_glyph_cache() const { extra_.clear(); }

  private:
    struct extra_glyph {
        velk_bitmap bitmap;
        bool fallback = false;
    };
    void build_tiles(velk_glyph_tiles& tiles) const;
    velk_bitmap fallback_glyph(uint32_t code_point) const;

    velk_bitmap glyphs_[glyph_slots];
    bool present_[glyph_slots] = {};
    int compact_ = 0;
    uint64_t generation_ = 1;
    mutable std::vector<std::unique_ptr<velk_glyph_tiles>> tile_cache_;
    mutable uint64_t use_counter_ = 0;
    mutable velk_glyph_tiles* last_tiles_ = nullptr;
    mutable std::unordered_map<uint32_t, extra_glyph> extra_;
};
