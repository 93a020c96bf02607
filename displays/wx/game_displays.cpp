/*
 * Paints three embedded windows. Two hand their bitmap to the model's mining-spider and
 * landed-surface painters, and the third shows a fixed caption centred on black.
 */
#include "displays/wx/game_displays.h"

#include "displays/mining_views.h"
#include "foundation/log.h"
#include "widgets/wx/velk_font.h"

mining_spider_display::mining_spider_display(wxWindow* parent, const wxString& name, game_model& model)
    : velk_embedded_window(parent, wxID_ANY, name), model_(model) {
    Bind(wxEVT_LEFT_DOWN, &mining_spider_display::on_mouse, this);
    Bind(wxEVT_RIGHT_DOWN, &mining_spider_display::on_mouse, this);
}

void mining_spider_display::draw(velk_bitmap& bitmap) {
    paint_mining_spider_view(bitmap, model_);
}

void mining_spider_display::on_mouse(wxMouseEvent& event) {
    // Logs the press only at log level 2 or more; Skip lets the click go on to other handlers.
    if (log_level >= 2)
        log_printf("mining_spider_display::mouse_event_handler()\n");
    event.Skip();
}

landed_surface_display::landed_surface_display(wxWindow* parent, const wxString& name, game_model& model)
    : velk_embedded_window(parent, wxID_ANY, name), model_(model) {}

void landed_surface_display::draw(velk_bitmap& bitmap) {
    paint_landed_surface_view(bitmap, model_);
}

empty_display::empty_display(wxWindow* parent, const wxString& name, const char* caption)
    : velk_embedded_window(parent, wxID_ANY, name), caption_(caption) {}

void empty_display::draw(velk_bitmap& bitmap) {
    bitmap.Clear(velk_color(0, 0, 0));
    // Without the button font the window stays plain black.
    const velk_font* font = get_button_font();
    if (!font)
        return;
    int width = 0, height = 0;
    velk_bitmap::measure_text(*font, caption_, &width, &height);
    // Centres the caption by its measured size. Example: a 100 by 20 caption in a 400 by 300
    // bitmap is drawn at 150, 140.
    bitmap.draw_text_transparent(*font, caption_, (bitmap.width() - width) / 2,
                                 (bitmap.height() - height) / 2, velk_color(96, 96, 96));
}
