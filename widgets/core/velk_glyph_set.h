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
    // Sum of glyph widths (each byte masked to 7 bits) and the height of the last glyph.
    void text_extent(std::string_view text, int* width, int* height) const;

    // The line-spacing adjustment of the scrollback (0 or 1).
    int compact() const { return compact_; }
    void set_compact_flag(int compact) { compact_ = compact ? 1 : 0; }

    // Changes whenever a glyph changes; tiles from another generation are rebuilt.
    uint64_t generation() const { return generation_; }

    // Coloured tiles for a pair, made on first use; the cache holds tile_cache_pairs pairs and
    // drops the least recently used. The reference stays valid until the next tiles() call.
    const velk_glyph_tiles& tiles(velk_color text, velk_color background) const;

  private:
    void build_tiles(velk_glyph_tiles& tiles) const;

    velk_bitmap glyphs_[glyph_slots];
    bool present_[glyph_slots] = {};
    int compact_ = 0;
    uint64_t generation_ = 1;
    mutable std::vector<std::unique_ptr<velk_glyph_tiles>> tile_cache_;
    mutable uint64_t use_counter_ = 0;
    mutable velk_glyph_tiles* last_tiles_ = nullptr;
};
