// What only the toolkit can show: the windows created standalone, fed text, painted, and driven by
// toolkit mouse and key events.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_channel_window.h"
#include "text/wx/velk_input_window.h"
#include "widgets/core/velk_clipboard.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {

// Starts the toolkit once for the whole test binary and shuts it down after the last test.
class wx_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        // These are static so that the argument count and strings stay alive after SetUp returns.
        static int argc = 1;
        static char name[] = "test_text_windows";
        static char* argv[] = {name, nullptr};
        // The application object is installed before `wxEntryStart`, so that call sets up this
        // instance.
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

class text_windows_test : public ::testing::Test {
  protected:
    void SetUp() override {
        velk_set_clipboard_backend(nullptr);
        // Each test builds its windows inside a fresh 700 × 500 frame.
        frame = new wxFrame(nullptr, wxID_ANY, "text windows", wxDefaultPosition, wxSize(700, 500));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        // `Destroy` on a top-level frame deletes it later. Running idle processing here carries
        // that out before the next test builds its frame.
        wxTheApp->ProcessIdle();
    }
    // The event is built by hand and handed straight to the window's handler, so it takes effect
    // at once. Wheel rotation is counted against a delta of 120, so a rotation of 120 is one
    // notch.
    static void send_mouse(wxWindow* window, wxEventType type, int x, int y, bool left, int rotation = 0) {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = left;
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Only builds the key-down event. Callers decide whether to send it through the handler or
    // call a key method directly.
    static wxKeyEvent key(int code, bool ctrl = false, bool shift = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        event.m_shiftDown = shift;
        return event;
    }

    wxFrame* frame = nullptr;
};

// A row's pixels that are clearly of one colour: red (r high, g and b low) and so on.
int count_pixels(const velk_bitmap& bitmap, int y0, int y1, bool (*match)(velk_color)) {
    int n = 0;
    for (int y = std::max(0, y0); y <= y1 && y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (match(bitmap.get_color(x, y)))
                ++n;
    return n;
}
// The thresholds accept antialiased glyph pixels but reject grey and white border pixels.
bool reddish(velk_color c) {
    return c.red > 120 && c.green < 40 && c.blue < 40;
}
bool greenish(velk_color c) {
    return c.green > 120 && c.red < 40 && c.blue < 40;
}

TEST_F(text_windows_test, a_display_fed_text_paints_its_rows_in_their_colours) {
    auto* display = new velk_ansi_display(frame, wxID_ANY, "main");
    display->set_position_and_size(0, 0, 600, 300);
    display->xdisplay_ansi_text("\x1b[31mREDREDRED\n\x1b[32mGREENGREEN");
    wxTheApp->ProcessIdle();
    display->Update();
    const velk_bitmap& bitmap = display->render();
    const int lh = display->model().line_height();
    const int e = display->model().border_thickness();
    // The newest row (the green one) sits one line height, the border and one more pixel above the
    // bottom. The red row is the line above it.
    const int newest_top = 300 - lh - e - 1;
    EXPECT_GT(count_pixels(bitmap, newest_top, newest_top + lh - 1, greenish), 20);
    EXPECT_EQ(count_pixels(bitmap, newest_top, newest_top + lh - 1, reddish), 0);
    EXPECT_GT(count_pixels(bitmap, newest_top - lh, newest_top - 1, reddish), 20);
    // Nothing coloured appears above the two rows, down to the inside of the top border.
    EXPECT_EQ(count_pixels(bitmap, e, newest_top - lh - 1, reddish) +
                  count_pixels(bitmap, e, newest_top - lh - 1, greenish),
              0);
    // The frame: white outer line, grey inner line while following.
    EXPECT_EQ(bitmap.get_color(0, 150), velk_color(255, 255, 255));
    EXPECT_EQ(bitmap.get_color(1, 150), velk_color(128, 128, 128));
}

TEST_F(text_windows_test, long_lines_wrap_left_of_the_scroll_bar) {
    auto* display = new velk_ansi_display(frame, wxID_ANY, "main");
    display->set_position_and_size(0, 0, 600, 300);
    const int bar = display->scroll_bar()->GetSize().GetWidth();
    const int e = display->model().border_thickness();
    ASSERT_GT(bar, 0);
    // The wrap width leaves room for the scroll bar and a border on both sides.
    EXPECT_EQ(display->model().wrap_width(), 600 - bar - 2 * e);
    // 300 W's cannot fit on one row, so the text wraps and fills the width up to the bar.
    display->xdisplay_ansi_text((std::string(300, 'W') + "\n").c_str());
    const velk_bitmap& bitmap = display->render();
    // Nothing is drawn under the bar (the border stays left of it, the text inside the border).
    for (int x = 600 - bar; x < 600; ++x)
        for (int y = e; y < 300 - e; ++y)
            ASSERT_EQ(bitmap.get_color(x, y), velk_color(0, 0, 0)) << x << "," << y;
    // With the bar hidden the text takes its place again.
    display->set_scrollbar_shown(false);
    // Hiding the bar gives its width back to the text.
    EXPECT_EQ(display->model().wrap_width(), 600 - 2 * e);
    EXPECT_FALSE(display->scroll_bar()->IsShown());
}

TEST_F(text_windows_test, a_window_too_small_for_its_scroll_bar_hides_it) {
    // Sized below its minimum, the toolkit's bar logs a critical error at every layout.
    auto* display = new velk_ansi_display(frame, wxID_ANY, "main");
    const wxSize minimum = display->scroll_bar()->GetBestSize();
    // The window is made one pixel shorter than the bar's best height, which is enough to hide the
    // bar.
    display->set_position_and_size(0, 0, 300, std::max(1, minimum.GetHeight() - 1));
    EXPECT_FALSE(display->scroll_bar()->IsShown());
    EXPECT_EQ(display->model().wrap_width(), 300 - 2 * display->model().border_thickness());
    // At 200 pixels high the bar fits again, and it is shown at least at its best height.
    display->set_position_and_size(0, 0, 300, 200);
    EXPECT_TRUE(display->scroll_bar()->IsShown());
    EXPECT_GE(display->scroll_bar()->GetSize().GetHeight(), minimum.GetHeight());
}

TEST_F(text_windows_test, wheel_page_up_and_a_drag_freeze_and_a_resize_returns_to_the_newest_text) {
    auto* display = new velk_ansi_display(frame, wxID_ANY, "main");
    display->set_position_and_size(0, 0, 600, 300);
    // With 200 lines, the view can scroll well away from the newest row.
    for (int i = 0; i < 200; ++i) display->xdisplay_ansi_text(("line " + std::to_string(i) + "\n").c_str());
    velk_textctrl_model& model = display->model();
    const int64_t newest = model.last_row();

    // One wheel notch up freezes the view three rows above the newest.
    send_mouse(display, wxEVT_MOUSEWHEEL, 10, 10, false, 120);
    EXPECT_TRUE(model.frozen());
    EXPECT_EQ(model.anchor_row(), newest - 3);
    display->render();
    EXPECT_EQ(display->backing_bitmap().get_color(0, 150), velk_color(255, 0, 0));  // frozen frame

    wxKeyEvent page_up = key(WXK_PAGEUP);
    display->GetEventHandler()->ProcessEvent(page_up);
    // Page Up moves half of the visible rows further from wherever the view already was.
    EXPECT_EQ(model.anchor_row(), newest - 3 - model.visible_rows() / 2);

    display->jump_to_bottom();
    ASSERT_TRUE(model.following());
    const int lh = model.line_height();
    send_mouse(display, wxEVT_LEFT_DOWN, 2, 300 - 3 * lh + 2, true);
    send_mouse(display, wxEVT_MOTION, 8 * 40, 300 - 2 * lh + 2, true);
    send_mouse(display, wxEVT_LEFT_UP, 8 * 40, 300 - 2 * lh + 2, false);
    EXPECT_TRUE(model.frozen());
    EXPECT_TRUE(model.selection_active());
    std::string copied;
    // The test expects the selected text on the clipboard after the release without any copy
    // command, starting with its first full line.
    get_clipboard_text_utf8(&copied);
    EXPECT_EQ(copied.substr(0, 9), "line 198\n");

    display->xdisplay_ansi_text("more\n");
    // Text that arrives while frozen does not move the view.
    EXPECT_EQ(model.anchor_row(), newest);  // frozen: the view stays
    // A resize ends the freeze and jumps back to the newest row.
    display->set_position_and_size(0, 0, 500, 250);
    EXPECT_TRUE(model.following());
    EXPECT_EQ(model.anchor_row(), model.last_row());
}

class recording_input : public velk_command_line_input {
  public:
    explicit recording_input(wxWindow* parent) : velk_command_line_input(parent, wxID_ANY) {}
    // Records each command instead of sending it anywhere.
    int command_entered(const std::string& text) override {
        sent.push_back(text);
        return 1;
    }
    std::vector<std::string> sent;
};

// An input line in its window at the bottom of the frame, with the keyboard.
recording_input* make_recording_input(wxFrame* frame) {
    velk_input_window* window = new velk_input_window(
        frame, wxID_ANY, "main input window",
        [](wxWindow* parent) -> velk_command_line_input* { return new recording_input(parent); });
    window->set_position_and_size(0, 400, 600, 40);
    auto* input = static_cast<recording_input*>(window->editor());
    // The editor takes the focus so that it gets the key events these tests send.
    input->SetFocus();
    return input;
}

TEST_F(text_windows_test, enter_history_and_push_through_in_the_input_line) {
    recording_input* input = make_recording_input(frame);
    auto press = [&](int code, bool ctrl = false) {
        wxKeyEvent event = key(code, ctrl);
        // Key-down goes straight to the editor's key handler, and the matching key-up goes through
        // the event handler, as a real key press would.
        input->handle_key_down(event);
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        input->GetEventHandler()->ProcessEvent(up);
    };
    input->ChangeValue("look");
    input->SetInsertionPointEnd();
    press(WXK_RETURN);
    input->ChangeValue("scan");
    input->SetInsertionPointEnd();
    press(WXK_RETURN);
    EXPECT_EQ(input->sent, (std::vector<std::string>{"look", "scan"}));
    EXPECT_EQ(input->line_text(), "");
    input->ChangeValue("typing");
    input->SetInsertionPointEnd();
    press(WXK_UP);
    EXPECT_EQ(input->line_text(), "scan");
    press(WXK_UP);
    EXPECT_EQ(input->line_text(), "look");
    press(WXK_DOWN);
    press(WXK_DOWN);
    // Two steps down return to the half-typed "typing", as with the bare history.
    EXPECT_EQ(input->line_text(), "typing");

    input->set_push_through(true);
    input->ChangeValue("north");
    input->SetInsertionPointEnd();
    press(WXK_RETURN);
    EXPECT_EQ(input->line_text(), "north");  // kept, selected
    press(WXK_RETURN);
    EXPECT_EQ(input->sent.back(), "north");
    // Four sends: "look", "scan", and "north" twice. The history still holds "north" only once,
    // above "scan".
    EXPECT_EQ(input->sent.size(), 4u);
    EXPECT_EQ(input->history().current().slot(2), "north");
    EXPECT_EQ(input->history().current().slot(3), "scan");

    input->select_history("disconnected");
    input->clear_line();
    press(WXK_UP);
    // The "disconnected" list gives "connect" even though nothing in this test recorded it.
    EXPECT_EQ(input->line_text(), "connect");
}

// A password typed with the game's echo off reaches the server, and nothing that a screen reader, the
// clipboard or the history can read ever holds it: the line shows stars.
TEST_F(text_windows_test, a_masked_line_holds_only_stars_and_sends_the_password) {
    recording_input* input = make_recording_input(frame);
    auto press = [&](int code, bool ctrl = false) {
        wxKeyEvent event = key(code, ctrl);
        input->handle_key_down(event);
    };
    auto type = [&](const wxString& text) {
        for (wxUniChar c : text) {
            wxKeyEvent event(wxEVT_CHAR);
            event.m_uniChar = c;
            // Characters outside ASCII have no key code, so only the Unicode field carries them.
            event.m_keyCode = c < 128 ? int(c) : WXK_NONE;
            input->handle_char(event);
        }
    };
    input->ChangeValue("look");
    input->SetInsertionPointEnd();
    press(WXK_RETURN);
    // "se" is already in the line when masking starts, and it becomes part of the password.
    input->ChangeValue("se");  // typed before the prompt came
    input->set_masked();
    // Masking immediately replaces what is shown with one star per character.
    EXPECT_EQ(input->line_text(), "**");
    type(wxString::FromUTF8("cr\xC3\xA9tX"));
    press(WXK_BACK);
    press(WXK_LEFT);
    press(WXK_UP);  // no history while masked
    type("!");
    // Seven stars: "secrét" plus "!", with é counting as one character.
    EXPECT_EQ(input->line_text(), "*******");
    press(WXK_RETURN);
    // The sent text ends in "t!", so the Left arrow did not move the insertion point for "!".
    EXPECT_EQ(input->sent.back(), "secr\xC3\xA9t!");
    EXPECT_EQ(input->line_text(), "");
    input->clear_masked();
    press(WXK_UP);
    // After unmasking, the newest command in the history is still "look".
    EXPECT_EQ(input->line_text(), "look");  // the password was never recorded
}

TEST_F(text_windows_test, channel_tabs_appear_in_name_order_and_mark_new_text) {
    velk_channel_window channels(frame);
    channels.set_rect(0, 0, 600, 200);
    channels.display_tilde_text("trade", "\n~Rselling~O ore", 16);
    channels.display_tilde_text("alpha", "\nhello", 6);
    // Two channels plus the "(all)" tab, which is listed first; the channel tabs follow in name
    // order.
    ASSERT_EQ(channels.tab_list().tabs().size(), 3u);
    auto name_of = [&](size_t i) {
        return static_cast<const velk_tabbed_window_single_panel*>(channels.tab_list().tabs()[i])->name;
    };
    EXPECT_EQ(name_of(0), "(all)");
    EXPECT_EQ(name_of(1), "alpha");
    EXPECT_EQ(name_of(2), "trade");
    velk_channel_window_panel* trade = channels.find_or_create_channel("trade", false);
    EXPECT_NE(channels.current(), trade);
    // The tab that is not selected is highlighted because new text arrived in it.
    EXPECT_TRUE(trade->tab_button->highlighted());
    EXPECT_EQ(trade->display->model().store().row_text(size_t(trade->display->model().last_row())),
              "selling ore");
    channels.select(trade);
    EXPECT_TRUE(trade->display->IsShown());
    // Frozen, the tab's own border opens under its button, joining tab and text.
    trade->display->freeze_scrollback();
    const velk_bitmap& bitmap = trade->display->render();
    wxRect button = trade->tab_button->rect_in_holder();
    int display_x = channels.panel_parent()->GetPosition().x + trade->display->GetPosition().x;
    // The button's middle and a point 10 pixels past its right edge are converted into the
    // display's x coordinates.
    int under = button.GetLeft() + button.GetWidth() / 2 - display_x;
    int beside = button.GetRight() + 10 - display_x;
    ASSERT_LT(beside, bitmap.width());
    for (int y = 0; y < trade->display->model().border_thickness(); ++y) {
        // Under the button the border is left black on every border row. Beside it the border is
        // drawn.
        EXPECT_EQ(bitmap.get_color(under, y), velk_color(0, 0, 0)) << y;
        EXPECT_NE(bitmap.get_color(beside, y), velk_color(0, 0, 0)) << y;
    }
    // The border starts again exactly at the button's left edge, in the red used while frozen.
    EXPECT_EQ(bitmap.get_color(button.GetLeft() - display_x, 0), velk_color(255, 0, 0));
    EXPECT_TRUE(channels.all_panel()->display->ansi().plain_export().find("hello") != std::string::npos);
    // Clearing removes every tab, and the default panel is shown again.
    channels.clear_tabs();
    EXPECT_TRUE(channels.tab_list().tabs().empty());
    EXPECT_TRUE(static_cast<velk_channel_window_panel*>(channels.default_panel())->display->IsShown());
}

// Lets the toolkit deliver whatever paint, size and idle events are waiting.
void pump_events() {
    // Five rounds give events posted during one round a chance to be handled in the next.
    for (int round = 0; round < 5; ++round) {
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(text_windows_test, deleting_a_tabbed_window_with_tabs_takes_its_windows_on_the_parent_along) {
    // Child windows are counted before and after, because the channel window creates some of its
    // windows directly on the frame.
    const size_t children_before = frame->GetChildren().GetCount();
    auto* channels = new velk_channel_window(frame);
    channels->set_rect(0, 0, 600, 200);
    channels->display_tilde_text("alpha", "\nhello", 6);
    channels->display_tilde_text("trade", "\nore", 4);
    channels->select(channels->find_or_create_channel("trade", false));
    frame->Refresh();
    frame->Update();
    pump_events();
    ASSERT_GT(frame->GetChildren().GetCount(), children_before);

    // Deleting the channel window also removes the windows it created on the frame, bringing the
    // count back to where it started.
    delete channels;
    EXPECT_EQ(frame->GetChildren().GetCount(), children_before);
    // Anything left behind would paint from the deleted window here (a fault under the sanitizer).
    frame->Refresh();
    frame->Update();
    pump_events();
}

}  // namespace

namespace {

// Ink (anything not black) in the columns [x0, x1) of rows [y0, y1].
int ink_in(const velk_bitmap& bitmap, int x0, int x1, int y0, int y1) {
    // Counts pixels that are not black in columns x0 up to but not including x1, and rows y0
    // through y1 inclusive, clamped to the bitmap.
    int n = 0;
    for (int y = std::max(0, y0); y <= y1 && y < bitmap.height(); ++y)
        for (int x = std::max(0, x0); x < x1 && x < bitmap.width(); ++x)
            if (bitmap.get_color(x, y) != velk_color(0, 0, 0))
                ++n;
    return n;
}

TEST_F(text_windows_test, letters_beyond_ascii_show_in_the_main_window_and_a_channel_tab) {
    // A line of multi-byte UTF-8: accented letters, an em dash, curly quotes, CJK, an emoji, a
    // combining accent and a private-use character.
    const std::string line =
        "caf\xC3\xA9 \xC3\xBC"
        "ber \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE4\xBD\xA0\xE5\xA5\xBD "
        "\xF0\x9F\x9A\x80 e\xCC\x81 \xF4\x8F\xBF\xBD";
    velk_channel_window channels(frame);
    channels.set_rect(0, 0, 680, 150);
    channels.set_shown(true);
    const std::string message = "\n~Y[Caf\xC3\xA9]~O " + line;
    channels.display_tilde_text("caf\xC3\xA9", message.c_str(), message.size());
    channels.select(channels.find_or_create_channel("caf\xC3\xA9", false));
    auto* display = new velk_ansi_display(frame, wxID_ANY, "main");
    display->set_position_and_size(0, 150, 680, 300);
    display->xdisplay_ansi_text(("\x1b[33m" + line + "\n\x1b[0mplain \xE9 latin-1\n").c_str());
    pump_events();
    const velk_bitmap& bitmap = display->render();
    const velk_font& font = *get_text_font();
    const int lh = display->model().line_height();
    const int e = display->model().border_thickness();
    const int cell = font.cell_width();
    // The coloured line is the second row from the bottom, because "plain …" and the empty row
    // after it follow it.
    const int row_top = 300 - 2 * lh - e - 1;  // the coloured line, above "plain"
    // The e acute is drawn in its cell (column 3) like any letter; the em dash in column 10.
    EXPECT_GT(ink_in(bitmap, e + 3 * cell, e + 4 * cell, row_top, row_top + lh - 1), 3);
    EXPECT_GT(ink_in(bitmap, e + 10 * cell, e + 11 * cell, row_top, row_top + lh - 1), 1);
    EXPECT_FALSE(font.is_fallback(0xE9));
    // No font has the private-use character at the end: it gets the box.
    EXPECT_TRUE(font.is_fallback(0x10FFFD));
    // The combining acute is drawn (over the letter before it).
    const velk_bitmap& acute = font.glyph_for(0x301);
    EXPECT_GT(ink_in(acute, 0, acute.width(), 0, acute.height()), 2);
    // The lone byte 0xE9 in the second line is stored as ".".
    EXPECT_EQ(display->model().store().row_text(size_t(display->model().last_row() - 1)), "plain . latin-1");
    // When the environment variable is set, a picture of the whole frame is saved there as a PNG.
    // The comma expression adds the PNG handler if it is missing and still yields true.
    const std::string shot_folder = std::getenv("QV_TEXT_SHOTS") ? std::getenv("QV_TEXT_SHOTS") : "";
    if (!shot_folder.empty() &&
        (wxImage::FindHandler(wxBITMAP_TYPE_PNG) || (wxImage::AddHandler(new wxPNGHandler), true)))
        velk_bitmap_to_image(snapshot_window(frame))
            .SaveFile(shot_folder + "/utf8_text_windows.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
