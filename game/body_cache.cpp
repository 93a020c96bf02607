/*
 * Holds every body the server has described, keyed by its received location text, and links each
 * into its system's orbit tree as it arrives, whatever order parents and children come in.
 * Incoming messages are checked before use: counts are capped, packed arrays must be as long as
 * their counts say, and triangle corners must name existing points, so later indexing stays in
 * range. Surfaces and the globe template arrive separately, and get_globe combines them on first
 * use into a mesh for each body, with running totals bounding the surface points and globe bytes
 * held.
 */
#include "game/body_cache.h"

#include <algorithm>
#include <string>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "foundation/log.h"
#include "game/game_server_port.h"
#include "game/model_limits.h"

bool universe_body_cache::update_system_scanner_body_data(const char* key, Body* body) {
    if (log_level >= 2)
        log_printf("update_system_scanner_body_data() - got body key '%s'\n", key);
    // Each refusal below deletes the body because the caller has handed it over; after a false
    // return the pointer is gone.
    if (bodies_.find(key)) {
        if (log_level >= 1)
            log_printf("Error in update_system_scanner_body_data() - got duplicate body key '%s'\n", key);
        delete body;
        return false;
    }
    if (bodies_.count() >= MOST_BODIES) {
        if (log_level >= 1)
            log_printf(
                "Error in update_system_scanner_body_data() - cache full (%d bodies), body '%s' skipped\n",
                MOST_BODIES, key);
        delete body;
        return false;
    }
    if (!bodies_.store(body, key)) {
        delete body;
        return false;
    }
    // Linking happens only after a successful store, so the tree never holds a body the map does
    // not own.
    link(body);
    return true;
}

void universe_body_cache::link(Body* body) {
    // A body with no parsed location takes no part in the tree: it neither finds a parent nor is
    // indexed.
    if (body->location.is_uninitialized)
        return;
    body_location parent_place;
    // Example: a body at path [2, 5] looks for its parent at [2]; if that place is not indexed
    // yet, the body waits under [2] in orphans_.
    if (body->location.parent_location(&parent_place)) {
        auto parent = first_at_.find(parent_place);
        if (parent != first_at_.end())
            insert_child(parent->second, body);
        else
            orphans_[parent_place].push_back(body);
    }
    // A second body at an already indexed place still joins its parent's children, but it is not
    // indexed and adopts nobody; the first body there stays the parent.
    if (!first_at_.emplace(body->location, body).second)
        return;
    auto waiting = orphans_.find(body->location);
    if (waiting == orphans_.end())
        return;
    for (Body* child : waiting->second) insert_child(body, child);
    orphans_.erase(waiting);
}

void universe_body_cache::insert_child(Body* parent, Body* child) {
    Body** link = &parent->first_child;
    while (*link && !child->location.orbits_before((*link)->location)) link = &(*link)->next_sibling;
    child->next_sibling = *link;
    *link = child;
    child->parent = parent;
}

void universe_body_cache::apply_star_system_data(const qvclient_rpc::system_scanner_body_data& message) {
    int n = message.bodies_size();
    // Bodies past the cap are dropped before any work is done on them.
    if (n > MOST_BODIES_PER_MESSAGE) {
        if (log_level >= 1)
            log_printf(
                "Error in update_system_scanner_body_data() - got %d bodies in one message, the last %d "
                "skipped\n",
                n, n - MOST_BODIES_PER_MESSAGE);
        n = MOST_BODIES_PER_MESSAGE;
    }
    for (int i = 0; i < n; i++) {
        const auto& data = message.bodies(i);
        const char* key = data.body_locator_string().c_str();
        if (data.body_locator_string().size() > MOST_LOCATION_TEXT) {
            if (log_level >= 1)
                log_printf(
                    "Error in update_system_scanner_body_data() - body key of %llu characters skipped\n",
                    static_cast<unsigned long long>(data.body_locator_string().size()));
            continue;
        }
        // A body already held has its fields reloaded in place; its links are left as they were.
        if (Body* held = find(key)) {
            held->load_data_from_proto(data);
            continue;
        }
        Body* body = new Body();
        body->load_data_from_proto(data);
        update_system_scanner_body_data(key, body);
    }
}

namespace {

// The packed arrays must hold what the counts say; a message that does not is refused whole.
bool mesh_is_whole(const qvclient_rpc::gl_mesh& message) {
    const int points = message.point_count();
    if (points < 0 || message.x_size() < points || message.y_size() < points || message.z_size() < points ||
        message.nx_size() < points || message.ny_size() < points || message.nz_size() < points) {
        log_printf(
            "Error in universe_body_cache::update_planet_gl_mesh(), %d points but arrays of %d, %d, %d "
            "(normals %d, %d, %d); mesh refused.\n",
            points, message.x_size(), message.y_size(), message.z_size(), message.nx_size(),
            message.ny_size(), message.nz_size());
        return false;
    }
    // Every layer and every triangle corner is checked here, so apply_planet_gl_mesh can read
    // points and triangles without further checks.
    for (int l = 0; l < message.layers_size(); l++) {
        const auto& layer = message.layers(l);
        const int triangles = layer.triangle_count();
        if (triangles < 0 || layer.a_size() < triangles || layer.b_size() < triangles ||
            layer.c_size() < triangles) {
            log_printf(
                "Error in universe_body_cache::update_planet_gl_mesh(), layer %d has %d triangles but "
                "arrays of %d, %d, %d; mesh refused.\n",
                l, triangles, layer.a_size(), layer.b_size(), layer.c_size());
            return false;
        }
        for (int j = 0; j < triangles; j++) {
            int32_t corners[3] = {layer.a(j), layer.b(j), layer.c(j)};
            for (int32_t corner : corners)
                if (corner < 0 || corner >= points) {
                    log_printf(
                        "Error in universe_body_cache::update_planet_gl_mesh(), triangle %d of layer %d "
                        "names point %d of %d; mesh refused.\n",
                        j, l, corner, points);
                    return false;
                }
        }
    }
    return true;
}

}  // namespace

void universe_body_cache::apply_planet_gl_mesh(const qvclient_rpc::gl_mesh& message) {
    if (!mesh_is_whole(message))
        return;
    auto mesh = std::make_unique<gl_mesh>();
    const int points = message.point_count();
    mesh->set_vertex_count(points);
    if (log_level >= 2)
        log_printf("universe body cache got mesh data, %d points\n", points);
    for (int i = 0; i < points; i++) {
        gl_vertex* v = mesh->get_vertex(i);
        *v = gl_vertex{
            message.x(i), message.y(i), message.z(i), message.nx(i), message.ny(i), message.nz(i), 0, 0, 0};
    }
    for (int l = 0; l < message.layers_size(); l++) {
        const auto& data = message.layers(l);
        if (log_level >= 2)
            log_printf("universe body cache got mesh data, %d triangles in layer %d\n", data.triangle_count(),
                       l);
        gl_mesh_layer_data& layer = mesh->add_layer(0);
        gl_mesh::set_triangle_count(layer, data.triangle_count());
        for (int j = 0; j < data.triangle_count(); j++)
            layer.triangles[j] = gl_triangle{data.a(j), data.b(j), data.c(j)};
    }
    // The template is replaced only after the whole message passed mesh_is_whole; globes already
    // built stay as they are.
    template_ = std::move(mesh);
}

void universe_body_cache::apply_planet_surface_data(const qvclient_rpc::planet_surface_data& message) {
    const char* key = message.body_location_string().c_str();
    Body* body = find(key);
    if (!body) {
        if (log_level >= 2)
            log_printf("Warning in update_planet_surface_data() - no body data for '%s'.\n", key);
        return;
    }
    if (log_level >= 2)
        log_printf("update_planet_surface_data() - got data for '%s', %d points, radius %f.\n", key,
                   message.point_count(), static_cast<double>(message.radius()));
    const int points = message.point_count();
    // A count of zero or less is ignored, leaving any earlier surface in place.
    if (points <= 0) {
        if (log_level >= 2)
            log_printf("Warning in update_planet_surface_data() - no body data for '%s'.\n", key);
        return;
    }
    if (message.heights_size() < points || message.colors_size() < points) {
        log_printf(
            "Error in update_planet_surface_data() - '%s' has %d points but %d heights and %d colours; "
            "refused.\n",
            key, points, message.heights_size(), message.colors_size());
        return;
    }
    planet_surface* surface = body->get_surface();
    // This surface's earlier points are left out of the total, so replacing a surface does not
    // count it twice. Example: 1000 points held, 300 of them here, and a new 500 give 700 + 500 =
    // 1200 against the limit.
    long long held_elsewhere = surface_points_held_ - surface->point_count;
    if (held_elsewhere + points > MOST_SURFACE_POINTS) {
        log_printf(
            "Error in update_planet_surface_data() - '%s' with %d points passes the limit of %lld "
            "surface points; refused.\n",
            key, points, MOST_SURFACE_POINTS);
        return;
    }
    surface->point_count = points;
    surface->heights.assign(message.heights().begin(), message.heights().begin() + points);
    surface->colors.assign(message.colors().begin(), message.colors().begin() + points);
    // max_element has at least one height to read because points is positive; if every height is
    // negative, max_height is 0.
    surface->max_height =
        std::max<int32_t>(0, *std::max_element(surface->heights.begin(), surface->heights.end()));
    surface_points_held_ = held_elsewhere + points;
}

void universe_body_cache::ensure_surface(Body* body) {
    if (!body || body->surface_requested)
        return;
    qvclient_rpc::body_data_request request;
    request.set_body_locator_string(body->location.text());
    if (!port_ || !port_->send_game_packet("surface_req", request))
        return;
    if (log_level >= 3)
        log_printf("Issuing surface request for '%s'.\n", request.body_locator_string().c_str());
    // The flag is set only after a successful send, so a missing port or a failed send lets the
    // next call try again.
    body->surface_requested = true;
}

const gl_mesh* universe_body_cache::get_globe(Body* body) {
    if (!body)
        return nullptr;
    planet_surface* surface = body->get_surface();
    if (surface->globe)
        return surface->globe.get();
    if (!template_ || surface->point_count <= 0)
        return nullptr;
    // Surface point i moves template vertex i, so a surface with more points than the template is
    // refused; globe_refused keeps the log to one message per surface.
    if (surface->point_count > template_->vertex_count()) {
        if (!surface->globe_refused)
            log_printf(
                "Error in universe_body_cache::get_globe(), surface of '%s' has %d points, the template %d; "
                "no globe.\n",
                body->location.text().c_str(), surface->point_count, template_->vertex_count());
        surface->globe_refused = true;
        return nullptr;
    }
    // The template's size stands in for the cost of the copy before it is made; once the copy
    // exists, its own size is added to the total.
    const long long bytes = static_cast<long long>(template_->bytes_held());
    if (globe_bytes_held_ + bytes > MOST_GLOBE_BYTES) {
        if (!surface->globe_refused)
            log_printf(
                "Error in universe_body_cache::get_globe(), globes already hold %lld bytes; no globe for "
                "'%s'.\n",
                globe_bytes_held_, body->location.text().c_str());
        surface->globe_refused = true;
        return nullptr;
    }
    auto globe = std::make_unique<gl_mesh>(*template_);
    globe_bytes_held_ += static_cast<long long>(globe->bytes_held());
    double sum_x = 0, sum_y = 0, sum_z = 0;
    const int points = surface->point_count;
    for (int i = 0; i < points; i++) {
        gl_vertex* v = globe->get_vertex(i);
        // Each vertex is scaled by the surface radius plus its height, and its colour is unpacked
        // from 0xRRGGBB. Example: 0x336699 gives 0.2, 0.4, 0.6. Vertices past point_count keep the
        // template's values.
        const double scale = surface->radius + static_cast<double>(surface->heights[i]);
        v->x = clamp_to_float(v->x * scale);
        v->y = clamp_to_float(v->y * scale);
        v->z = clamp_to_float(v->z * scale);
        const uint32_t c = static_cast<uint32_t>(surface->colors[i]);
        v->r = static_cast<float>((c >> 16) & 255) / 255.0f;
        v->g = static_cast<float>((c >> 8) & 255) / 255.0f;
        v->b = static_cast<float>(c & 255) / 255.0f;
        sum_x += v->x;
        sum_y += v->y;
        sum_z += v->z;
    }
    // The mean of the moved points is subtracted from each of them so the globe is centred on the
    // origin.
    const float mean_x = clamp_to_float(sum_x / points), mean_y = clamp_to_float(sum_y / points),
                mean_z = clamp_to_float(sum_z / points);
    for (int i = 0; i < points; i++) {
        gl_vertex* v = globe->get_vertex(i);
        v->x -= mean_x;
        v->y -= mean_y;
        v->z -= mean_z;
    }
    surface->globe = std::move(globe);
    return surface->globe.get();
}

void universe_body_cache::drop_globe(Body* body) {
    // get_surface creates an empty surface for a body that had none; that surface has no globe, so
    // the call returns here.
    planet_surface* surface = body ? body->get_surface() : nullptr;
    if (!surface || !surface->globe)
        return;
    globe_bytes_held_ -= static_cast<long long>(surface->globe->bytes_held());
    surface->globe.reset();
    revision_++;
}

void universe_body_cache::clear() {
    // Links are cleared in a first pass so that each ~Body in the second pass finds no parent or
    // children and touches no body already deleted.
    revision_++;
    bodies_.for_each([](const char*, void* value) {
        Body* body = static_cast<Body*>(value);
        body->parent = body->first_child = body->next_sibling = nullptr;
    });
    bodies_.for_each([](const char*, void* value) { delete static_cast<Body*>(value); });
    bodies_.clear();
    first_at_.clear();
    orphans_.clear();
    // The totals restart at zero because every surface and globe they counted went with the
    // bodies.
    surface_points_held_ = 0;
    globe_bytes_held_ = 0;
}
