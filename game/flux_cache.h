#pragma once
// Fluxes of the star map: links between two map cells. Each end is indexed; the first flux to take an
// end keeps it, and a flux with both ends taken is dropped.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/velk_3d_coord_hash_table.h"

namespace qvclient_rpc {
class interstellar_flux_data;
}

struct flux {
    int32_t x1, y1, z1;
    int32_t x2, y2, z2;
};

class flux_cache {
  public:
    flux_cache() = default;
    flux_cache(const flux_cache&) = delete;
    flux_cache& operator=(const flux_cache&) = delete;

    void apply_flux_data(const qvclient_rpc::interstellar_flux_data& message);
    // The flux with an end at (x, y, universe): first ends first; null when none.
    const flux* find_flux(int32_t x, int32_t y, int32_t universe) const;
    // Every stored flux, in arrival order.
    const std::vector<std::unique_ptr<flux>>& flux_list() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    void clear();

  private:
    velk_3d_coord_hash_table<flux> by_first_end_;
    velk_3d_coord_hash_table<flux> by_second_end_;
    std::vector<std::unique_ptr<flux>> list_;
};
