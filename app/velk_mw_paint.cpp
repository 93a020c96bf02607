// The main window's themed background with the logo and the game's web host under it, and the
// mouse and focus events of the window itself.
#include <algorithm>

#include <wx/dcclient.h>
#include <wx/font.h>

#include "app/client_settings.h"
#include "app/logo_bitmap.h"
#include "app/logo_image.h"
#include "app/velk_mw.h"
#include "displays/wx/game_half.h"
#include "foundation/log.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {
// Grown in steps of 256 pixels so that small resizes reuse the bitmap.
int background_allocation(int wanted, int old_size) {
    return (std::max(wanted, old_size) / 256) * 256 + 256;
}
}  // namespace

void velk_mw::redraw_background() {
    wxSize size = GetClientSize();
    const character_config& settings = settings_.current();
    int style = settings.theme_bg_setting;
    int color = settings.current_background_theme;
    bool theme_same = style == background_style_ && color == background_color_;
    if (background_drawn_ && background_.width() == size.x && background_.height() == size.y && theme_same) {
        if (log_level > 1) {
            log_printf("velk_mw::redraw_background() - no change.\n");
        }
        return;
    }
    bool reallocated = false;
    if (!background_drawn_ || background_.width() < size.x || background_.height() < size.y) {
        background_.create(background_allocation(size.x, background_drawn_ ? background_.width() : 0),
                           background_allocation(size.y, background_drawn_ ? background_.height() : 0));
        reallocated = true;
    }
    if (!reallocated && theme_same) {
        return;
    }
    draw_background(background_);
    background_drawn_ = true;
    backdrop_stale_ = true;
    background_style_ = style;
    background_color_ = color;
}

void velk_mw::compose_backdrop() {
    wxSize size = GetClientSize();
    if (!background_drawn_ || size.x <= 0 || size.y <= 0) {
        return;
    }
    if (!backdrop_stale_ && backdrop_.width() == size.x && backdrop_.height() == size.y) {
        return;
    }
    backdrop_stale_ = false;
    if (backdrop_.width() != size.x || backdrop_.height() != size.y) {
        backdrop_.create(size.x, size.y);
    }
    backdrop_.DrawBitmapIgnoreAlpha(background_, 0, 0);
    // The logo and the game's web host under it, centred in one column at the right edge.
    static velk_font host_font(
        wxFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true));
    static velk_bitmap logo =
        velk_logo_bitmap().IsOk() ? velk_bitmap_from_wx(velk_logo_bitmap()) : velk_bitmap();
    int text_width = 0, text_height = 0;
    velk_bitmap::measure_text(host_font, endpoints_.web_host, &text_width, &text_height);
    int logo_width = logo.is_ok() ? logo.width() : LOGO_WIDTH;
    int logo_height = logo.is_ok() ? logo.height() : LOGO_HEIGHT;
    int column = std::max(logo_width, text_width);
    int left = size.x - column;
    if (logo.is_ok()) {
        backdrop_.DrawBitmapIgnoreAlpha(logo, left + (column - logo_width) / 2, 0);
    }
    backdrop_.draw_text(host_font, endpoints_.web_host, left + (column - text_width) / 2, logo_height - 5,
                        velk_color{255, 255, 255}, velk_color{0, 0, 0});
    logo_area_ = wxRect(left, 0, column, text_height + logo_height - 5);
    backdrop_screen_ = velk_bitmap_to_wx(backdrop_);
    game_half_->backdrop_changed();
}

void velk_mw::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!background_drawn_) {
        if (log_level > 1) {
            log_printf("Error in velk_mw::repaint_handler() - no background image?\n");
        }
        return;
    }
    compose_backdrop();
    if (backdrop_screen_.IsOk())
        dc.DrawBitmap(backdrop_screen_, 0, 0);
}

void velk_mw::on_mouse(wxMouseEvent& event) {
    if (event.LeftDown()) {
        wxPoint at = event.GetPosition();
        bool inside = at.x > logo_area_.x && at.y > logo_area_.y && at.x < logo_area_.x + logo_area_.width &&
                      at.y < logo_area_.y + logo_area_.height;
        if (inside) {
            // The logo opens the main web site, the same page as the "Quorvane Web Site" item.
            core_->output().open_web_page(59, endpoints_);
        }
    }
}

void velk_mw::on_focus(wxFocusEvent&) {
    if (log_level > 1) {
        log_printf("main window got focus\n");
    }
    text_->give_input_focus();
}
