// What only the toolkit can show: pixels on the screen, glyphs from a real font, command events and
// the system clipboard. Runs under a virtual display.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "tests/support/pump_until.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_clipboard.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/main_focus.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_gl_window.h"
#include "widgets/wx/velk_image_button.h"
#include "widgets/wx/velk_wx_bitmap.h"
#include "widgets/wx/velk_wx_clipboard.h"

namespace {

class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_widgets_gui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override {
        velk_fonts_reset();
        wxEntryCleanup();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

// Lets the toolkit map and paint windows, until `done` holds or five seconds have passed.
bool pump_until(const std::function<bool()>& done) {
    return ::pump_until(
        done,
        [] {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        },
        std::chrono::seconds(5));
}

// What the window shows on the screen now.
wxImage grab(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    wxBitmap shot(size.GetWidth(), size.GetHeight(), 24);
    wxMemoryDC memory(shot);
    wxClientDC screen(window);
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

velk_color pixel(const wxImage& image, int x, int y) {
    return velk_color(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// An owner-drawn window whose rows have distinct colours, and which can scroll its picture.
class striped_window : public velk_embedded_window {
  public:
    explicit striped_window(wxWindow* parent) : velk_embedded_window(parent, wxID_ANY, "striped") {}
    void draw(velk_bitmap& bitmap) override {
        ++paints;
        if (!filled) {
            for (int y = 0; y < bitmap.height(); ++y) {
                bitmap.DrawFilledRectangle(0, y, bitmap.width() - 1, y, row_color(y));
            }
            filled = true;
        }
    }
    static velk_color row_color(int y) { return velk_color((y * 3) % 256, (y * 7) % 256, 100); }
    int paints = 0;
    bool filled = false;
};

class gui_test : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->Yield(true);
        velk_themes_reset_for_tests();
    }
    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(gui_test, pushed_bitmap_shows_its_pixels_and_a_ring_scroll_moves_them) {
    auto* window = new striped_window(frame);
    window->set_position_and_size(0, 0, 120, 100);
    ASSERT_TRUE(pump_until([&] { return window->paints > 0; }));
    wxImage shown = grab(window);
    for (int y : {0, 31, 32, 50, 99}) {
        EXPECT_EQ(pixel(shown, 60, y), striped_window::row_color(y)) << y;
    }
    // Scroll the picture up by 40 rows and paint the exposed rows white: only the exposed bands are
    // converted (none where cairo takes the pixels as they are), and the screen shows the picture moved.
    velk_bitmap& bitmap = window->backing_bitmap();
    bitmap.scroll_rows(40);
    bitmap.DrawFilledRectangle(0, 60, 119, 99, velk_color(255, 255, 255));
    const int before = window->paints;
    window->Refresh(false);
    ASSERT_TRUE(pump_until([&] { return window->paints > before; }));
    EXPECT_LT(window->strips_converted_last_paint(), 4);
    shown = grab(window);
    for (int y : {0, 10, 24, 25, 59}) {
        EXPECT_EQ(pixel(shown, 60, y), striped_window::row_color(y + 40)) << y;
    }
    EXPECT_EQ(pixel(shown, 60, 60), velk_color(255, 255, 255));
    EXPECT_EQ(pixel(shown, 60, 99), velk_color(255, 255, 255));
}

// GTK repaints every window under a changed one; those repaints copy the last drawing. Drawing anew
// waits for an asked-for refresh, or for the window to be shown again.
TEST_F(gui_test, only_asked_for_repaints_draw_anew) {
    auto* window = new striped_window(frame);
    window->set_position_and_size(0, 0, 120, 100);
    int paint_events = 0;
    window->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paint_events;
        event.Skip();
    });
    ASSERT_TRUE(pump_until([&] { return window->paints > 0 && paint_events > 0; }));
    const int draws = window->paints;
    const int events = paint_events;
    frame->Refresh();
    ASSERT_TRUE(pump_until([&] { return paint_events > events; }));
    EXPECT_EQ(window->paints, draws);
    EXPECT_EQ(pixel(grab(window), 60, 50), striped_window::row_color(50));

    window->Hide();
    window->Show();
    ASSERT_TRUE(pump_until([&] { return window->paints > draws; }));
    const int after_show = window->paints;
    window->refresh();
    ASSERT_TRUE(pump_until([&] { return window->paints > after_show; }));
}

TEST_F(gui_test, button_paints_its_theme_colours_and_acts_on_press) {
    set_button_theme_color(60);  // green
    auto* button = new velk_button(frame, 4242);
    button->set_position_and_size(10, 10, 90, 24);
    button->set_label("Scan");
    int commands = 0;
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { commands += e.GetId() == 4242; });
    ASSERT_TRUE(pump_until([&] { return button->IsShownOnScreen(); }));
    button->Update();
    wxTheApp->Yield(true);
    const velk_button_theme& theme = get_button_theme();
    wxImage shown = grab(button);
    EXPECT_EQ(pixel(shown, 6, 12), theme.colors[theme_normal_fill]);
    // Some label pixels are drawn in (nearly) the label colour.
    int label_pixels = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 20; x < 70; ++x) {
            label_pixels += pixel(shown, x, y).red > 200;
        }
    }
    EXPECT_GT(label_pixels, 10);

    button->handle_mouse_enter();
    button->handle_left_down();
    EXPECT_EQ(commands, 1);  // on press
    button->handle_left_up();
    EXPECT_EQ(commands, 1);  // not on release
    button->Update();
    wxTheApp->Yield(true);
    shown = grab(button);
    EXPECT_EQ(pixel(shown, 6, 12), theme.colors[theme_hover_fill]);
    EXPECT_EQ(pixel(shown, 45, 0), theme.colors[theme_hover_outline]);

    set_button_theme_color(0);  // the theme broadcast rebuilds the images
    button->Update();
    wxTheApp->Yield(true);
    shown = grab(button);
    EXPECT_EQ(pixel(shown, 6, 12), find_button_theme(0)->colors[theme_hover_fill]);
}

TEST_F(gui_test, fonts_render_glyphs_and_ignore_an_unchanged_size) {
    velk_font* font = get_text_font();
    int w = 0, h = 0;
    font->glyph_size('W', &w, &h);
    EXPECT_GT(w, 3);
    EXPECT_GT(h, 6);
    int brightest = 0;
    const velk_bitmap* glyph = font->glyph('W');
    ASSERT_NE(glyph, nullptr);
    for (int y = 0; y < glyph->height(); ++y) {
        for (int x = 0; x < glyph->width(); ++x) {
            brightest = std::max(brightest, glyph->get_color(x, y).green);
        }
    }
    EXPECT_GT(brightest, 200);
    font->glyph_size(' ', &w, &h);
    EXPECT_GT(w, 0);

    struct font_listener : velk_widget_listener {
        int text_changes = 0;
        void on_text_font_changed() override { ++text_changes; }
    } listener;
    velk_register_widget(&listener);
    set_text_font_size(get_text_font_size());
    EXPECT_EQ(listener.text_changes, 0);
    const int old_width = font->glyph_width('W');
    set_text_font_size(get_text_font_size() + 6);
    EXPECT_EQ(listener.text_changes, 1);
    EXPECT_GT(font->glyph_width('W'), old_width);
    set_text_font_size(9);
    velk_unregister_widget(&listener);
}

// Owner-drawn texts follow the main font: at twice its default size the button font doubles and the
// owner-drawn rows (action buttons, the control-change column) grow at least as much as its lines,
// so a label fits its row as at 100 %; the size the player chose for buttons is what is reported
// and kept, not the grown one.
TEST_F(gui_test, the_button_font_follows_the_main_font_at_200_percent) {
    struct font_listener : velk_widget_listener {
        int button_changes = 0;
        void on_button_font_changed() override { ++button_changes; }
    } listener;
    velk_register_widget(&listener);
    const int chosen = get_button_font_size();
    ASSERT_EQ(get_text_font_size(), default_text_font_points);
    int width = 0, line_at_100 = 0;
    get_button_font()->text_extent("show mining claim", &width, &line_at_100);
    set_text_font_size(18);
    EXPECT_EQ(display_text_scale_percent(), 200);
    EXPECT_EQ(get_button_font()->GetPointSize(), 2 * chosen);
    EXPECT_EQ(get_button_font_size(), chosen);
    EXPECT_EQ(button_font_as_chosen().GetPointSize(), chosen);
    EXPECT_EQ(listener.button_changes, 1);
    int line_at_200 = 0;
    get_button_font()->text_extent("show mining claim", &width, &line_at_200);
    EXPECT_LE(line_at_200 * 16, display_scaled(16) * line_at_100 + 16);
    set_button_font_size(12);
    EXPECT_EQ(get_button_font()->GetPointSize(), 24);
    set_text_font_size(7);  // a smaller main text never shrinks the buttons below their own size
    EXPECT_EQ(display_text_scale_percent(), 100);
    EXPECT_EQ(get_button_font()->GetPointSize(), 12);
    set_button_font_size(chosen);
    set_text_font_size(default_text_font_points);
    velk_unregister_widget(&listener);
}

// The glyphs are drawn side by side in one strip; each must be exactly what drawing it alone gives,
// also for a slanted font whose ink leans out of its cell.
TEST_F(gui_test, glyphs_from_the_strip_equal_glyphs_drawn_one_by_one) {
    auto alone = [](const wxFont& font, char code) {
        wxBitmap scratch(1, 1, 24);
        wxMemoryDC measure(scratch);
        measure.SetFont(font);
        wxCoord width = 0, height = 0;
        measure.GetTextExtent(wxString(code), &width, &height);
        wxBitmap picture(width, height, 24);
        {
            wxMemoryDC dc(picture);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(*wxWHITE);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            dc.DrawText(wxString(code), 0, 0);
        }
        return picture.ConvertToImage();
    };
    const velk_font plain(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
    const velk_font slanted(wxFont(wxFontInfo(17).Family(wxFONTFAMILY_ROMAN).Italic().Bold()));
    for (const velk_font* font : {&plain, &slanted})
        for (char code : {'!', 'A', 'W', 'f', 'g', 'j', '~'}) {
            const wxImage expected = alone(*font, code);
            const velk_bitmap* glyph = font->glyph(code);
            ASSERT_NE(glyph, nullptr) << code;
            ASSERT_EQ(glyph->width(), expected.GetWidth()) << code;
            ASSERT_EQ(glyph->height(), expected.GetHeight()) << code;
            for (int y = 0; y < glyph->height(); ++y)
                for (int x = 0; x < glyph->width(); ++x)
                    ASSERT_EQ(glyph->get_color(x, y), pixel(expected, x, y))
                        << code << " at " << x << ", " << y;
        }
}

// Every colour channel of every pixel survives the trip to a toolkit bitmap and back, at widths that
// are and are not a multiple of the toolkit's row alignment.
TEST_F(gui_test, bitmaps_keep_every_pixel_through_the_toolkit) {
    for (const int width : {1, 3, 64, 257}) {
        velk_bitmap picture(width, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x)
                picture.row(y)[x] = 0xff000000u | uint32_t(x * 7 + y) << 16 | uint32_t(x * 13 % 256) << 8 |
                                    uint32_t((x + 31 * y) % 256);
        const velk_bitmap back = velk_bitmap_from_wx(velk_bitmap_to_wx(picture));
        ASSERT_EQ(back.width(), width);
        ASSERT_EQ(back.height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(back.row(y)[x] & 0xffffffu, picture.row(y)[x] & 0xffffffu) << width << " " << x << "," << y;
    }
}

TEST_F(gui_test, clipboard_round_trips_unicode_text) {
    velk_install_wx_clipboard();
    ASSERT_TRUE(set_clipboard_data(L"velk \u00e9\u20ac"));
    std::wstring back;
    ASSERT_TRUE(get_clipboard_data(&back));
    EXPECT_EQ(back, L"velk \u00e9\u20ac");
    velk_set_clipboard_backend(nullptr);
}

namespace {

class clearing_gl_window : public velk_gl_window {
  public:
    explicit clearing_gl_window(wxWindow* parent) : velk_gl_window(parent, wxID_ANY, "test gl") {}
    void draw_gl() override {
        init_gl();
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadPixels(4, 4, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, read_back);
        depth_test = glIsEnabled(GL_DEPTH_TEST);
        ++draws;
    }
    unsigned char read_back[3] = {};
    GLboolean depth_test = GL_FALSE;
    int draws = 0;
};

}  // namespace

TEST_F(gui_test, gl_window_paints_through_its_draw_operation_with_the_base_setup) {
    auto* gl = new clearing_gl_window(frame);
    gl->set_position_and_size(0, 0, 64, 48);
    if (!pump_until([&] { return gl->draws > 0; })) {
        GTEST_SKIP() << "no OpenGL drawable on this display";
    }
    EXPECT_EQ(gl->read_back[0], 0);
    EXPECT_EQ(gl->read_back[1], 255);
    EXPECT_EQ(gl->depth_test, GL_TRUE);
    EXPECT_NEAR(gl->apparent_size_pixels({0.0, 0.0, -8.0}, 1.0), 57.3 / 10.0 * 64.0 / 45.0, 1e-9);
}

namespace {

// Keys as the toolkit delivers them to the window that has the focus: a key-down, then (when
// nothing took it) the character.
void press(wxWindow* window, int key_code, wxChar character, bool ctrl = false) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.SetEventObject(window);
    down.m_keyCode = key_code;
    down.m_uniChar = character;
    down.m_controlDown = ctrl;
    if (window->GetEventHandler()->ProcessEvent(down))
        return;
    wxKeyEvent typed(wxEVT_CHAR);
    typed.SetEventObject(window);
    typed.m_keyCode = character ? int(character) : key_code;
    typed.m_uniChar = character;
    typed.m_controlDown = ctrl;
    window->GetEventHandler()->ProcessEvent(typed);
}

}  // namespace

TEST_F(gui_test, keys_and_clicks_in_other_children_go_to_the_main_input_line) {
    auto* input = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 250), wxSize(400, 30), wxTE_MULTILINE);
    auto* text = new striped_window(frame);
    text->set_position_and_size(0, 0, 400, 240);
    int entered = 0;
    std::string copied_in;
    input->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN) {
            ++entered;
            return;
        }
        event.Skip();
    });
    text->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'C' && event.ControlDown()) {
            copied_in = "text";
            return;
        }
        event.Skip();
    });
    set_main_focus_target(frame, input);
    take_focus_request();

    // A click (a finished selection) hands the focus back.
    text->SetFocus();
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(take_focus_request());
    EXPECT_FALSE(take_focus_request()) << "once";

    // Typed while the other window has the focus: the characters and Enter reach the input line.
    for (wxChar c : wxString("Look")) press(text, wxToupper(c), c);
    press(text, WXK_BACK, 0);
    press(text, 'K', 'k');
    press(text, WXK_RETURN, 0);
    EXPECT_EQ(input->GetValue(), "Look");
    EXPECT_EQ(entered, 1);
    // Ctrl+C stays where the selection is.
    press(text, 'C', 0, true);
    EXPECT_EQ(copied_in, "text");
    EXPECT_EQ(input->GetValue(), "Look");

    // A window of another top-level window keeps its keys.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    auto* field = new wxTextCtrl(other, wxID_ANY);
    press(field, 'X', 'x');
    EXPECT_EQ(input->GetValue(), "Look");
    take_focus_request();
    transfer_focus_main(field);
    EXPECT_FALSE(take_focus_request());
    other->Destroy();
    set_main_focus_target(nullptr, nullptr);
}
