#pragma once
// Starports the server has described, each a copy of its whole message (rooms included), keyed by
// the starport's location text.

#include "foundation/velk_void_pointer_map.h"

struct body_location;
namespace qvclient_rpc {
class starport_data;
}

class starport_cache {
  public:
    starport_cache() = default;
    ~starport_cache() { clear(); }
    starport_cache(const starport_cache&) = delete;
    starport_cache& operator=(const starport_cache&) = delete;

    const qvclient_rpc::starport_data* find(const char* location_text) const;
    // Formats the location in text form first.
    const qvclient_rpc::starport_data* find(const body_location& location) const;

    // A repeated starport replaces the held copy whole.
    void apply_starport_data(const qvclient_rpc::starport_data& message);
    void apply_starport_clear(const qvclient_rpc::starport_data& message);

    int count() const { return starports_.count(); }
    template <class Visit>
    void for_each(Visit visit) const {  // visit(const qvclient_rpc::starport_data& starport)
        starports_.for_each([&visit](const char*, void* value) {
            visit(*static_cast<const qvclient_rpc::starport_data*>(value));
        });
    }
    void clear();

  private:
    velk_void_pointer_map starports_;
    long long bytes_held_ = 0;
};
