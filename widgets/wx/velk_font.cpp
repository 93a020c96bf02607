#include "widgets/wx/velk_font.h"

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include "foundation/log.h"
#include "widgets/core/velk_widget_registry.h"

namespace {

wxFont default_font() {
    return wxFont(
        wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).Style(wxFONTSTYLE_NORMAL).Weight(wxFONTWEIGHT_NORMAL));
}

// One glyph, white on black, read back as coverage.
velk_bitmap render_glyph(const wxFont& font, char code, wxMemoryDC& measure) {
    const wxString text(code);
    wxCoord width = 0, height = 0;
    measure.GetTextExtent(text, &width, &height);
    if (width <= 0 || height <= 0) {
        return velk_bitmap(0, 0);
    }
    wxBitmap picture(width, height, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(text, 0, 0);
    }
    velk_bitmap glyph(width, height);
    wxNativePixelData data(picture);
    if (!data) {
        return glyph;
    }
    wxNativePixelData::Iterator line(data);
    for (int y = 0; y < height; ++y) {
        wxNativePixelData::Iterator p = line;
        uint32_t* dst = glyph.row(y);
        for (int x = 0; x < width; ++x, ++p) {
            dst[x] = 0xff000000u | (uint32_t(p.Red()) << 16) | (uint32_t(p.Green()) << 8) | p.Blue();
        }
        line.OffsetY(data, 1);
    }
    return glyph;
}

velk_font* button_font = nullptr;
velk_font* text_font = nullptr;

}  // namespace

velk_font::velk_font() : wxFont(default_font()) {
    rebuild_glyphs();
}

velk_font::velk_font(const wxFont& font) : wxFont(font) {
    rebuild_glyphs();
}

void velk_font::rebuild_glyphs() {
    wxBitmap scratch(1, 1, 24);
    wxMemoryDC measure(scratch);
    measure.SetFont(*this);
    for (int code = first_glyph; code <= last_glyph; ++code) {
        set_glyph(code, render_glyph(*this, char(code), measure));
    }
}

void velk_font::copy_font(const wxFont& font) {
    wxFont::operator=(font);
    rebuild_glyphs();
}

bool velk_font::change_point_size(int points) {
    if (points == GetPointSize()) {
        return false;
    }
    SetPointSize(points);
    rebuild_glyphs();
    return true;
}

velk_font* get_button_font() {
    if (!button_font) {
        button_font = new velk_font();
    }
    return button_font;
}

velk_font* get_text_font() {
    if (!text_font) {
        text_font = new velk_font();
    }
    return text_font;
}

void set_text_font_size(int points) {
    if (points < 1) {
        if (log_level > 1) {
            log_printf("Error in set_text_font_size() - bad size %d.\n", points);
        }
        return;
    }
    if (get_text_font()->change_point_size(points)) {
        broadcast_text_font_changed();
    }
}

void set_button_font_size(int points) {
    if (points < 1) {
        if (log_level > 1) {
            log_printf("Error in set_button_font_size() - bad size %d.\n", points);
        }
        return;
    }
    if (get_button_font()->change_point_size(points)) {
        broadcast_button_font_changed();
    }
}

int get_text_font_size() {
    return get_text_font()->GetPointSize();
}

int get_button_font_size() {
    return get_button_font()->GetPointSize();
}

void set_text_font(const wxFont& font) {
    if (!font.IsOk()) {
        return;
    }
    get_text_font()->copy_font(font);
    broadcast_text_font_changed();
}

void set_button_font(const wxFont& font) {
    if (!font.IsOk()) {
        return;
    }
    get_button_font()->copy_font(font);
    broadcast_button_font_changed();
}

void set_compact(int compact) {
    get_text_font()->set_compact_flag(compact);
    broadcast_text_font_changed();
}

void velk_fonts_reset() {
    delete button_font;
    delete text_font;
    button_font = text_font = nullptr;
}
