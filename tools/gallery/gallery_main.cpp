// The widget gallery: every owner-drawn widget in every theme and state on one window, then the 3D
// views on a page of their own, written out as PNG screenshots for people to look at.
//
//   qv_gallery [output folder] [--stay]
//
// Without --stay the program writes the screenshots and exits; the folder is printed on stdout.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "tools/gallery/gallery_gl.h"
#include "tools/gallery/gallery_text.h"
#include "tools/gallery/gallery_views3d.h"
#include "tools/gallery/gallery_widgets.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The client area of the gallery frame, also the size of the canvas that compose() draws on; every
// section rectangle below must lie inside 1300 by 880.
constexpr int frame_width = 1300;
constexpr int frame_height = 880;

// A PNG name and the client-area rectangle cut out of the full screen shot for it.
struct section {
    const char* file;
    wxRect area;
};

// Lays the widgets out once, then runs a timer-driven sequence of steps, each about 400 ms apart
// so painting can settle, that stages the text, takes the shots, optionally flips the channel page
// and finally opens and shoots the 3D page.
class gallery_frame : public wxFrame {
  public:
    gallery_frame(const wxString& folder, bool stay)
        : wxFrame(nullptr, wxID_ANY, "Quorvane widget gallery", wxPoint(0, 0), wxDefaultSize),
          folder_(folder),
          stay_(stay) {
        SetClientSize(frame_width, frame_height);
        SetBackgroundColour(*wxBLACK);
        build();
        timer_.Bind(wxEVT_TIMER, &gallery_frame::on_timer, this);
        // Stopping the timer first keeps a pending step from running on a half-destroyed frame.
        // The channel window and the 3D frame are not removed together with this frame, so they
        // are deleted here. Skip lets the default handler go on to destroy the frame.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            timer_.Stop();
            destroy_gallery_text(text_);
            if (views3d_)
                views3d_->Destroy();
            event.Skip();
        });
        // The first step runs after the frame has been shown and laid out.
        timer_.StartOnce(400);
    }

  private:
    // Each section rectangle repeats the coordinates given to the widgets it covers, so the two
    // must be changed together.
    void build() {
        text_ = create_gallery_text(this, 8, 8, 600, 490);
        sections_.push_back({"text.png", wxRect(8, 8, 600, 490)});

        auto* primitives = new gallery_primitives(this);
        primitives->set_position_and_size(8, 502, 600, 120);
        sections_.push_back({"primitives.png", wxRect(8, 502, 600, 120)});

        build_buttons(620, 8);

        auto* title = new gallery_label(this, "OpenGL window base: lit spheres, default camera moved back",
                                        velk_color(255, 255, 0));
        title->set_position_and_size(620, 318, 420, 18);
        auto* scene = new gallery_gl_scene(this);
        scene->set_position_and_size(620, 338, 420, 284);
        sections_.push_back({"opengl.png", wxRect(620, 338, 420, 284)});
        build_backgrounds(8, 630);
    }

    // The 9 columns give every button state once. The loops below count to 9 and must stay equal
    // to the size of columns[].
    void build_buttons(int x0, int y0) {
        struct column {
            const char* caption;
            int state;
            bool hovering, toggle, normal_colors;
        };
        const column columns[] = {
            {"Normal", 0, false, false, true},   {"Hover", 0, true, false, true},
            {"Pressed", 1, false, false, true},  {"Prs+hov", 1, true, false, true},
            {"Toggle", 1, false, true, true},    {"Tgl+hov", 1, true, true, true},
            {"Alt", 0, false, false, false},     {"Alt+hov", 0, true, false, false},
            {"Disabled", 2, false, false, true},
        };
        // Column c starts at x0 + 58 + c * 68, and theme row t at y0 + 40 + t * 26. For example,
        // the Disabled column (c = 8) spans x0 + 602 to x0 + 666.
        constexpr int name_width = 58, cell = 68, row = 26;
        auto* title = new gallery_label(this, "Buttons: one row per theme, one column per state",
                                        velk_color(255, 255, 0));
        title->set_position_and_size(x0, y0, name_width + 9 * cell, 18);
        for (int c = 0; c < 9; ++c) {
            auto* head = new gallery_label(this, columns[c].caption, velk_color(192, 192, 192));
            head->set_position_and_size(x0 + name_width + c * cell, y0 + 20, cell - 2, 16);
        }
        for (int t = 0; t < velk_theme_count; ++t) {
            const int index = velk_theme_indices[t];
            const int y = y0 + 40 + t * row;
            auto* name = new gallery_label(this, find_button_theme(index)->name);
            name->set_position_and_size(x0, y, name_width - 2, row - 4);
            for (int c = 0; c < 9; ++c) {
                const column& col = columns[c];
                auto* button =
                    new gallery_button(this, index, col.state, col.hovering, col.toggle, col.normal_colors);
                button->set_position_and_size(x0 + name_width + c * cell, y, cell - 4, row - 4);
                button->set_label(col.caption);
            }
        }
        // A left-aligned button with a label too long for it shows the longest prefix that fits.
        auto* long_label = new gallery_button(this, 1, 0, false, false, true);
        // The extra row sits at the position of a tenth theme row, y0 + 40 + 9 * 26 + 4, which is
        // 286 when y0 = 8.
        long_label->set_position_and_size(x0 + name_width, y0 + 40 + 9 * row + 4, 3 * cell - 4, row - 4);
        long_label->set_alignment(-1);
        long_label->set_label("Left-aligned label that is far too long for its button");
        auto* accent = new gallery_label(this, "accent colours:");
        accent->set_position_and_size(x0 + name_width + 3 * cell, y0 + 40 + 9 * row + 4, 110, row - 4);
        for (int t = 0; t < velk_theme_count; ++t) {
            auto* swatch =
                new gallery_swatch(this, find_button_theme(velk_theme_indices[t])->colors[theme_accent]);
            // Swatch t starts 374 + t * 30 pixels right of x0 and is 26 wide, so there is a
            // 4-pixel gap between swatches.
            swatch->set_position_and_size(x0 + name_width + 3 * cell + 112 + t * 30, y0 + 40 + 9 * row + 4,
                                          26, row - 4);
        }
        // The height 40 + 10 * 26 + 8 = 308 covers the header, nine rows and the extra row. With
        // y0 = 8 the section ends at 316, just above the OpenGL title at 318.
        sections_.push_back({"buttons.png", wxRect(x0, y0, name_width + 9 * cell, 40 + 10 * row + 8)});
    }

    // Six tiles of 208 pixels with a 6-pixel step. From x0 = 8 the row ends at 8 + 6 * 214 = 1292,
    // and from y0 = 630 the tiles end at 872, both inside the 1300 by 880 frame.
    void build_backgrounds(int x0, int y0) {
        struct tile {
            int style;
            int theme;
            const char* caption;
        };
        const tile tiles[] = {{background_none, 90, "None"},
                              {background_solid, 1, "Solid (blue)"},
                              {background_maze1, 0, "Maze1 (yellow)"},
                              {background_maze2, 60, "Maze2 (green)"},
                              {background_maze3, 80, "Maze3 (purple)"},
                              {background_bubbles, 70, "Bubbles (cyan)"}};
        constexpr int w = 208, h = 242;
        for (int i = 0; i < 6; ++i) {
            auto* b = new gallery_background(this, tiles[i].theme, tiles[i].style, tiles[i].caption);
            b->set_position_and_size(x0 + i * (w + 6), y0, w, h);
        }
        sections_.push_back({"backgrounds.png", wxRect(x0, y0, 6 * (w + 6), h)});
    }

    // Everything the gallery's owner-drawn windows show, composed from their own bitmaps (native
    // children such as the input line's editor are missing here; the screen shot has them).
    wxImage compose() {
        // The canvas has the frame's client size, so the child windows are drawn at their own
        // client coordinates.
        velk_bitmap canvas(frame_width, frame_height);
        canvas.Clear(velk_color(0, 0, 0));
        compose_embedded_children(this, wxPoint(0, 0), canvas);
        return velk_bitmap_to_image(canvas);
    }

    // What the X server shows now in the frame's client area. (A blit from the toolkit's screen
    // device context can return an old picture under GTK 3, so the pixels are read with Xlib.)
    wxImage grab_screen() { return grab_screen_of(this); }

    // Reads the root window at the client area's screen position, so it shows whatever is really
    // on screen there, including any window lying over it.
    static wxImage grab_screen_of(wxWindow* window) {
        Display* display = static_cast<Display*>(wxGetX11Display());
        const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
        const wxSize size = window->GetClientSize();
        // XSync flushes the queued drawing requests and waits for the server, so the read sees the
        // pixels already sent.
        XSync(display, False);
        XImage* shot = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.x, size.y,
                                 AllPlanes, ZPixmap);
        // The image is made before the read, so a failed XGetImage still gives a blank image of
        // the right size instead of no image.
        wxImage image(size.x, size.y);
        if (!shot) {
            return image;
        }
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                // Each channel is masked, then shifted down by 16, 8 or 0 bits. With masks
                // 0xff0000, 0xff00 and 0xff, the pixel 0xff8040 gives red 255, green 128 and blue
                // 64.
                image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                             static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                             static_cast<unsigned char>(pixel & shot->blue_mask));
            }
        }
        XDestroyImage(shot);
        return image;
    }

    // A file that fails to save is only reported on stderr; the remaining shots are still written.
    void write(const wxImage& image, const wxString& name) {
        const wxString path = wxFileName(folder_, name).GetFullPath();
        if (!image.SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "gallery: could not write %s\n", static_cast<const char*>(path.utf8_str()));
        }
    }

    // step_ counts timer ticks. Tick 1 stages the text, tick 2 takes the gallery shots, tick 3
    // (reached only after a channel page flip) shoots the second page, and the tick that creates
    // the 3D frame hands every later tick to views3d_step.
    void on_timer(wxTimerEvent&) {
        ++step_;
        if (views3d_) {
            return views3d_step();
        }
        if (step_ == 1) {
            // Selecting and scrolling is done only after a tick, so the text windows already have
            // their final size and line metrics.
            stage_gallery_text(text_);
            Refresh(false);
            timer_.StartOnce(400);
            return;
        }
        if (step_ == 2) {
            // Update paints any pending invalidation now, so both the composed image and the
            // screen grab show the staged state.
            Update();
            const wxImage composed = compose();
            const wxImage screen = grab_screen();
            write(composed, "gallery_composed.png");
            write(screen, "gallery.png");
            for (const section& s : sections_) {
                write(screen.GetSubImage(s.area), s.file);
            }
            // When there is a second channel page, the 3D page waits one more tick so page 2 can
            // be painted and shot first.
            if (flip_gallery_channel_page(text_)) {
                timer_.StartOnce(400);
                return;
            }
        } else {
            Update();
            // The rectangle covers the channel window (30% of the 490-pixel text section, 147
            // pixels) and the top of the scrollback below it.
            write(grab_screen().GetSubImage(wxRect(8, 8, 600, 160)), "channels_page2.png");
        }
        // The 3D views on a page of their own, over the gallery (whose shots are taken).
        views3d_ = new gallery_views3d_frame();
        views3d_->Show();
        views3d_step_ = 0;
        timer_.StartOnce(600);
    }

    // Tick 1 moves the pointer onto a planet and waits, so the hover can be drawn. Tick 2 writes
    // every 3D shot, prints the folder and closes unless --stay was given. No timer is started
    // after tick 2, so the sequence ends there.
    void views3d_step() {
        if (++views3d_step_ == 1) {
            views3d_->hover_a_planet();
            timer_.StartOnce(400);
            return;
        }
        views3d_->Update();
        if (!views3d_->write_shots(folder_)) {
            std::fprintf(stderr, "gallery: the 3D views could not all be read back\n");
        }
        write(grab_screen_of(views3d_), "views3d_screen.png");
        // The folder path is printed on stdout and flushed at once, so a calling script gets it
        // even if the program is killed later.
        std::printf("%s\n", static_cast<const char*>(folder_.utf8_str()));
        std::fflush(stdout);
        if (!stay_) {
            Close(true);
        }
    }

    wxString folder_;
    bool stay_;
    wxTimer timer_;
    int step_ = 0;
    gallery_views3d_frame* views3d_ = nullptr;
    int views3d_step_ = 0;
    // Holds the channel window, which must be deleted on close.
    gallery_text_windows text_;
    std::vector<section> sections_;
};

class gallery_app : public wxApp {
  public:
    bool OnInit() override {
        // The PNG handler must be registered before any SaveFile with wxBITMAP_TYPE_PNG.
        wxInitAllImageHandlers();
        // The client picks its attributes at boot; the gallery asks for what its scene needs.
        velk_gl_set_attributes({WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 24, 0});
        wxString folder = "gallery_shots";
        bool stay = false;
        // Any argument other than --stay names the folder. When several are given, the last one
        // wins.
        for (int i = 1; i < argc; ++i) {
            if (argv[i] == "--stay") {
                stay = true;
            } else {
                folder = argv[i];
            }
        }
        // The folder is created with all missing parent folders. It is then made absolute, so the
        // printed path does not depend on the working directory.
        wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
        folder = wxFileName::DirName(folder).GetAbsolutePath();
        auto* frame = new gallery_frame(folder, stay);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(gallery_app);
