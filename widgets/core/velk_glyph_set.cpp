/*
 * Keeps a font's ASCII glyph bitmaps in fixed slots, renders other characters on demand into a
 * map, and blends the slot glyphs into per-colour-pair tiles for opaque drawing. Each slot change
 * bumps generation_ and empties both caches, and tiles() also compares an entry's generation with
 * the set's. The const lookups change only the mutable cache members.
 */
#include "widgets/core/velk_glyph_set.h"

#include <algorithm>

#include "widgets/core/utf8_text.h"

// Members start at their defaults (generation 1) before the assignment copies the slots.
velk_glyph_set::velk_glyph_set(const velk_glyph_set& other) {
    *this = other;
}

// Copies the slots and compact flag but not the caches: they are emptied and the generation
// bumped, so last_tiles_ never points into the other set's cache and characters come from this
// set's render_glyph. Self-assignment returns unchanged.
velk_glyph_set& velk_glyph_set::operator=(const velk_glyph_set& other) {
    if (this == &other) {
        return *this;
    }
    for (int i = 0; i < glyph_slots; ++i) {
        glyphs_[i] = other.glyphs_[i];
        present_[i] = other.present_[i];
    }
    compact_ = other.compact_;
    ++generation_;
    extra_.clear();
    tile_cache_.clear();
    last_tiles_ = nullptr;
    return *this;
}

void velk_glyph_set::set_glyph(int code, const velk_bitmap& glyph) {
    // Codes outside 32..126 leave the set, its generation and its caches untouched.
    if (code < first_glyph || code > last_glyph) {
        return;
    }
    glyphs_[code] = glyph;
    // A bitmap that is not ok empties the slot.
    present_[code] = glyph.is_ok();
    ++generation_;
    extra_.clear();
    tile_cache_.clear();
    last_tiles_ = nullptr;
}

void velk_glyph_set::clear_glyphs() {
    // All 128 slots are emptied, control codes and 127 included.
    for (int i = 0; i < glyph_slots; ++i) {
        glyphs_[i] = velk_bitmap(0, 0);
        present_[i] = false;
    }
    ++generation_;
    extra_.clear();
    tile_cache_.clear();
    last_tiles_ = nullptr;
}

const velk_bitmap* velk_glyph_set::glyph(int code) const {
    // Codes 0..31 and 127 pass this check but are never present, since only set_glyph marks slots
    // and it rejects them.
    if (code < 0 || code >= glyph_slots || !present_[code]) {
        return nullptr;
    }
    return &glyphs_[code];
}

void velk_glyph_set::glyph_size(int code, int* width, int* height) const {
    const velk_bitmap* g = (code >= first_glyph && code <= last_glyph) ? glyph(code) : nullptr;
    if (width) {
        *width = g ? g->width() : 0;
    }
    if (height) {
        *height = g ? g->height() : 0;
    }
}

int velk_glyph_set::glyph_width(int code) const {
    int width = 0;
    glyph_size(code, &width, nullptr);
    return width;
}

void velk_glyph_set::text_extent(std::string_view text, int* width, int* height) const {
    // Width accumulates; height is overwritten by each counted character, so it is the last one's
    // (0 if that is a control byte). Example: "ab" with 7 x 12 glyphs gives 14 x 12.
    int w = 0, h = 0;
    for (size_t i = 0; i < text.size();) {
        int gw = 0, gh = 0;
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            glyph_size(byte, &gw, &gh);
            ++i;
        } else {
            const utf8::decoded d = utf8::decode(text, i);
            i += size_t(d.length);
            if (!d.valid) {
                // A stray continuation byte adds nothing and keeps the height; any other
                // undecodable byte is measured as '.'.
                if (utf8::is_continuation(byte))
                    continue;
                glyph_size('.', &gw, &gh);
            } else {
                const velk_bitmap& g = glyph_for(d.code_point);
                gw = utf8::cells(d.code_point) == 0 ? 0 : g.width();
                gh = g.height();
            }
        }
        w += gw;
        h = gh;
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
}

void velk_glyph_set::build_tiles(velk_glyph_tiles& tiles) const {
    const velk_color text = velk_color::from_rgb(tiles.text_rgb);
    const velk_color background = velk_color::from_rgb(tiles.background_rgb);
    // The first pass sums width x height of present glyphs so the buffer is sized once; the second
    // fills it in slot order, recording each start in offset (-1 for empty slots).
    size_t total = 0;
    for (int code = 0; code < glyph_slots; ++code) {
        if (present_[code]) {
            total += size_t(glyphs_[code].width()) * size_t(glyphs_[code].height());
        }
    }
    tiles.pixels.assign(total, 0);
    tiles.generation = generation_;
    size_t at = 0;
    for (int code = 0; code < glyph_slots; ++code) {
        if (!present_[code]) {
            tiles.offset[code] = -1;
            continue;
        }
        tiles.offset[code] = int(at);
        const velk_bitmap& g = glyphs_[code];
        for (int y = 0; y < g.height(); ++y) {
            const uint32_t* src = g.row(y);
            for (int x = 0; x < g.width(); ++x) {
                // Coverage is the green byte. Zero keeps the background exactly; otherwise each
                // channel is (t*text + (255-t)*background)/256, so t = 255, text 255, background 0
                // gives 254. Pixels carry no alpha.
                const int t = int((src[x] >> 8) & 0xff);
                uint32_t pixel = tiles.background_rgb;
                if (t > 0) {
                    const uint32_t r = uint32_t((t * text.red + (255 - t) * background.red) / 256) & 0xff;
                    const uint32_t gr =
                        uint32_t((t * text.green + (255 - t) * background.green) / 256) & 0xff;
                    const uint32_t b = uint32_t((t * text.blue + (255 - t) * background.blue) / 256) & 0xff;
                    pixel = (r << 16) | (gr << 8) | b;
                }
                tiles.pixels[at++] = pixel;
            }
        }
    }
}

const velk_glyph_tiles& velk_glyph_set::tiles(velk_color text, velk_color background) const {
    const uint32_t text_rgb = text.to_rgb(), background_rgb = background.to_rgb();
    ++use_counter_;
    // Fast path: the entry returned last still matches both the pair and the generation.
    if (last_tiles_ && last_tiles_->text_rgb == text_rgb && last_tiles_->background_rgb == background_rgb &&
        last_tiles_->generation == generation_) {
        last_tiles_->last_used = use_counter_;
        return *last_tiles_;
    }
    velk_glyph_tiles* found = nullptr;
    // Entries match on the colour pair alone; a stale generation is caught below and rebuilt in
    // place.
    for (auto& entry : tile_cache_) {
        if (entry->text_rgb == text_rgb && entry->background_rgb == background_rgb) {
            found = entry.get();
            break;
        }
    }
    if (!found) {
        // Below 48 entries one is added; unique_ptr keeps existing entries at fixed addresses, so
        // last_tiles_ survives the vector growing. At 48 the entry with the smallest last_used is
        // overwritten.
        if (int(tile_cache_.size()) < tile_cache_pairs) {
            tile_cache_.push_back(std::make_unique<velk_glyph_tiles>());
            found = tile_cache_.back().get();
        } else {
            auto oldest =
                std::min_element(tile_cache_.begin(), tile_cache_.end(),
                                 [](const auto& a, const auto& b) { return a->last_used < b->last_used; });
            found = oldest->get();
        }
        found->text_rgb = text_rgb;
        found->background_rgb = background_rgb;
        // generation_ starts at 1 and only grows, so 0 forces a build of a new or reused entry.
        found->generation = 0;
    }
    if (found->generation != generation_) {
        build_tiles(*found);
    }
    found->last_used = use_counter_;
    last_tiles_ = found;
    return *found;
}

int velk_glyph_set::cell_width() const {
    const int zero = glyph_width('0');
    // 0 when neither '0' nor the space has a glyph.
    return zero > 0 ? zero : glyph_width(' ');
}

velk_bitmap velk_glyph_set::fallback_glyph(uint32_t code_point) const {
    // Example: one cell 8 wide and '0' 15 high give an 8 x 15 black box outlined from (1,3) to
    // (6,13). Without a '0' glyph height is 0, so the box is 1 pixel high and left blank.
    const int cells = utf8::cells(code_point);
    int height = 0;
    glyph_size('0', nullptr, &height);
    const int width = std::max(1, cells) * std::max(1, cell_width());
    velk_bitmap box(width, std::max(1, height));
    box.Clear(velk_color(0, 0, 0));
    if (cells == 0 || width < 4 || height < 6)
        return box;
    // An outlined box inside the cell, clear of its neighbours and of the rows above and below.
    const velk_color ink(255, 255, 255);
    const int left = 1, right = width - 2, top = height / 5, bottom = height - 2;
    box.DrawFilledRectangle(left, top, right, top, ink);
    box.DrawFilledRectangle(left, bottom, right, bottom, ink);
    box.DrawFilledRectangle(left, top, left, bottom, ink);
    box.DrawFilledRectangle(right, top, right, bottom, ink);
    return box;
}

const velk_bitmap& velk_glyph_set::glyph_for(uint32_t code_point) const {
    // Fallback boxes are cached too, so a character the font lacks is not rendered again on every
    // call.
    auto found = extra_.find(code_point);
    if (found != extra_.end())
        return found->second.bitmap;
    extra_glyph made;
    if (!render_glyph(code_point, &made.bitmap) || !made.bitmap.is_ok()) {
        made.bitmap = fallback_glyph(code_point);
        made.fallback = true;
    }
    return extra_.emplace(code_point, std::move(made)).first->second.bitmap;
}

bool velk_glyph_set::is_fallback(uint32_t code_point) const {
    // Creates the entry if needed, so the find below never returns end().
    glyph_for(code_point);
    return extra_.find(code_point)->second.fallback;
}

void velk_glyph_set::trim_glyph_cache() const {
    // All or nothing: over the limit the whole map is dropped, not its oldest entries.
    if (extra_.size() > max_cached_glyphs)
        extra_.clear();
}
