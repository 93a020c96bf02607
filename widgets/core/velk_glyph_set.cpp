#include "widgets/core/velk_glyph_set.h"

#include <algorithm>

velk_glyph_set::velk_glyph_set(const velk_glyph_set& other) {
    *this = other;
}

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
    tile_cache_.clear();
    last_tiles_ = nullptr;
    return *this;
}

void velk_glyph_set::set_glyph(int code, const velk_bitmap& glyph) {
    if (code < first_glyph || code > last_glyph) {
        return;
    }
    glyphs_[code] = glyph;
    present_[code] = glyph.is_ok();
    ++generation_;
    tile_cache_.clear();
    last_tiles_ = nullptr;
}

void velk_glyph_set::clear_glyphs() {
    for (int i = 0; i < glyph_slots; ++i) {
        glyphs_[i] = velk_bitmap(0, 0);
        present_[i] = false;
    }
    ++generation_;
    tile_cache_.clear();
    last_tiles_ = nullptr;
}

const velk_bitmap* velk_glyph_set::glyph(int code) const {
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
    int w = 0, h = 0;
    for (unsigned char byte : text) {
        int gw = 0, gh = 0;
        glyph_size(byte & 0x7f, &gw, &gh);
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
    if (last_tiles_ && last_tiles_->text_rgb == text_rgb && last_tiles_->background_rgb == background_rgb &&
        last_tiles_->generation == generation_) {
        last_tiles_->last_used = use_counter_;
        return *last_tiles_;
    }
    velk_glyph_tiles* found = nullptr;
    for (auto& entry : tile_cache_) {
        if (entry->text_rgb == text_rgb && entry->background_rgb == background_rgb) {
            found = entry.get();
            break;
        }
    }
    if (!found) {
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
        found->generation = 0;
    }
    if (found->generation != generation_) {
        build_tiles(*found);
    }
    found->last_used = use_counter_;
    last_tiles_ = found;
    return *found;
}
