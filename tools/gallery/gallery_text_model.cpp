// Until the text windows are built, the scrollback sample runs the text folder's toolkit-free model,
// parser and renderer inside a plain embedded window.
#include "tools/gallery/gallery_text.h"

#include "text/velk_ansi_model.h"
#include "text/velk_text_renderer.h"
#include "text/velk_textctrl_model.h"
#include "tools/gallery/gallery_sample.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_font.h"

namespace {

// A scrollback made from the toolkit-free pieces: the model holds text and scrolling, ansi_ parses
// coded text into the model, and the renderer paints the model into the window's bitmap.
class model_scrollback : public velk_embedded_window, public velk_textctrl_host {
  public:
    explicit model_scrollback(wxWindow* parent)
        : velk_embedded_window(parent, wxID_ANY, "gallery scrollback") {
        // As the host, this window gets the model's refresh requests. The destructor clears the
        // host again, so the model never calls back into a window that is being torn down.
        model_.set_host(this);
        model_.set_draw_border(true, false);
        // Font metrics are set here, in the constructor, so the model can wrap the sample text
        // that create_gallery_text feeds in right after.
        text_font_changed();
    }
    ~model_scrollback() override { model_.set_host(nullptr); }

    void text_font_changed() override {
        const velk_font& font = *get_text_font();
        int widths[256];
        for (int c = 0; c < 256; ++c) {
            // The upper 128 codes take the width of their lower half; for example, code 0xC1 gets
            // the width of 0x41.
            widths[c] = font.glyph_width(c & 0x7f);
        }
        int f_width = 0, f_height = 0;
        font.glyph_size('f', &f_width, &f_height);
        // The line height is the height of 'f' less the font's compact value, but never below 1.
        model_.set_font_metrics(widths, std::max(1, f_height - font.compact()));
        renderer_.invalidate();
        Refresh(false);
    }
    void size_changed(bool) override {
        const wxSize client = GetClientSize();
        model_.set_client_size(client.GetWidth(), client.GetHeight());
        renderer_.invalidate();
    }
    void draw(velk_bitmap& bitmap) override { renderer_.paint(model_, *get_text_font(), bitmap, 0); }
    void request_refresh() override { Refresh(false); }

    velk_textctrl_model& model() { return model_; }
    velk_ansi_model& ansi() { return ansi_; }

  private:
    velk_textctrl_model model_;
    // ansi_ keeps a reference to model_, so it must stay declared after model_, which is then
    // constructed first.
    velk_ansi_model ansi_{model_};
    velk_text_renderer renderer_;
};

}  // namespace

gallery_text_windows create_gallery_text(wxWindow* parent, int x, int y, int width, int height) {
    auto* scrollback = new model_scrollback(parent);
    scrollback->set_position_and_size(x, y, width, height);
    // The palette mode is set through a static call, so it applies to every ANSI model, not only
    // this one.
    feed_gallery_sample([&](const std::string& text) { scrollback->ansi().xdisplay_ansi_text(text.c_str()); },
                        [](int mode) { velk_ansi_model::set_color_display_mode(mode); });
    gallery_text_windows windows;
    windows.scrollback = scrollback;
    return windows;
}

// With only a scrollback there is no second page, so the gallery skips the page-2 shot.
bool flip_gallery_channel_page(const gallery_text_windows&) {
    return false;
}

void stage_gallery_text(const gallery_text_windows& windows) {
    // dynamic_cast gives null for a window of any other type, and staging is then skipped.
    auto* scrollback = dynamic_cast<model_scrollback*>(windows.scrollback);
    if (!scrollback) {
        return;
    }
    velk_textctrl_model& model = scrollback->model();
    // Drag a selection over two rows, then scroll back a little: the view freezes and the border
    // turns red.
    const int line = std::max(1, model.line_height());
    auto mouse = [&](velk_mouse_input::kind_t kind, int x, int y, bool held) {
        velk_mouse_input in;
        in.kind = kind;
        in.x = x;
        in.y = y;
        in.left_held = held;
        model.mouse_event(in);
    };
    // Each point lies 2 pixels into a text row. With a 16-pixel line the drag goes from (60, 50)
    // to (220, 66).
    mouse(velk_mouse_input::left_down, 60, line * 3 + 2, true);
    mouse(velk_mouse_input::move, 220, line * 4 + 2, true);
    mouse(velk_mouse_input::left_up, 220, line * 4 + 2, false);
    model.scroll_by_lines(-3);
    scrollback->Refresh(false);
}

// The scrollback is a child window and goes with its parent, so there is nothing to delete here.
void destroy_gallery_text(gallery_text_windows&) {}
