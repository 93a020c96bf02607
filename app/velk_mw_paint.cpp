// The main window's backdrop (main_backdrop) kept to its size and theme, and the mouse and focus
// events of the window itself.
#include <wx/dcclient.h>

#include "app/client_settings.h"
#include "app/velk_mw.h"
#include "displays/wx/game_half.h"
#include "foundation/log.h"
#include "widgets/wx/velk_embedded_window.h"

void velk_mw::redraw_background() {
    wxSize size = GetClientSize();
    const character_config& settings = settings_.current();
    backdrop_.redraw(size.x, size.y, settings.theme_bg_setting, settings.current_background_theme);
}

void velk_mw::compose_backdrop() {
    wxSize size = GetClientSize();
    if (backdrop_.compose(size.x, size.y, endpoints_.web_host)) {
        game_half_->backdrop_changed();
    }
}

void velk_mw::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!backdrop_.drawn()) {
        if (log_level > 1) {
            log_printf("Error in velk_mw::repaint_handler() - no background image?\n");
        }
        return;
    }
    compose_backdrop();
    // Under GTK a child's repaint repaints the window under it too. The owner-drawn children paint
    // every pixel of their own, so the backdrop is drawn only where none of them covers it: a
    // scrollback streaming text no longer has the backdrop beneath it drawn again at every frame.
    wxRegion uncovered = GetUpdateRegion();
    for (wxWindow* child : GetChildren()) {
        if (child->IsShown() && dynamic_cast<velk_embedded_window*>(child) != nullptr) {
            uncovered.Subtract(child->GetRect());
        }
    }
    if (uncovered.IsEmpty()) {
        return;
    }
    dc.SetDeviceClippingRegion(uncovered);
    backdrop_.paint(dc);
}

void velk_mw::on_mouse(wxMouseEvent& event) {
    if (event.LeftDown()) {
        if (backdrop_.logo_hit(event.GetPosition())) {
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
