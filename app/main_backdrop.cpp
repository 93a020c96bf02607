/*
 * Keeps two off-screen images. The first is a background grown in 256-pixel steps, redrawn only
 * when the client area outgrows it or the theme changes. The second is a backdrop of the exact
 * client size that copies the background and adds the logo and host text. compose does nothing
 * until redraw has drawn a background, and paint shows only what compose last converted.
 * backdrop_stale_ links them: a background redraw or a font change forces the next compose to
 * rebuild.
 */
#include "app/main_backdrop.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/font.h>

#include "app/logo_bitmap.h"
#include "app/logo_image.h"
#include "foundation/log.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {
// Grown in steps of 256 pixels so that small resizes reuse the bitmap.
int background_allocation(int wanted, int old_size) {
    // For example, 700 over an old 512 gives 768, and 512 also gives 768, because an exact
    // multiple still gains a step.
    return (std::max(wanted, old_size) / 256) * 256 + 256;
}
}  // namespace

main_backdrop::main_backdrop() = default;
main_backdrop::~main_backdrop() = default;

void main_backdrop::redraw(int width, int height, int style, int color) {
    bool theme_same = style == background_style_ && color == background_color_;
    // The comparison is against the allocated, stepped size, so this early return only fires when
    // the client area matches that allocation exactly.
    if (background_drawn_ && background_.width() == width && background_.height() == height && theme_same) {
        if (log_level > 1) {
            log_printf("velk_mw::redraw_background() - no change.\n");
        }
        return;
    }
    bool reallocated = false;
    // Only growth past the allocation reallocates, and each dimension keeps at least its old
    // allocation.
    if (!background_drawn_ || background_.width() < width || background_.height() < height) {
        background_.create(background_allocation(width, background_drawn_ ? background_.width() : 0),
                           background_allocation(height, background_drawn_ ? background_.height() : 0));
        reallocated = true;
    }
    // Shrinking, or growing within the allocation, with the same theme keeps the drawn background
    // and leaves the backdrop unmarked.
    if (!reallocated && theme_same) {
        return;
    }
    draw_background(background_);
    background_drawn_ = true;
    backdrop_stale_ = true;
    background_style_ = style;
    background_color_ = color;
}

bool main_backdrop::compose(int width, int height, const std::string& web_host) {
    // Before the first background, or for an empty area, nothing is composed and no change is
    // reported.
    if (!background_drawn_ || width <= 0 || height <= 0) {
        return false;
    }
    // The host's name is owner-drawn text too: it grows with the display text scale.
    const int host_points = display_scaled(9);
    // A different point size from the display text scale rebuilds the font and forces a
    // recomposition.
    if (!host_font_ || host_font_->GetPointSize() != host_points) {
        host_font_ = std::make_unique<velk_font>(
            wxFont(host_points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true));
        backdrop_stale_ = true;
    }
    if (!backdrop_stale_ && backdrop_.width() == width && backdrop_.height() == height) {
        return false;
    }
    backdrop_stale_ = false;
    if (backdrop_.width() != width || backdrop_.height() != height) {
        backdrop_.create(width, height);
    }
    backdrop_.DrawBitmapIgnoreAlpha(background_, 0, 0);
    // The static is set at the first compose from whatever the logo bitmap holds then, and reused
    // afterwards.
    static velk_bitmap logo =
        velk_logo_bitmap().IsOk() ? velk_bitmap_from_wx(velk_logo_bitmap()) : velk_bitmap();
    int text_width = 0, text_height = 0;
    velk_bitmap::measure_text(*host_font_, web_host, &text_width, &text_height);
    // Without a decoded logo its nominal size still reserves the space, so the host text keeps its
    // place.
    int logo_width = logo.is_ok() ? logo.width() : LOGO_WIDTH;
    int logo_height = logo.is_ok() ? logo.height() : LOGO_HEIGHT;
    // The column is as wide as the wider of logo and text and is flush right. For example, a
    // 172-wide logo over 200-wide text in a 1000-wide area starts at 800, with the logo at 814.
    int column = std::max(logo_width, text_width);
    int left = width - column;
    if (logo.is_ok()) {
        backdrop_.DrawBitmapIgnoreAlpha(logo, left + (column - logo_width) / 2, 0);
    }
    // The text's top sits 5 pixels above the logo's bottom edge.
    backdrop_.draw_text(*host_font_, web_host, left + (column - text_width) / 2, logo_height - 5,
                        velk_color{255, 255, 255}, velk_color{0, 0, 0});
    logo_area_ = wxRect(left, 0, column, text_height + logo_height - 5);
    // Converting once per composition lets paint reuse the result on every repaint.
    backdrop_screen_ = velk_bitmap_to_wx(backdrop_);
    return true;
}

void main_backdrop::paint(wxDC& dc) {
    if (backdrop_screen_.IsOk())
        dc.DrawBitmap(backdrop_screen_, 0, 0);
}

bool main_backdrop::logo_hit(const wxPoint& at) const {
    // Strict comparisons leave the rectangle's left and top edges outside the hit area.
    return at.x > logo_area_.x && at.y > logo_area_.y && at.x < logo_area_.x + logo_area_.width &&
           at.y < logo_area_.y + logo_area_.height;
}
