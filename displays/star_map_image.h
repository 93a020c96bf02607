#pragma once
// The cached picture of the star map grid: cells, gradients between them, fluxes and cell symbols,
// rendered a few cells wider than the display on every side so that small pans only move the blit.
// Ships, selection and overlays are drawn over it on every paint (displays/star_map_view.h).
//
// The image's column j shows map column origin_x + j and its row i map row origin_y + n - i - 1
// (n rows of cells; map y grows upwards). Cells are read through the sector cache, so sectors not
// held yet read as 0 and are requested.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_color.h"

class game_model;
struct star_map_sector;

// The largest cell the map draws: the character setting's upper bound. The view and the image clamp
// to the same figure, so everything drawn over the image lines up with its grid at every scale.
constexpr int star_map_most_pixels_per_ly = 400;

struct star_map_offsets {
    int dx = 0, dy = 0;  // the image is drawn at (-dx, -dy)
};

// A gradient square d x d with its top-left pixel at (x0, y0): exactly DrawGradientRectangle's
// picture (a single colour when the corners agree), only faster for the small cells of the map.
void draw_cell_gradient(velk_bitmap& bitmap, int x0, int y0, int d, velk_color top_left, velk_color top_right,
                        velk_color bottom_left, velk_color bottom_right);

class star_map_image {
  public:
    static constexpr int32_t forced_universe = 9999999;

    // The image for a view centred on (cx, cy) in `universe`, W x H pixels, d pixels per light-year;
    // renders anew when it must. The centre must be finite and within the 32-bit map (the view
    // checks); d is 1..star_map_most_pixels_per_ly and W, H at least 1.
    star_map_offsets get(game_model& model, double cx, double cy, int32_t universe, int width, int height,
                         int d);
    // The next get() renders anew.
    void drop() { universe_ = forced_universe; }

    // The colour the star glows fade into (the theme's background).
    void set_glow_background(velk_color color) { glow_background_ = color; }

    const velk_bitmap& bitmap() const { return bitmap_; }
    int64_t origin_x() const { return origin_x_; }
    int64_t origin_y() const { return origin_y_; }
    int32_t universe() const { return universe_; }
    int cell_size() const { return cell_size_; }
    int render_count() const { return renders_; }

  private:
    void render(game_model& model, double cx, double cy);
    void render_cells_one_pixel(game_model& model);
    // A held sector's 16 x 16 pixels at one pixel per light-year, image orientation (top row first).
    using one_pixel_tile = std::array<uint32_t, 256>;
    const one_pixel_tile& tile_of(const star_map_sector& sector);
    void render_gradients(game_model& model);
    void render_fluxes(game_model& model);
    void render_symbols(game_model& model);
    // Fills words_ with the cells the image shows and a border of `border` cells around them.
    void read_cells(game_model& model, int border);
    uint32_t cell(int column, int row) const;  // column -1..e, row -1..n, image orientation

    velk_bitmap bitmap_{1, 1};
    bool fresh_ = false;
    int64_t origin_x_ = 0, origin_y_ = 0;
    int32_t universe_ = forced_universe;
    int cell_size_ = 0;
    int columns_ = 0, rows_count_ = 0;
    velk_color glow_background_{0, 0, 0};
    int renders_ = 0;
    // The cell words of the render, row-major over (columns_ + 2) x (rows_count_ + 2) with a border
    // of one cell on every side.
    std::vector<uint32_t> words_;
    std::vector<uint32_t> backgrounds_;  // their background colours as pixels, for the gradients
    // One pixel per light-year: a drag renders the image at nearly every mouse event, from the same
    // sectors each time, so their pixels are kept until the cache's cells change (its revision).
    std::unordered_map<const star_map_sector*, uint32_t> tiles_;  // index into tile_pixels_
    std::vector<one_pixel_tile> tile_pixels_;
    uint64_t tiles_revision_ = 0;
};
