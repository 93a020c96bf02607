// The gallery's text section with the real text windows: a channel window with several tabs on both
// pages, the scrollback with the coloured sample, and the input line.
#include <string>

#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_channel_window.h"
#include "text/wx/velk_input_window.h"
#include "tools/gallery/gallery_sample.h"
#include "tools/gallery/gallery_text.h"

namespace {

// The newline is put in front of the text, and the length passed is that of the prefixed string.
void channel_message(velk_channel_window* window, const char* channel, const std::string& text) {
    const std::string line = "\n" + text;
    window->display_tilde_text(channel, line.c_str(), line.size());
}

}  // namespace

gallery_text_windows create_gallery_text(wxWindow* parent, int x, int y, int width, int height) {
    // For a 490-pixel section, the channel window gets 147 pixels, the scrollback 313 and the
    // input line the last 30.
    const int channel_height = height * 30 / 100;
    const int input_height = 30;

    auto* channels = new velk_channel_window(parent);
    channels->set_rect(x, y, width, channel_height);
    channels->set_shown(true);
    // Trade gets two messages, so one tab holds more than one line.
    channel_message(channels, "Trade",
                    "~Y[Trade]~O Vessa: buying ~Hiridium~O at 40 cr/t, docking at Tarsis.");
    channel_message(channels, "Pilots", "~C[Pilots]~O Rook: flux storm in sector 12, stay clear.");
    channel_message(channels, "Guild", "~G[Guild]~O Mara: meeting at 20:00, bring your scans.");
    channel_message(channels, "Alliance", "~P[Alliance]~O Ostrander: fleet forms up at Kel Nova.");
    channel_message(channels, "Newbie",
                    "~W[Newbie]~O Tip: type ~Hhelp scan~O to learn the scanner. ~~ tilde.");
    channel_message(channels, "Pirates", "~R[Pirates]~O Someone is camping the Vey gate again.");
    channel_message(channels, "Trade", "~Y[Trade]~O Kell: selling ~Rplatinum~O, 55 cr/t.");
    // Two tabs go to the second page; the first page keeps the rest.
    for (velk_channel_window_panel* panel : channels->channels()) {
        if (panel->name == std::string("Pirates") || panel->name == std::string("Newbie")) {
            channels->flip_tab_page(panel);
        }
    }
    // The all panel is selected only when the window has one.
    if (channels->all_panel()) {
        channels->select(channels->all_panel());
    }

    auto* scrollback = new velk_ansi_display(parent, wxID_ANY, "gallery scrollback");
    scrollback->set_position_and_size(x, y + channel_height, width, height - channel_height - input_height);
    feed_gallery_sample([&](const std::string& text) { scrollback->xdisplay_ansi_text(text.c_str()); },
                        [](int mode) { velk_ansi_display::set_color_display_mode(mode); });

    auto* input = new velk_input_window(parent, wxID_ANY, "gallery input window");
    input->set_position_and_size(x, y + height - input_height, width, input_height);
    // ChangeValue fills the editor without sending a text-change event, so no input handling runs.
    input->editor()->ChangeValue("scan sector 12 --deep");

    gallery_text_windows windows;
    windows.scrollback = scrollback;
    windows.channels = channels;
    return windows;
}

void stage_gallery_text(const gallery_text_windows& windows) {
    // When the scrollback is not a velk_ansi_display, nothing is staged.
    auto* scrollback = dynamic_cast<velk_ansi_display*>(windows.scrollback);
    if (!scrollback) {
        return;
    }
    velk_textctrl_model& model = scrollback->model();
    const int line = std::max(1, model.line_height());
    auto mouse = [&](velk_mouse_input::kind_t kind, int x, int y, bool held) {
        velk_mouse_input in;
        in.kind = kind;
        in.x = x;
        in.y = y;
        in.left_held = held;
        model.mouse_event(in);
    };
    // A selection over two rows, then three rows back: the view freezes and the border turns red.
    mouse(velk_mouse_input::left_down, 60, line * 3 + 2, true);
    mouse(velk_mouse_input::move, 220, line * 4 + 2, true);
    mouse(velk_mouse_input::left_up, 220, line * 4 + 2, false);
    // Unlike the model-only version, this scrolls and repaints through the display, not the model
    // directly.
    scrollback->scroll_by_lines(-3);
    scrollback->refresh();
}

bool flip_gallery_channel_page(const gallery_text_windows& windows) {
    // channels is stored as void*, so it is cast back to the type create_gallery_text stored; null
    // means no channel window was built.
    auto* channels = static_cast<velk_channel_window*>(windows.channels);
    if (!channels) {
        return false;
    }
    channels->toggle_page();
    return true;
}

void destroy_gallery_text(gallery_text_windows& windows) {
    // Setting the pointer to null makes a second call delete nothing.
    delete static_cast<velk_channel_window*>(windows.channels);
    windows.channels = nullptr;
}
