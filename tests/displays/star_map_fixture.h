#pragma once
// A small star map for the star map tests: sector (0, 0) of universe 1 scanned and empty, with a
// handful of cells of every kind, and helpers to find a cell's square in the rendered image.

#include <map>
#include <utility>

#include "displays/star_map_image.h"
#include "tests/displays/display_test_support.h"

namespace star_map_words {
constexpr uint32_t scanned = 2u << 24, partial = 1u << 24, partial_odd = 3u << 24;
constexpr uint32_t star(int type, int mass) {
    return scanned | uint32_t(type) | uint32_t(mass) << 6;
}
constexpr uint32_t flux_end(int scheme) {
    return scanned | 15u | uint32_t(scheme) << 6;
}
constexpr uint32_t dead_zone = scanned | 14u;
constexpr uint32_t nebula(int red, int green, int blue) {
    return scanned | uint32_t(red) << 8 | uint32_t(green) << 10 | uint32_t(blue) << 12;
}
}  // namespace star_map_words

class star_map_fixture : public display_fixture {
  protected:
    // Every cell of sector (0, 0) in universe 1 reads `fill`, except those in `cells`.
    void set_sector(int universe, int x0, int y0, uint32_t fill,
                    const std::map<std::pair<int, int>, uint32_t>& cells) {
        qvclient_rpc::interstellar_scanner_data message;
        auto* sector = message.add_sectors();
        sector->set_z(universe);
        sector->set_x(x0);
        sector->set_y(y0);
        // The wire runs x fastest.
        for (int k = 0; k < 256; k++) {
            auto it = cells.find({x0 + k % 16, y0 + k / 16});
            sector->add_cells(it == cells.end() ? fill : it->second);
        }
        model.sectors.apply_int_scan_data(message);
    }
    void add_flux(int x1, int y1, int z1, int x2, int y2, int z2) {
        qvclient_rpc::interstellar_flux_data message;
        auto* f = message.add_fluxes();
        f->set_x1(x1), f->set_y1(y1), f->set_z1(z1), f->set_x2(x2), f->set_y2(y2), f->set_z2(z2);
        model.fluxes.apply_flux_data(message);
    }
    // The top-left pixel of a map cell's square in the image.
    static std::pair<int, int> cell_corner(const star_map_image& image, int x, int y) {
        const int d = image.cell_size(), rows = image.bitmap().height() / d;
        return {int(x - image.origin_x()) * d, int(image.origin_y() + rows - 1 - y) * d};
    }
    static velk_color at(const star_map_image& image, int x, int y) { return image.bitmap().get_color(x, y); }
};

inline std::ostream& operator<<(std::ostream& out, const velk_color& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}
