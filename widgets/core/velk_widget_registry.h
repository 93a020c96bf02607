// The registry of live widgets, and the broadcasts that reach all of them.
//
// Owner-drawn windows and OpenGL windows register themselves on construction and leave on
// destruction (widgets/wx/). The registry itself is toolkit-free so that theme and font changes, and
// their broadcasts, can be exercised without a display.
#pragma once

#include <vector>

class velk_widget_listener {
  public:
    enum kind_t { embedded_window, gl_window, other };

    virtual ~velk_widget_listener() = default;
    virtual kind_t listener_kind() const { return other; }

    virtual void on_button_font_changed() {}
    virtual void on_text_font_changed() {}
    virtual void on_theme_changed() {}
    virtual void on_style_changed() {}
    // The global tooltip switch changed; re-apply this widget's tooltip.
    virtual void on_tooltips_changed() {}
};

void velk_register_widget(velk_widget_listener* listener);
void velk_unregister_widget(velk_widget_listener* listener);
bool velk_widget_registered(const velk_widget_listener* listener);
const std::vector<velk_widget_listener*>& velk_registered_widgets();

// The global tooltip switch (configuration key button_tooltips); on at start.
bool velk_tooltips_enabled();

// Broadcasts. A listener that a broadcast destroys is not called afterwards; one that a broadcast
// creates is called from the next broadcast on.
void broadcast_tooltips(bool enabled);
void broadcast_button_font_changed();
void broadcast_text_font_changed();
void broadcast_theme_changed();  // embedded windows and OpenGL windows
void broadcast_style_changed();  // embedded windows only

// Empties the registry and turns tooltips on again, for tests.
void velk_widget_registry_reset_for_tests();
