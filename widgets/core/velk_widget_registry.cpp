/*
 * Keeps a process-wide list of widget listeners and a tooltip switch, and sends each notification
 * to the listeners. Null and already-listed pointers are not added, and unregistering removes
 * every copy. Each broadcast walks a copy of the list and checks each listener is still registered
 * before calling it. The style broadcast skips gl_window listeners; the others reach every kind.
 */
#include "widgets/core/velk_widget_registry.h"

#include <algorithm>
#include "foundation/test_resets.h"

namespace {

struct registry_state {
    std::vector<velk_widget_listener*> listeners;
    bool tooltips = true;
};

// A function-local static, built on the first call, so any file's startup code can register before
// this file's globals exist.
registry_state& state() {
    static registry_state instance;
    return instance;
}

// Calls `action` on every listener of an accepted kind that is still registered when its turn
// comes; listeners added meanwhile wait for the next broadcast.
template <typename Accept, typename Action>
void for_each_listener(Accept accept, Action action) {
    // A copy, because callbacks may register or unregister and would otherwise invalidate the loop
    // over the live vector.
    const std::vector<velk_widget_listener*> snapshot = state().listeners;
    for (velk_widget_listener* listener : snapshot) {
        if (velk_widget_registered(listener) && accept(listener->listener_kind())) {
            action(listener);
        }
    }
}

bool any_kind(velk_widget_listener::kind_t) {
    return true;
}

}  // namespace

void velk_register_widget(velk_widget_listener* listener) {
    if (listener && !velk_widget_registered(listener)) {
        state().listeners.push_back(listener);
    }
}

void velk_unregister_widget(velk_widget_listener* listener) {
    auto& list = state().listeners;
    // Erase-remove drops every matching entry; an absent or null pointer leaves the list
    // unchanged.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

bool velk_widget_registered(const velk_widget_listener* listener) {
    const auto& list = state().listeners;
    return std::find(list.begin(), list.end(), listener) != list.end();
}

const std::vector<velk_widget_listener*>& velk_registered_widgets() {
    return state().listeners;
}

bool velk_tooltips_enabled() {
    return state().tooltips;
}

void broadcast_tooltips(bool enabled) {
    // Stored before the broadcast so listeners that read velk_tooltips_enabled() see the new
    // value.
    state().tooltips = enabled;
    for_each_listener(any_kind, [](velk_widget_listener* l) { l->on_tooltips_changed(); });
}

void broadcast_button_font_changed() {
    for_each_listener(any_kind, [](velk_widget_listener* l) { l->on_button_font_changed(); });
}

void broadcast_text_font_changed() {
    for_each_listener(any_kind, [](velk_widget_listener* l) { l->on_text_font_changed(); });
}

void broadcast_theme_changed() {
    for_each_listener(any_kind, [](velk_widget_listener* l) { l->on_theme_changed(); });
}

void broadcast_style_changed() {
    for_each_listener(
        [](velk_widget_listener::kind_t kind) { return kind != velk_widget_listener::gl_window; },
        [](velk_widget_listener* l) { l->on_style_changed(); });
}

void velk_widget_registry_reset_for_tests() {
    state().listeners.clear();
    state().tooltips = true;
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
[[maybe_unused]] const bool velk_widget_registry_reset_registered = register_reset_for_tests(
    reset_layer::widgets, "velk_widget_registry", &velk_widget_registry_reset_for_tests);
}  // namespace
