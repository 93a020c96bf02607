// The mining grid, the material colours, the spider's slice and the landed view's depth shading.

#include <gtest/gtest.h>

#include "displays/mining_views.h"
#include "tests/displays/display_test_support.h"
#include "widgets/core/velk_bitmap.h"

namespace {

constexpr int claim = 42;

class mining_views_test : public display_fixture {
  protected:
    void put_ship(int location_type, int x, int y, int depth) {
        ships_.Clear();
        auto& ship = add_ship(7, location_type);
        ship.set_claim_vnum(claim);
        ship.set_landed_x(x);
        ship.set_landed_y(y);
        ship.set_spider_x(x);
        ship.set_spider_y(y);
        ship.set_spider_depth(depth);
        send_ships();
        control(7, 0);
    }
    // The colour inside cell (c, r), off the spider's cross.
    velk_color cell(int c, int r) const {
        const mining_grid grid(bitmap.width(), bitmap.height());
        return bitmap.get_color(grid.cell_left(c) + grid.cell * 3 / 5, grid.cell_top(r) + grid.cell / 4);
    }
    velk_bitmap bitmap{420, 420};
};

TEST(mining_grid, geometry) {
    const mining_grid grid(420, 300);
    EXPECT_EQ(grid.cell, 20);
    EXPECT_EQ(grid.cell_left(0), 200);
    EXPECT_EQ(grid.cell_top(0), 150 - 10);
    EXPECT_EQ(grid.cell_left(-11), 200 - 220);
    EXPECT_EQ(grid.cell_top(11), 140 + 220);
    const mining_grid tiny(5, 5);
    EXPECT_EQ(tiny.cell, 0);
}

TEST(mining_colors, table_and_default) {
    EXPECT_EQ(mining_material_color(0), velk_color(0, 0, 0));
    EXPECT_EQ(mining_material_color(16), velk_color(255, 128, 32));
    EXPECT_EQ(mining_material_color(38), velk_color(153, 255, 48));
    for (int v : {4, 9, 12, 17, 28, 39, 255, -1})
        EXPECT_EQ(mining_material_color(v), velk_color(255, 160, 255)) << v;
}

TEST(mining_cells, minerals_are_bevelled) {
    velk_bitmap bitmap(40, 40);
    draw_mining_cell(bitmap, 0, 0, 20, velk_color(160, 80, 240), 16);
    EXPECT_EQ(bitmap.get_color(0, 0), velk_color(100, 50, 150));
    EXPECT_EQ(bitmap.get_color(1, 1), velk_color(160, 80, 240));
    EXPECT_EQ(bitmap.get_color(10, 10), velk_color(60, 30, 90));
    EXPECT_EQ(bitmap.get_color(20, 20), velk_color(0, 0, 0));
    draw_mining_cell(bitmap, 20, 20, 20, velk_color(112, 112, 112), 1);
    EXPECT_EQ(bitmap.get_color(20, 20), velk_color(112, 112, 112));
    EXPECT_EQ(bitmap.get_color(30, 30), velk_color(112, 112, 112));
}

TEST_F(mining_views_test, spider_hides_cubes_until_a_neighbour_is_known_empty) {
    put_ship(6, 1, 1, 1);
    fill_block(claim, 0, 0, 0, 16);
    ASSERT_TRUE(paint_mining_spider_view(bitmap, model));
    // Cell (0, 0) is map (1, 1, 1); its neighbours are all rock or not yet known.
    EXPECT_EQ(cell(0, 0), MINING_UNEXPOSED_COLOR);
    EXPECT_EQ(cell(1, 0), MINING_UNEXPOSED_COLOR);
    // Cells of blocks that have not arrived read as empty.
    EXPECT_EQ(cell(-5, 0), velk_color(0, 0, 0));
    EXPECT_EQ(cell(5, 5), velk_color(0, 0, 0));

    set_block(claim, 0, 0, 0, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 0 : 16; });
    ASSERT_TRUE(paint_mining_spider_view(bitmap, model));
    EXPECT_EQ(cell(0, 0), velk_color(255 * 3 / 8, 128 * 3 / 8, 32 * 3 / 8));  // the bevel's inside
    // Map (3, 1, 1) touches the empty (2, 2, 2); map (0, 0, 1) does not; map (0, 4) has not arrived.
    EXPECT_EQ(cell(2, 0), velk_color(255 * 3 / 8, 128 * 3 / 8, 32 * 3 / 8));
    EXPECT_EQ(cell(-1, 1), MINING_UNEXPOSED_COLOR);
    EXPECT_EQ(cell(-1, -3), velk_color(0, 0, 0));
    // Map (1, 1) with the spider: the centre cell carries the white cross.
    const mining_grid grid(420, 420);
    EXPECT_EQ(bitmap.get_color(grid.cell_left(0) + 2, grid.cell_top(0) + grid.offset),
              velk_color(255, 255, 255));
}

TEST_F(mining_views_test, landed_view_shades_by_depth) {
    put_ship(5, 1, 2, 0);
    set_block(claim, 0, 0, 0, [](int x, int y, int z) {
        if (x == 1 && y == 2)
            return z == 3 ? 2 : 0;  // first cube at depth 3
        if (x == 2 && y == 2)
            return z == 0 ? 20 : 0;  // a mineral on top
        return 0;
    });
    set_block(claim, 0, 0, 4, [](int, int, int) { return 0; });
    ASSERT_TRUE(paint_landed_surface_view(bitmap, model));
    EXPECT_EQ(cell(0, 0), velk_color(176 * 5 / 8, 176 * 5 / 8, 176 * 5 / 8));
    EXPECT_EQ(cell(1, 0), velk_color(255 * 3 / 8, 88 * 3 / 8, 16 * 3 / 8));
    EXPECT_EQ(cell(-1, 0), velk_color(0, 0, 0));  // empty down to depth 7
}

TEST_F(mining_views_test, first_paint_requests_the_blocks_in_view) {
    put_ship(5, 100, 100, 0);
    ASSERT_TRUE(paint_landed_surface_view(bitmap, model));
    advance(1000);
    ASSERT_FALSE(port.sent.empty());
    EXPECT_EQ(port.sent[0].name, "msurf_req");
    int blocks = 0;
    for (size_t i = 0; i < port.sent.size(); i++)
        blocks += port.sent_as<qvclient_rpc::mining_surface_request>(i).blocks_size();
    // 23 cells span 6 or 7 blocks each way, two layers of 4 down to depth 7.
    EXPECT_LE(blocks, 7 * 7 * 2);
    EXPECT_GE(blocks, 6 * 6 * 2);
}

TEST_F(mining_views_test, no_ship_no_claim_and_edges_of_the_map) {
    EXPECT_FALSE(paint_mining_spider_view(bitmap, model));
    EXPECT_TRUE(log.contains("Error in mining_spider_display::repaint_dc(), no ship?\n"));
    EXPECT_FALSE(paint_landed_surface_view(bitmap, model));
    EXPECT_TRUE(log.contains("Error in landed_surface_display::repaint_dc(), no ship?\n"));
    put_ship(6, 0, 0, 0);
    ships_.mutable_ships(0)->set_claim_vnum(0);
    send_ships();
    EXPECT_FALSE(paint_mining_spider_view(bitmap, model));
    EXPECT_TRUE(log.contains("Error in mining_spider_display::repaint_dc(), no mining surface?\n"));

    put_ship(6, 2147483647, -2147483647 - 1, 2147483647);
    EXPECT_TRUE(paint_mining_spider_view(bitmap, model));
    put_ship(5, 2147483647, -2147483647 - 1, 0);
    EXPECT_TRUE(paint_landed_surface_view(bitmap, model));
    velk_bitmap tiny(3, 3);
    EXPECT_TRUE(paint_landed_surface_view(tiny, model));
}

}  // namespace

// In a view narrower than 63 pixels a cell is 2 pixels or less: a mineral cell keeps to its own
// square instead of its insets turning round over the neighbours.
TEST(mining_cell_test, a_small_mineral_cell_stays_inside_its_square) {
    for (int side : {0, 1, 2, 3, 4, 5}) {
        velk_bitmap bitmap(20, 20);
        const velk_color grey(1, 2, 3);
        bitmap.Clear(grey);
        draw_mining_cell(bitmap, 8, 8, side, velk_color(255, 0, 0), 15);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++) {
                const bool inside = x >= 8 && x < 8 + side && y >= 8 && y < 8 + side;
                if (!inside) {
                    EXPECT_EQ(bitmap.get_color(x, y), grey) << side << ": " << x << ", " << y;
                } else if (x == 8 || y == 8) {
                    EXPECT_EQ(bitmap.get_color(x, y), velk_color(159, 0, 0)) << side;  // the rim, 5/8
                }
            }
    }
}
