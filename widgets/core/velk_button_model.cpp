/*
 * Tracks an image button's state (up, pressed, disabled) and hover flag through mouse events and
 * maps them to one of five images. Each handler saves the old state and hover, applies its change,
 * and finish reports whether a repaint is due and whether the command fires. A disabled button
 * ignores every event unless accept_when_disabled is set; then events pass, but the state stays
 * disabled. Push buttons press on left down and release on left up or leave; toggle buttons flip
 * on any button down.
 */
#include "widgets/core/velk_button_model.h"

// Enabling resets to up and not hovering even if the button was pressed; disabling leaves hovering
// as it was.
void velk_button_model::set_enabled(bool enabled) {
    if (enabled) {
        state = up;
        hovering = false;
    } else {
        state = disabled;
    }
}

velk_button_model::result velk_button_model::finish(int old_state, bool old_hovering, bool command) const {
    result r;
    r.changed = old_state != state || old_hovering != hovering;
    r.command = command;
    return r;
}

velk_button_model::result velk_button_model::mouse_enter() {
    if (ignores_mouse()) {
        return {};
    }
    const int old_state = state;
    const bool old_hovering = hovering;
    hovering = true;
    return finish(old_state, old_hovering, false);
}

velk_button_model::result velk_button_model::mouse_leave() {
    if (ignores_mouse()) {
        return {};
    }
    const int old_state = state;
    const bool old_hovering = hovering;
    hovering = false;
    // Leaving a held push button releases it without a command; a toggle button keeps its state.
    if (!toggle_mode && enabled()) {
        state = up;
    }
    return finish(old_state, old_hovering, false);
}

velk_button_model::result velk_button_model::left_down() {
    if (ignores_mouse()) {
        return {};
    }
    if (toggle_mode) {
        return other_down();
    }
    const int old_state = state;
    const bool old_hovering = hovering;
    if (enabled()) {
        state = pressed;
    }
    // The action happens on press. A disabled button that accepts the mouse still reports it.
    return finish(old_state, old_hovering, true);
}

velk_button_model::result velk_button_model::left_up() {
    if (ignores_mouse() || toggle_mode) {
        return {};
    }
    const int old_state = state;
    const bool old_hovering = hovering;
    if (enabled()) {
        state = up;
    }
    return finish(old_state, old_hovering, false);
}

velk_button_model::result velk_button_model::other_down() {
    if (ignores_mouse() || !toggle_mode) {
        return {};
    }
    const int old_state = state;
    const bool old_hovering = hovering;
    if (enabled()) {
        // Pressed becomes up and up becomes pressed; the command is reported either way, also for
        // a disabled button that accepts the mouse.
        state = (state == pressed) ? up : pressed;
    }
    return finish(old_state, old_hovering, true);
}

// A hover image is used only when one exists, otherwise the state's plain image; disabled and any
// other value given to set_state show the disabled image.
velk_button_model::image_t velk_button_model::current_image() const {
    switch (state) {
        case up:
            return (hovering && has_hover_image) ? image_hover : image_normal;
        case pressed:
            return (hovering && has_pressed_hover_image) ? image_pressed_hover : image_pressed;
        default:
            return image_disabled;
    }
}
