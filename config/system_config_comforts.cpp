// The player's comforts in the system configuration: reconnecting after a lost connection, the
// divider between the game area and the text area, and the main window's geometry. Like the
// deployment settings they are optional leaves after the others, written only when set, so a file
// without them stays byte for byte as before.
#include <cstring>

#include "config/system_config.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"

namespace {

// Far beyond any screen: a value outside is a broken file, not a window.
constexpr int max_coordinate = 100000;

int clamp_coordinate(int value) {
    return value < -max_coordinate ? -max_coordinate : value > max_coordinate ? max_coordinate : value;
}

}  // namespace

void velk_client_system_config::set_window_geometry(const saved_window_geometry& geometry) {
    window_geometry_.x = clamp_coordinate(geometry.x);
    window_geometry_.y = clamp_coordinate(geometry.y);
    window_geometry_.width = geometry.width > 0 ? clamp_coordinate(geometry.width) : 0;
    window_geometry_.height = geometry.height > 0 ? clamp_coordinate(geometry.height) : 0;
    window_geometry_.maximized = geometry.maximized;
}

bool velk_client_system_config::read_comfort_leaf(velk_xml_reader& reader, const char* tag) {
    int value = 0;
    saved_window_geometry geometry = window_geometry_;
    int* field = strcmp(tag, "window_x") == 0        ? &geometry.x
                 : strcmp(tag, "window_y") == 0      ? &geometry.y
                 : strcmp(tag, "window_width") == 0  ? &geometry.width
                 : strcmp(tag, "window_height") == 0 ? &geometry.height
                                                     : nullptr;
    if (field != nullptr) {
        if (reader.read_data(field)) {
            set_window_geometry(geometry);
        }
        return true;
    }
    if (strcmp(tag, "window_maximized") == 0) {
        if (reader.read_data(&value)) {
            window_geometry_.maximized = (value & 1) != 0;
        }
        return true;
    }
    if (strcmp(tag, "auto_reconnect") == 0) {
        if (reader.read_data(&value)) {
            auto_reconnect_ = (value & 1) != 0;
        }
        return true;
    }
    if (strcmp(tag, "text_divider") == 0) {
        if (reader.read_data(&value)) {
            set_text_divider(value > max_coordinate ? 0 : value);
        }
        return true;
    }
    if (strcmp(tag, "text_divider_share") == 0) {
        if (reader.read_data(&value)) {
            set_text_divider_share(value);
        }
        return true;
    }
    if (strcmp(tag, "split_view_off") == 0) {
        if (reader.read_data(&value)) {
            split_view_off_ = (value & 1) != 0;
        }
        return true;
    }
    return false;
}

void velk_client_system_config::write_comfort_leaves(velk_xml_writer& writer) const {
    if (auto_reconnect_) {
        writer.write_leaf("auto_reconnect", 1);
    }
    if (text_divider_share_ > 0) {
        writer.write_leaf("text_divider_share", text_divider_share_);
    } else if (text_divider_ > 0) {
        writer.write_leaf("text_divider", text_divider_);
    }
    if (split_view_off_) {
        writer.write_leaf("split_view_off", 1);
    }
    if (window_geometry_.valid()) {
        writer.write_leaf("window_x", window_geometry_.x);
        writer.write_leaf("window_y", window_geometry_.y);
        writer.write_leaf("window_width", window_geometry_.width);
        writer.write_leaf("window_height", window_geometry_.height);
        if (window_geometry_.maximized) {
            writer.write_leaf("window_maximized", 1);
        }
    }
}
