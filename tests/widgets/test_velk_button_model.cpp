/*
 * Tests the button state machine: each mouse event returns whether the look changed and whether a
 * command fires, and moves state among up, pressed and disabled. Push buttons fire on press and
 * pop up on release or leave. Toggle buttons flip on any press and stay pressed on leave.
 * current_image picks one of five images from state and hover, falling back when a hover image is
 * absent.
 */
#include "widgets/core/velk_button_model.h"

#include <gtest/gtest.h>

using image = velk_button_model::image_t;

TEST(velk_button_model, push_button_acts_on_press_and_not_on_release) {
    velk_button_model b;
    auto enter = b.mouse_enter();
    EXPECT_TRUE(enter.changed);
    EXPECT_FALSE(enter.command);
    // The command fires on press, so releasing afterwards must not fire a second one.
    auto down = b.left_down();
    EXPECT_TRUE(down.command);
    EXPECT_EQ(b.state, velk_button_model::pressed);
    auto up = b.left_up();
    EXPECT_FALSE(up.command);
    EXPECT_EQ(b.state, velk_button_model::up);
    b.left_down();
    b.mouse_leave();  // leaving puts a push button up
    EXPECT_EQ(b.state, velk_button_model::up);
    EXPECT_FALSE(b.hovering);
    EXPECT_FALSE(b.other_down().command);  // only toggle buttons take other buttons
}

TEST(velk_button_model, toggle_button_flips_on_any_press) {
    velk_button_model b;
    b.toggle_mode = true;
    EXPECT_TRUE(b.left_down().command);
    EXPECT_EQ(b.state, velk_button_model::pressed);
    EXPECT_FALSE(b.left_up().changed);
    b.mouse_enter();
    b.mouse_leave();  // leaving keeps a toggle pressed
    EXPECT_EQ(b.state, velk_button_model::pressed);
    // On a toggle button, another mouse button also fires and flips pressed back to up.
    EXPECT_TRUE(b.other_down().command);
    EXPECT_EQ(b.state, velk_button_model::up);
}

TEST(velk_button_model, disabled_button_ignores_the_mouse_unless_it_accepts_it) {
    velk_button_model b;
    b.set_enabled(false);
    EXPECT_FALSE(b.mouse_enter().changed);
    EXPECT_FALSE(b.left_down().command);
    EXPECT_EQ(b.state, velk_button_model::disabled);
    // accept_when_disabled lets a disabled button take hover and press events while its state
    // stays disabled.
    b.accept_when_disabled = true;
    EXPECT_TRUE(b.mouse_enter().changed);
    EXPECT_TRUE(b.left_down().command);
    EXPECT_EQ(b.state, velk_button_model::disabled);
    // Re-enabling resets the state to up and clears hovering.
    b.set_enabled(true);
    EXPECT_EQ(b.state, velk_button_model::up);
    EXPECT_FALSE(b.hovering);
}

TEST(velk_button_model, image_choice_by_state_hover_and_available_images) {
    struct image_case {
        int state;
        bool hovering, has_hover, has_pressed_hover;
        image expected;
    };
    // State 0 is up, 1 pressed and 2 disabled. Hovering falls back to the plain image when the
    // matching hover image is missing, for example pressed and hovering without a pressed-hover
    // image gives image_pressed.
    const image_case cases[] = {
        {0, false, true, true, image::image_normal},       {0, true, true, true, image::image_hover},
        {0, true, false, true, image::image_normal},       {1, false, true, true, image::image_pressed},
        {1, true, true, true, image::image_pressed_hover}, {1, true, true, false, image::image_pressed},
        {2, true, true, true, image::image_disabled},
    };
    for (const image_case& c : cases) {
        velk_button_model b;
        b.state = c.state;
        b.hovering = c.hovering;
        b.has_hover_image = c.has_hover;
        b.has_pressed_hover_image = c.has_pressed_hover;
        EXPECT_EQ(b.current_image(), c.expected)
            << c.state << c.hovering << c.has_hover << c.has_pressed_hover;
    }
}
