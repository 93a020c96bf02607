// What an image button does with the mouse, and which image it shows, apart from any window.
#pragma once

class velk_button_model {
  public:
    enum state_t : int { up = 0, pressed = 1, disabled = 2 };
    enum image_t : int { image_normal, image_hover, image_pressed, image_pressed_hover, image_disabled };

    // What a mouse event did: whether state or hovering changed (repaint), and whether the button's
    // command goes out now.
    struct result {
        bool changed = false;
        bool command = false;
    };

    int state = up;
    bool hovering = false;
    bool toggle_mode = false;
    bool accept_when_disabled = false;
    bool has_hover_image = false;
    bool has_pressed_hover_image = false;

    void set_state(int new_state) { state = new_state; }
    // Enabled puts the button up and not hovering; disabled puts it in state 2.
    void set_enabled(bool enabled);
    // Showing or hiding the button clears hovering.
    void shown_changed() { hovering = false; }

    result mouse_enter();
    result mouse_leave();
    result left_down();
    result left_up();
    // Middle or right button down: only toggle buttons react to them.
    result other_down();

    image_t current_image() const;

  private:
    bool ignores_mouse() const { return state == disabled && !accept_when_disabled; }
    bool enabled() const { return state != disabled; }
    result finish(int old_state, bool old_hovering, bool command) const;
};
