/*
 * Paints the landed-surface and mining-spider views of the controlled ship's claim into a bitmap.
 * Each painter clears to black and finds the ship and its claim cache through claim_of. It then
 * registers with the model the box of cubes it will read, walks the 23 x 23 grid reading cubes
 * through the model, and draws each cell with draw_mining_cell. The spider view adds a hidden-cube
 * colour and the spider marker. The surface view darkens each cell by the depth of its first
 * non-empty cube.
 */
#include "displays/mining_views.h"

#include <cstdint>
#include <limits>

#include "foundation/log.h"
#include "game/game_model.h"
#include "widgets/core/velk_bitmap.h"

namespace {

// Integer scaling per channel, truncating: (200, 100, 8) at 5/8 gives (125, 62, 5).
velk_color scaled(velk_color color, int numerator, int denominator) {
    return {color.red * numerator / denominator, color.green * numerator / denominator,
            color.blue * numerator / denominator};
}

// Map coordinates near the edge of the 32-bit range do not exist; such cells read as empty.
bool to_map(int64_t value, int32_t* out) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    *out = int32_t(value);
    return true;
}

// Returns the claim cache and sets *ship_out only on success; on either failure it logs under the
// given view name and leaves *ship_out as it was.
mining_surface_cache* claim_of(game_model& model, const DisplayShip** ship_out, const char* view) {
    const DisplayShip* ship = model.ships.controlled_ship();
    if (!ship) {
        if (log_level >= 1)
            log_printf("Error in %s::repaint_dc(), no ship?\n", view);
        return nullptr;
    }
    mining_surface_cache* cache = ship->get_mining_surface_cache(model.mining);
    if (!cache) {
        if (log_level >= 1)
            log_printf("Error in %s::repaint_dc(), no mining surface?\n", view);
        return nullptr;
    }
    *ship_out = ship;
    return cache;
}

// Both views share one entry in the claim caches' views: only one of them is shown at a time.
const char mining_view_owner = 0;

void show_mining_view(game_model& model, int32_t claim, int64_t x, int64_t y, int64_t z0, int64_t z1) {
    cache_view_box box;
    box.space = claim;
    // The grid, and the ring of cells around it that a spider view's exposure test reads.
    box.x0 = x - mining_grid::reach - 1;
    box.x1 = x + mining_grid::reach + 1;
    box.y0 = y - mining_grid::reach - 1;
    box.y1 = y + mining_grid::reach + 1;
    box.z0 = z0;
    box.z1 = z1;
    model.mining.views().set(&mining_view_owner, box);
}

void draw_spider(velk_bitmap& bitmap, const mining_grid& grid) {
    const velk_color white(255, 255, 255);
    const int left = grid.cell_left(0), top = grid.cell_top(0), o = grid.offset;
    // u and t mark the middle of the centre cell, and e is half the diagonal cross, about 0.35 of
    // a cell: a 420-wide bitmap gives cell 20 and offset 10, so u = 210 and e = 6.
    const int u = left + o, t = top + o, e = grid.cell * 7 / 20 - 1;
    bitmap.draw_line(left + 2, t, u + o - 2, t, white);
    bitmap.draw_line(u, top + 2, u, t + o - 2, white);
    bitmap.draw_line(u - e, t - e, u + e, t + e, white);
    bitmap.draw_line(u - e, t + e, u + e, t - e, white);
}

}  // namespace

// Value 0 maps to black, the colour the bitmap was cleared to, so empty cubes draw as nothing
// visible.
velk_color mining_material_color(int value) {
    switch (value) {
        case 0:
            return {0, 0, 0};
        case 1:
            return {112, 112, 112};
        case 2:
            return {176, 176, 176};
        case 3:
            return {48, 48, 48};
        case 10:
            return {204, 24, 255};
        case 11:
            return {0, 112, 255};
        case 15:
            return {255, 0, 0};
        case 16:
            return {255, 128, 32};
        case 18:
            return {204, 255, 24};
        case 19:
            return {255, 208, 16};
        case 20:
            return {255, 88, 16};
        case 21:
            return {255, 168, 32};
        case 22:
            return {255, 255, 0};
        case 23:
            return {0, 255, 255};
        case 24:
            return {102, 255, 24};
        case 25:
            return {255, 0, 255};
        case 26:
            return {48, 255, 170};
        case 27:
            return {0, 255, 0};
        case 29:
            return {0, 64, 255};
        case 30:
            return {153, 48, 255};
        case 31:
            return {0, 160, 255};
        case 32:
            return {72, 0, 255};
        case 33:
            return {255, 64, 204};
        case 34:
            return {32, 32, 255};
        case 35:
            return {255, 64, 153};
        case 36:
            return {112, 24, 255};
        case 37:
            return {0, 208, 255};
        case 38:
            return {153, 255, 48};
        default:
            return {255, 160, 255};
    }
}

void draw_mining_cell(velk_bitmap& bitmap, int left, int top, int side, velk_color color, int value) {
    if (side <= 0)
        return;
    const int right = left + side - 1, bottom = top + side - 1;
    // Values up to 9 fill the whole square with the plain colour.
    if (value <= 9) {
        bitmap.DrawFilledRectangle(left, top, right, bottom, color);
        return;
    }
    bitmap.DrawFilledRectangle(left, top, right, bottom, scaled(color, 5, 8));
    // In a narrow view the cells are too small for the insets: one that would be empty is left out
    // (the rectangle primitive would draw it turned round, over the neighbours).
    if (side > 2)
        bitmap.DrawFilledRectangle(left + 1, top + 1, right - 1, bottom - 1, color);
    // At side 5 this leaves a 5/8 ring, a full-colour ring and a single 3/8 pixel in the middle;
    // sides 3 and 4 get only the first inset.
    if (side > 4)
        bitmap.DrawFilledRectangle(left + 2, top + 2, right - 2, bottom - 2, scaled(color, 3, 8));
}

bool paint_mining_spider_view(velk_bitmap& bitmap, game_model& model) {
    bitmap.Clear(velk_color(0, 0, 0));
    const DisplayShip* ship = nullptr;
    mining_surface_cache* cache = claim_of(model, &ship, "mining_spider_display");
    if (!cache)
        return false;
    const mining_grid grid(bitmap.width(), bitmap.height());
    const int32_t z = ship->spider_depth;
    // Registers depths z - 1 to z + 1, widened to 64 bits so a depth at the int32 limit does not
    // overflow.
    show_mining_view(model, cache->claim_vnum, ship->spider_x, ship->spider_y, int64_t(z) - 1,
                     int64_t(z) + 1);
    for (int r = -mining_grid::reach; r <= mining_grid::reach; r++) {
        for (int c = -mining_grid::reach; c <= mining_grid::reach; c++) {
            int32_t x = 0, y = 0;
            uint8_t value = 0;
            bool exposed = true;
            // Screen rows grow downwards while map y grows upwards, hence spider_y - r; a
            // coordinate outside int32 leaves the cell empty and exposed without a lookup.
            if (to_map(int64_t(ship->spider_x) + c, &x) && to_map(int64_t(ship->spider_y) - r, &y)) {
                value = model.mining.request_mining_cube_data(cache, x, y, z);
                // An empty cube is always drawn as itself; a filled one only when the model
                // reports it exposed, otherwise in the unexposed colour.
                exposed = value == 0 || model.mining.is_exposed(cache, x, y, z);
            }
            const int left = grid.cell_left(c), top = grid.cell_top(r);
            if (!exposed)
                bitmap.DrawFilledRectangle(left, top, left + grid.cell - 1, top + grid.cell - 1,
                                           MINING_UNEXPOSED_COLOR);
            else
                draw_mining_cell(bitmap, left, top, grid.cell, mining_material_color(value), value);
        }
    }
    draw_spider(bitmap, grid);
    return true;
}

bool paint_landed_surface_view(velk_bitmap& bitmap, game_model& model) {
    if (log_level >= 2)
        log_printf("  landed_surface_display::repaint_dc()\n");
    bitmap.Clear(velk_color(0, 0, 0));
    const DisplayShip* ship = nullptr;
    mining_surface_cache* cache = claim_of(model, &ship, "landed_surface_display");
    if (!cache)
        return false;
    const mining_grid grid(bitmap.width(), bitmap.height());
    // Depths 0 to 7 are registered, the same eight depths the loop below probes.
    show_mining_view(model, cache->claim_vnum, ship->landed_x, ship->landed_y, 0, 7);
    for (int r = -mining_grid::reach; r <= mining_grid::reach; r++) {
        for (int c = -mining_grid::reach; c <= mining_grid::reach; c++) {
            int32_t x = 0, y = 0;
            int value = 0, depth = 0;
            if (to_map(int64_t(ship->landed_x) + c, &x) && to_map(int64_t(ship->landed_y) - r, &y)) {
                // Takes the first non-empty cube from the surface down; if all eight are empty,
                // value stays 0 and the cell is drawn black.
                for (depth = 0; depth < 8; depth++) {
                    value = model.mining.request_mining_cube_data(cache, x, y, depth);
                    if (value != 0)
                        break;
                }
            }
            const velk_color color =
                value ? scaled(mining_material_color(value), 8 - depth, 8) : velk_color();
            draw_mining_cell(bitmap, grid.cell_left(c), grid.cell_top(r), grid.cell, color, value);
        }
    }
    return true;
}
