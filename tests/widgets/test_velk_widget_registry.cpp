/*
 * Tests the widget registry, which holds listeners by pointer and calls each registered one once
 * per broadcast, whatever its kind. It also keeps the tooltips setting that velk_tooltips_enabled
 * reads back. The fixture resets the registry before and after each test, so registrations never
 * leak between tests. The second test changes the registry while a broadcast is under way.
 */
#include "widgets/core/velk_widget_registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct recording_listener : velk_widget_listener {
    kind_t kind = embedded_window;
    int button_fonts = 0, text_fonts = 0, tooltips = 0;
    // Runs inside the text-font callback, so a test can change the registry while a broadcast is
    // still going.
    std::function<void()> on_text;
    kind_t listener_kind() const override { return kind; }
    void on_button_font_changed() override { ++button_fonts; }
    void on_text_font_changed() override {
        ++text_fonts;
        if (on_text) {
            on_text();
        }
    }
    void on_tooltips_changed() override { ++tooltips; }
};

class velk_widget_registry_test : public ::testing::Test {
  protected:
    void SetUp() override { velk_widget_registry_reset_for_tests(); }
    void TearDown() override { velk_widget_registry_reset_for_tests(); }
};

}  // namespace

TEST_F(velk_widget_registry_test, broadcasts_reach_every_registered_widget_of_both_kinds) {
    recording_listener a, b;
    b.kind = velk_widget_listener::gl_window;
    velk_register_widget(&a);
    velk_register_widget(&b);
    velk_register_widget(&a);  // twice is once
    broadcast_button_font_changed();
    broadcast_text_font_changed();
    broadcast_tooltips(false);
    EXPECT_FALSE(velk_tooltips_enabled());
    EXPECT_EQ(a.button_fonts, 1);
    EXPECT_EQ(b.button_fonts, 1);
    EXPECT_EQ(b.text_fonts, 1);
    EXPECT_EQ(a.tooltips, 1);
    EXPECT_EQ(b.tooltips, 1);
    velk_unregister_widget(&a);
    broadcast_text_font_changed();
    // a stays at 1 because it was unregistered before this broadcast, while b reaches 2.
    EXPECT_EQ(a.text_fonts, 1);
    EXPECT_EQ(b.text_fonts, 2);
}

TEST_F(velk_widget_registry_test, a_widget_destroyed_during_a_broadcast_is_not_called) {
    auto first = std::make_unique<recording_listener>();
    auto victim = std::make_unique<recording_listener>();
    recording_listener* victim_raw = victim.get();
    recording_listener late;
    // While the broadcast is still running, first's callback unregisters and frees the victim,
    // then registers late.
    first->on_text = [&] {
        velk_unregister_widget(victim_raw);
        victim.reset();
        velk_register_widget(&late);
    };
    velk_register_widget(first.get());
    velk_register_widget(victim_raw);
    broadcast_text_font_changed();  // would use a freed listener if it were called
    EXPECT_EQ(first->text_fonts, 1);
    EXPECT_EQ(late.text_fonts, 0);  // joins from the next broadcast on
    broadcast_text_font_changed();
    EXPECT_EQ(late.text_fonts, 1);
}
