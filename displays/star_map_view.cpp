/*
 * Keeps the star map's view state (centre, scale, universe, follow-ship flag, selection, hovered
 * cell and mouse history), turns mouse and key input into changes to it, and paints each frame. A
 * frame is the cached grid image from star_map_image, then interstellar ships, the selection
 * cursor, markers for other ships and for crew on foot, and the hover brackets. With follow-ship
 * on, paint, text_box_text and move_selection each re-centre on the controlled ship first.
 * mouse_event records the pointer that text_box_text maps to a cell, and that cell is what
 * paint_hover frames. Every mapping between screen and world first checks has_valid_center,
 * because the centre comes from server positions.
 */
#include "displays/star_map_view.h"

#include <algorithm>
#include <cmath>

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "displays/course_packets.h"
#include "displays/star_map_cells.h"
#include "displays/star_map_glyphs.h"
#include "displays/star_map_text.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_server_port.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_bitmap.h"
#include "widgets/core/velk_theme.h"

namespace {

// A centre must keep every cell the display reads inside the 32-bit map.
constexpr double center_limit = 2.1e9;
// Screen positions beyond this are off any display; they are skipped before conversion to int.
constexpr double screen_limit = 1.0e7;

// Only values under screen_limit in magnitude reach the int conversion, so it cannot overflow;
// callers skip drawing when this returns false.
bool to_screen(double value, int* out) {
    if (!(std::abs(value) < screen_limit))  // false for NaN too
        return false;
    *out = int(value);
    return true;
}

}  // namespace

// Above 4 the scale is multiplied by 0.7, doubled and then given one more, which is roughly times
// 1.4 and always odd: 41 gives (28 * 2) + 1 = 57. At 4 or below it only adds one, and 195 is the
// ceiling.
int star_map_zoom_in_step(int p) {
    if (p > 4)
        p = (p * 7 / 10) * 2;
    return std::min(p + 1, 195);
}

// Above 5 the scale goes to 3/8 of itself, doubled, plus one: 57 gives (21 * 2) + 1 = 43, so
// zooming in and then out does not always return to the start. At 5 or below it subtracts one,
// with 1 as the floor.
int star_map_zoom_out_step(int p) {
    p = p > 5 ? (p * 3 / 8) * 2 + 1 : p - 1;
    return std::max(p, 1);
}

// Grown with the display text scale, so that the button font's "+" and "-" fit them.
star_map_button_rect star_map_zoom_in_button(int width, int height) {
    // Both buttons are placed from the bottom-right corner so that they stay put when the display
    // is resized; the "-" button sits 30 scaled units below the "+".
    return {width - display_scaled(35), height - display_scaled(65), display_scaled(25), display_scaled(25)};
}

star_map_button_rect star_map_zoom_out_button(int width, int height) {
    return {width - display_scaled(35), height - display_scaled(35), display_scaled(25), display_scaled(25)};
}

// The 3/8 limits use integer division: a 100 x 50 display caps the box at 37 x 18.
void star_map_text_box_size(int preferred_width, int preferred_height, int width, int height, int* box_width,
                            int* box_height) {
    *box_width = std::max(1, std::min(preferred_width, width * 3 / 8));
    *box_height = std::max(1, std::min(preferred_height, height * 3 / 8));
}

// A crew member aboard a ship missing from the ship list falls back to the controlled ship. Crew
// on foot centre on the middle of their cell.
bool star_map_tab_centre(game_model& model, double* x, double* y, int32_t* universe) {
    const personnel_entry_base* crew = model.crew.controlled_crew();
    if (crew && crew->aboard_ship_id == 0) {
        *x = crew->location.x + 0.5;
        *y = crew->location.y + 0.5;
        *universe = crew->location.universe;
        return true;
    }
    const DisplayShip* ship = crew ? model.ships.find(crew->aboard_ship_id) : nullptr;
    if (!ship)
        ship = model.ships.controlled_ship();
    if (!ship)
        return false;
    *x = ship->interstellar_x;
    *y = ship->interstellar_y;
    // A ship that is not in interstellar space snaps to the middle of its cell, so 12.8 becomes
    // 12.5.
    if (ship->location_type != SHIP_INTERSTELLAR) {
        *x = std::floor(*x) + 0.5;
        *y = std::floor(*y) + 0.5;
    }
    *universe = ship->universe;
    return true;
}

star_map_view::star_map_view(game_model& model, game_server_port* port, bool follow_ship, int pixels_per_ly)
    : model_(model), port_(port), follow_ship_(follow_ship) {
    // The constructor's floor is 5, while set_pixels_per_ly allows 1; the scale listener is not
    // called here.
    pixels_per_ly_ = std::clamp(pixels_per_ly, 5, max_pixels_per_ly);
}

star_map_view::~star_map_view() {
    // Removes the view box that paint registered under this pointer with the sector cache.
    model_.sectors.views().drop(this);
}

void star_map_view::set_center(double x, double y, int32_t universe) {
    center_x_ = x;
    center_y_ = y;
    universe_ = universe;
}

bool star_map_view::set_follow_ship(bool follow) {
    if (follow == follow_ship_)
        return false;
    follow_ship_ = follow;
    return true;
}

void star_map_view::set_pixels_per_ly(int n) {
    // The listener receives the clamped value on every call, including when the scale did not
    // change.
    pixels_per_ly_ = std::clamp(n, 1, max_pixels_per_ly);
    if (scale_listener_)
        scale_listener_(pixels_per_ly_);
}

bool star_map_view::has_valid_center() const {
    // NaN fails both comparisons, so a NaN centre is invalid, and so is an infinite one.
    return std::abs(center_x_) <= center_limit && std::abs(center_y_) <= center_limit;
}

// Builds a key from the controlled ship and crew ids and, when there is a ship, its location type
// and universe; any difference from the stored key counts as a change. The first call only stores
// the key, so opening the view does not clear the hover. A change resets the hovered cell to -1,
// -1.
bool star_map_view::take_control_change() {
    const DisplayShip* ship = model_.ships.controlled_ship();
    std::string seen = std::to_string(model_.ships.controlled_ship_id()) + " " +
                       std::to_string(model_.crew.controlled_crew_id());
    if (ship)
        seen += " " + std::to_string(ship->location_type) + " " + std::to_string(ship->universe);
    if (seen == control_seen_)
        return false;
    const bool first = control_seen_.empty();
    control_seen_ = std::move(seen);
    if (first)
        return false;
    hover_x_ = hover_y_ = -1;
    return true;
}

star_map_point star_map_view::world_point(int mouse_x, int mouse_y, int width, int height) const {
    const double p = pixels_per_ly_;
    // Example: width 800, 40 px/LY, centre x 1000.5 and mouse x 399 give 1000.5 - (400 - 399 + 1)
    // / 40 = 1000.45, which is cell 1000. The sign is flipped for y so that world y grows upwards.
    return {center_x_ - (width / 2 - mouse_x + 1) / p, center_y_ + (height / 2 - mouse_y + 1) / p};
}

bool star_map_view::follow_controlled_ship(const char* method) {
    const DisplayShip* ship = model_.ships.controlled_ship();
    if (!ship) {
        if (log_level >= 2)
            log_printf("Warning in interstellar_scanner_display::%s(), no ship?\n", method);
        return false;
    }
    // Centres on the ship's exact position, which is not snapped to a cell middle the way
    // star_map_tab_centre snaps a docked ship.
    set_center(ship->interstellar_x, ship->interstellar_y, ship->universe);
    return true;
}

bool star_map_view::send_course(const star_map_point& at) {
    const DisplayShip* ship = model_.ships.controlled_ship();
    if (!ship) {
        if (log_level >= 2)
            log_printf(
                "Warning in interstellar_scanner_display::mouse_event_handler() right click, no ship?\n");
        return false;
    }
    // The log line is written only for finite coordinates, but the course is sent either way.
    if (log_level >= 2 && std::isfinite(at.x) && std::isfinite(at.y))
        log_printf(
            "interstellar_scanner_display::mouse_event_handler() right click at interstellar pos %7.2f, "
            "%7.2f\n",
            at.x, at.y);
    if (!send_interstellar_course(model_, port_, at.x, at.y))
        return false;
    // The course end is recorded only after a successful send: the cell that holds the point, in
    // the ship's current universe. star_map_cell_words then names that cell "course end".
    course_.set = true;
    course_.ship_id = ship->ship_id;
    course_.x = int64_t(std::floor(at.x));
    course_.y = int64_t(std::floor(at.y));
    course_.universe = ship->universe;
    return true;
}

bool star_map_view::move_selection(int dx, int dy) {
    // The result of re-centring is not checked here; without a ship the old centre stays, and
    // has_valid_center decides.
    if (follow_ship_)
        follow_controlled_ship("move_selection");
    if (!has_valid_center())
        return false;
    // The first move starts from the cell under the centre, so the first arrow press already lands
    // one cell away from it.
    if (!selected_) {
        selected_ = true;
        selected_x_ = int64_t(std::floor(center_x_));
        selected_y_ = int64_t(std::floor(center_y_));
    }
    selected_x_ += dx;
    selected_y_ += dy;
    // With follow-ship the centre stays on the ship and only the selection moves. Otherwise the
    // view scrolls so the middle of the selected cell stays centred.
    if (!follow_ship_) {
        center_x_ = double(selected_x_) + 0.5;
        center_y_ = double(selected_y_) + 0.5;
    }
    return true;
}

bool star_map_view::set_course_to_selection() {
    // Aims at the middle of the selected cell, which is the point a click inside that cell would
    // resolve to.
    if (!selected_ || !has_valid_center() || !star_map_course_refusal(model_).empty())
        return false;
    return send_course(star_map_point{double(selected_x_) + 0.5, double(selected_y_) + 0.5});
}

std::string star_map_view::set_course_by_keys() {
    if (!selected_)
        return "No cell selected: move with the arrow keys first";
    if (std::string refusal = star_map_course_refusal(model_); !refusal.empty())
        return refusal;
    // Reached only with a selection and no refusal, so false here comes from an invalid centre or
    // from send_interstellar_course declining.
    if (!set_course_to_selection())
        return "Not connected: no course set";
    return "Course set to " + std::to_string(selected_x_) + ", " + std::to_string(selected_y_);
}

std::string star_map_view::selection_description() const {
    if (!selected_)
        return {};
    return star_map_cell_words(model_, selected_x_, selected_y_, universe_, course_);
}

std::string star_map_view::zoom_description(int width, int height) const {
    return star_map_zoom_words(pixels_per_ly_, width, height);
}

star_map_mouse_result star_map_view::mouse_event(const star_map_mouse& event, int width, int height,
                                                 bool text_box_shown) {
    using change = star_map_mouse_result::text_box_change;
    star_map_mouse_result result;
    // The previous position is kept for the drag delta. left_down_ and left_up_ describe only this
    // event, while dragging_ lasts from press to release.
    prev_mouse_x_ = mouse_x_;
    prev_mouse_y_ = mouse_y_;
    mouse_x_ = event.x;
    mouse_y_ = event.y;
    left_down_ = left_up_ = false;
    if (event.left_press) {
        left_down_ = dragging_ = true;
        down_x_ = event.x;
        down_y_ = event.y;
    }
    if (event.left_release) {
        left_up_ = true;
        dragging_ = false;
    }
    // A leave changes nothing when no text box is shown. Inside the window it is ignored
    // everywhere except the bottom-right quarter; any other leave hides the box.
    if (event.leaving) {
        if (!text_box_shown)
            return result;
        const bool inside = event.x >= 0 && event.y >= 0 && event.x < width && event.y < height;
        if (inside && (event.x < width / 2 || event.y < height / 2)) {
            // The text box sits at the top left, and the pointer passing onto it leaves this window.
            if (log_level >= 2)
                log_printf(
                    "interstellar_scanner_display::mouse_event_handler() - ignoring bogus mouse leave "
                    "event\n");
            return result;
        }
        result.text_box = change::hide;
        return result;
    }
    // Zooming happens before the point is mapped, so a right click and a click to select in the
    // same event use the new scale.
    if (event.wheel > 0)
        zoom_in();
    else if (event.wheel < 0)
        zoom_out();
    const int p = pixels_per_ly_;
    const star_map_point at = world_point(event.x, event.y, width, height);
    // A right click sends a course only with follow-ship; in the free view nothing is sent.
    if (event.right_press && follow_ship_ && has_valid_center())
        send_course(at);
    if (left_down_) {
        if (log_level >= 2)
            log_printf("left down\n");
    } else if (dragging_) {
        if (log_level >= 2)
            log_printf("left drag %d %d\n", event.x, event.y);
        // The centre moves by the pixel delta divided by the scale, against the pointer in x and
        // with it in y, so the map follows the pointer: a drag 40 pixels right at 40 px/LY moves
        // the centre 1 LY left.
        if (!follow_ship_) {
            center_x_ -= double(mouse_x_ - prev_mouse_x_) / p;
            center_y_ += double(mouse_y_ - prev_mouse_y_) / p;
        }
    } else if (left_up_) {
        if (log_level >= 2)
            log_printf("left up %d, %d -> %d, %d\n", down_x_, down_y_, event.x, event.y);
        // A release within half a cell plus one pixel of the press counts as a click rather than a
        // drag; at 41 px/LY the pointer may move up to 20 pixels each way. Clicking the selected
        // cell again clears the selection.
        const int reach = p / 2 + 1;
        if (std::abs(down_x_ - event.x) < reach && std::abs(down_y_ - event.y) < reach &&
            has_valid_center()) {
            const int64_t cell_x = int64_t(std::floor(at.x)), cell_y = int64_t(std::floor(at.y));
            if (selected_ && selected_x_ == cell_x && selected_y_ == cell_y) {
                selected_ = false;
            } else {
                selected_ = true;
                selected_x_ = cell_x;
                selected_y_ = cell_y;
            }
        }
    }
    // Every event that is not a leave asks to fill and show the box while the port is playing, and
    // to hide it otherwise.
    result.text_box = port_ && port_->is_playing() ? change::fill_and_show : change::hide;
    return result;
}

std::string star_map_view::text_box_text(int width, int height) {
    // Re-centring is tried only with follow-ship; `ship` also tells whether there is a ship to
    // measure the distance line from.
    const bool ship = follow_ship_ && follow_controlled_ship("update_textbox");
    if (!has_valid_center())
        return {};
    const star_map_point at = world_point(mouse_x_, mouse_y_, width, height);
    hover_x_ = int64_t(std::floor(at.x));
    hover_y_ = int64_t(std::floor(at.y));
    star_map_hover hover;
    // The cell is clamped into 32-bit range for the lookup, while hover_x_ and hover_y_ keep the
    // values paint_hover frames.
    hover.x = int32_t(std::clamp<int64_t>(hover_x_, INT32_MIN, INT32_MAX));
    hover.y = int32_t(std::clamp<int64_t>(hover_y_, INT32_MIN, INT32_MAX));
    hover.universe = universe_;
    hover.world_x = at.x;
    hover.world_y = at.y;
    if (ship) {
        const DisplayShip* s = model_.ships.controlled_ship();
        hover.from_ship = true;
        // s is not null here, because ship is true only after follow_controlled_ship found this
        // same controlled ship.
        hover.ship_x = s->interstellar_x;
        hover.ship_y = s->interstellar_y;
    }
    return describe_star_map_cell(model_, hover);
}

void star_map_view::paint(velk_bitmap& bitmap, bool text_box_shown) {
    if (follow_ship_)
        follow_controlled_ship("repaint_dc");
    const int width = bitmap.width(), height = bitmap.height();
    if (!has_valid_center()) {
        bitmap.Clear(velk_color(0, 0, 0));
        return;
    }
    // star_map_image supplies the grid for this centre and scale; its bitmap is drawn at the
    // negated offsets it returns.
    image_.set_glow_background(get_background_theme().a);
    const star_map_offsets offsets =
        image_.get(model_, center_x_, center_y_, universe_, width, height, pixels_per_ly_);
    // The sector cache keeps what the image shows, and a cell around it, when it must drop sectors.
    const int d = std::max(image_.cell_size(), 1);
    cache_view_box shown;
    shown.space = universe_;
    shown.x0 = image_.origin_x() - 1;
    shown.y0 = image_.origin_y() - 1;
    shown.x1 = image_.origin_x() + image_.bitmap().width() / d;
    shown.y1 = image_.origin_y() + image_.bitmap().height() / d;
    model_.sectors.views().set(this, shown);
    if (!image_.bitmap().is_ok())
        bitmap.Clear(velk_color(0, 0, 0));
    else
        bitmap.DrawBitmapIgnoreAlpha(image_.bitmap(), -offsets.dx, -offsets.dy);
    // Later layers draw over earlier ones, so the hover brackets end up on top.
    paint_ships(bitmap);
    paint_selection(bitmap);
    paint_other_ships_and_crew(bitmap);
    if (text_box_shown)
        paint_hover(bitmap);
}

void star_map_view::paint_ships(velk_bitmap& bitmap) {
    const double p = pixels_per_ly_;
    // Only ships in interstellar space in this universe are drawn here: the controlled ship in
    // white, the others in grey.
    const int w2 = bitmap.width() / 2, h2 = bitmap.height() / 2;
    const int32_t controlled = model_.ships.controlled_ship_id();
    model_.ships.for_each([&](DisplayShip* ship) {
        if (ship->location_type != SHIP_INTERSTELLAR || ship->universe != universe_)
            return;
        int x = 0, y = 0;
        if (!to_screen(w2 - std::floor((center_x_ - ship->interstellar_x) * p), &x) ||
            !to_screen(h2 - std::floor((ship->interstellar_y - center_y_) * p), &y))
            return;
        const velk_color color =
            ship->ship_id == controlled ? velk_color(255, 255, 255) : velk_color(128, 128, 128);
        draw_ship_glyph(bitmap, x, y, ship->heading, color);
    });
}

void star_map_view::paint_selection(velk_bitmap& bitmap) {
    if (!selected_)
        return;
    // c is half a cell and t a quarter, and cx, cy is the middle of the selected cell on screen;
    // at 41 px/LY, c = 20 and t = 10.
    const int p = pixels_per_ly_, c = p / 2, t = p / 4;
    int cx = 0, cy = 0;
    if (!to_screen(bitmap.width() / 2 - std::floor((center_x_ - double(selected_x_)) * p) + c, &cx) ||
        !to_screen(bitmap.height() / 2 - std::floor((double(selected_y_) - center_y_) * p) - c - 1, &cy))
        return;
    // Each side: a segment along it, 2t long, and a tick of t pointing outwards from its middle.
    const int segments[8][4] = {
        {cx - t, cy - c, cx + t, cy - c}, {cx, cy - c, cx, cy - c - t},     {cx - t, cy + c, cx + t, cy + c},
        {cx, cy + c, cx, cy + c + t},     {cx - c, cy - t, cx - c, cy + t}, {cx - c, cy, cx - c - t, cy},
        {cx + c, cy - t, cx + c, cy + t}, {cx + c, cy, cx + c + t, cy},
    };
    // The dark edge first, all round, so that no edge covers another segment's light line.
    for (const auto& s : segments)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    bitmap.draw_line(s[0] + dx, s[1] + dy, s[2] + dx, s[3] + dy, star_map_cell::cursor_dark);
    for (const auto& s : segments) bitmap.draw_line(s[0], s[1], s[2], s[3], star_map_cell::cursor_light);
}

void star_map_view::paint_other_ships_and_crew(velk_bitmap& bitmap) {
    // m is a sixth of a cell but at least 5 pixels. Each marker is four diagonal ticks that start
    // m from the point and reach 2m, with taller ticks for ships than for crew; at even scales the
    // marker moves one pixel left.
    const int p = pixels_per_ly_, m = std::max(p / 6, 5);
    const double w2 = bitmap.width() / 2, h2 = bitmap.height() / 2;
    auto ticks = [&](double wx, double wy, int reach_y, int far_y, velk_color color, int shift_x) {
        int x = 0, y = 0;
        if (!to_screen(w2 - (center_x_ - wx) * p, &x) || !to_screen(h2 - (wy - center_y_) * p, &y))
            return;
        x -= shift_x;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                bitmap.draw_line(x + sx * m, y + sy * reach_y, x + sx * 2 * m, y + sy * far_y, color);
    };
    // Ships skipped by paint_ships are marked here in cyan at their stored interstellar position.
    model_.ships.for_each([&](DisplayShip* ship) {
        if (ship->location_type == SHIP_INTERSTELLAR && ship->universe == universe_)
            return;
        ticks(ship->interstellar_x, ship->interstellar_y, m, 2 * m, velk_color(0, 255, 255),
              p % 2 == 0 ? 1 : 0);
    });
    // Crew on foot are marked in light blue at the middle of their cell; crew aboard a ship are
    // left out.
    model_.crew.for_each([&](personnel_entry_base* member) {
        if (member->aboard_ship_id != 0)
            return;
        ticks(member->location.x + 0.5, member->location.y + 0.5, m / 2, m, velk_color(128, 128, 255),
              p % 2 == 0 ? 1 : 0);
    });
}

void star_map_view::paint_hover(velk_bitmap& bitmap) {
    // x0, y0 is the bottom-left corner of the hovered cell, one pixel outside it, and x1, y1 the
    // opposite corner, so the brackets frame a square of p + 2 pixels; each arm is p/8 long.
    const int p = pixels_per_ly_, e = p / 8;
    int x0 = 0, y0 = 0;
    if (!to_screen(bitmap.width() / 2 - std::floor((center_x_ - double(hover_x_)) * p) - 1, &x0) ||
        !to_screen(bitmap.height() / 2 - std::floor((double(hover_y_) - center_y_) * p), &y0))
        return;
    const velk_color white(255, 255, 255);
    const int x1 = x0 + p + 1, y1 = y0 - p - 1;
    // Corner brackets: one arm along each edge that meets at the corner, pointing into the cell.
    for (int x : {x0, x1})
        for (int y : {y0, y1}) {
            const int into_x = x == x0 ? e : -e, into_y = y == y0 ? -e : e;
            bitmap.draw_line(x, y, x + into_x, y, white);
            bitmap.draw_line(x, y, x, y + into_y, white);
        }
}
