/*
 * Builds and keeps the glyph images each velk_font hands to the glyph set, and owns the two
 * process-wide fonts. Printable ASCII glyphs are measured, drawn white on black side by side into
 * one strip and read back into one bitmap per glyph; other characters are drawn one at a time when
 * asked for. The text and button fonts are created lazily; their setters rebuild glyphs and
 * broadcast. The button font is drawn at the player's chosen size scaled by a display text scale
 * that is itself derived from the text font's size, so text-font changes can resize the button
 * font too.
 */
#include "widgets/wx/velk_font.h"

#include <algorithm>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#if defined(QV_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include "foundation/log.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/utf8_text.h"
#include "widgets/core/velk_widget_registry.h"

namespace {

wxFont default_font() {
    return wxFont(
        wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).Style(wxFONTSTYLE_NORMAL).Weight(wxFONTWEIGHT_NORMAL));
}

// Glyphs are drawn white on black into one strip, a gap apart so that no glyph's ink reaches the
// next one's cell, and read back in one pass: a bitmap and a device context per glyph made font
// building a seventh of the client's start-up.
constexpr int glyph_gap = 8;

// x is the cell's left edge in the strip; a cell left all zero marks a glyph with no extent, which
// later steps skip.
struct glyph_cell {
    int x = 0, width = 0, height = 0;
};

// Adds to the two out values rather than setting them, so callers must zero them first. Widths 7
// and 7 give x 0 and 15 and a strip width of 30, the gap following every glyph including the last.
std::vector<glyph_cell> measure_glyphs(const wxFont& font, int* strip_width, int* strip_height) {
    std::vector<glyph_cell> cells(size_t(velk_glyph_set::last_glyph - velk_glyph_set::first_glyph + 1));
    wxBitmap scratch(1, 1, 24);
    wxMemoryDC measure(scratch);
    measure.SetFont(font);
    for (size_t i = 0; i < cells.size(); ++i) {
        wxCoord width = 0, height = 0;
        measure.GetTextExtent(wxString(char(velk_glyph_set::first_glyph + int(i))), &width, &height);
        // Such glyphs keep the zero cell and get a 0 x 0 bitmap in rebuild_glyphs.
        if (width <= 0 || height <= 0)
            continue;
        cells[i] = {*strip_width, width, height};
        *strip_width += width + glyph_gap;
        *strip_height = std::max(*strip_height, int(height));
    }
    return cells;
}

// Draws the glyphs into the strip and copies each one's cell into its bitmap.
void draw_and_read_strip(const wxFont& font, const std::vector<glyph_cell>& cells, int strip_width,
                         int strip_height, std::vector<velk_bitmap>& glyphs) {
    wxBitmap strip(strip_width, strip_height, 24);
    {
        wxMemoryDC dc(strip);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        // A transparent text background lets only the glyph's ink land on the black strip.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].width > 0)
                dc.DrawText(wxString(char(velk_glyph_set::first_glyph + int(i))), cells[i].x, 0);
    }
    wxNativePixelData data(strip);
    // If the raw pixels cannot be reached, the glyph bitmaps are left as constructed.
    if (!data)
        return;
    wxNativePixelData::Iterator line(data);
    // The row iterator only moves down, so each strip row is read for every glyph before the next
    // row; cells shorter than the row are skipped.
    for (int y = 0; y < strip_height; ++y) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const glyph_cell& cell = cells[i];
            if (cell.width <= 0 || y >= cell.height)
                continue;
            wxNativePixelData::Iterator p = line;
            p.OffsetX(data, cell.x);
            uint32_t* dst = glyphs[i].row(y);
            for (int x = 0; x < cell.width; ++x, ++p)
                dst[x] = 0xff000000u | (uint32_t(p.Red()) << 16) | (uint32_t(p.Green()) << 8) | p.Blue();
        }
        line.OffsetY(data, 1);
    }
}

// Whether some font on the system has the character: the toolkit falls back to any font that
// does, and draws a box of hex digits when none has it (which is too wide for a cell to read).
bool some_font_has(uint32_t code_point) {
#if defined(QV_HAVE_FONTCONFIG)
    // Initialised once per process; if fontconfig fails to start, every character is taken as
    // available so the toolkit still tries it.
    static bool ready = FcInit() == FcTrue;
    if (!ready)
        return true;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code_point);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Lists fonts whose character set covers the wanted one, fetching only the family field; one
    // match is enough.
    FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
    const bool found = fonts != nullptr && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return found;
#else
    (void)code_point;
    return true;
#endif
}

// Owned here, created by the getters below and deleted only by velk_fonts_reset.
velk_font* button_font = nullptr;
velk_font* text_font = nullptr;
// The button font's size as the player chose it; the font itself is that grown by the display text
// scale (widgets/core/display_text_scale.h).
int button_points_chosen = default_text_font_points;

}  // namespace

velk_font::velk_font() : wxFont(default_font()) {
    rebuild_glyphs();
}

velk_font::velk_font(const wxFont& font) : wxFont(font) {
    rebuild_glyphs();
}

// Runs on construction and every font change, so the cache never holds glyphs of an older font.
void velk_font::rebuild_glyphs() {
    int strip_width = 0, strip_height = 0;
    const std::vector<glyph_cell> cells = measure_glyphs(*this, &strip_width, &strip_height);
    std::vector<velk_bitmap> glyphs;
    glyphs.reserve(cells.size());
    for (const glyph_cell& cell : cells) glyphs.emplace_back(cell.width, cell.height);
    // When no glyph has an extent the strip would be empty, so nothing is drawn and all glyphs
    // stay 0 x 0.
    if (strip_width > 0)
        draw_and_read_strip(*this, cells, strip_width, strip_height, glyphs);
    for (size_t i = 0; i < cells.size(); ++i) set_glyph(first_glyph + int(i), glyphs[i]);
}

bool velk_font::render_glyph(uint32_t code_point, velk_bitmap* out) const {
    // Rejects values past the Unicode range, surrogate halves, and characters no installed font
    // has, so the glyph set draws its box instead of a hex box.
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF) || !some_font_has(code_point))
        return false;
    const bool mark = utf8::cells(code_point) == 0;
    wxString text;
    // A zero-width mark is drawn on a letter (the toolkit places no mark on a blank), and the letter
    // alone is taken away again: what is left is the mark where it sits on a cell.
    if (mark)
        text += wxUniChar('o');
    text += wxUniChar(code_point);
    wxBitmap scratch(1, 1, 24);
    wxCoord width = 0, height = 0;
    {
        wxMemoryDC measure(scratch);
        measure.SetFont(*this);
        measure.GetTextExtent(text, &width, &height);
    }
    if (width <= 0 || height <= 0)
        return false;
    wxBitmap picture(width, height, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(*this);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(text, 0, 0);
    }
    // Made in both cases but drawn on only for a mark; it holds the lone 'o' in the same place as
    // in picture.
    wxBitmap base(width, height, 24);
    if (mark) {
        wxMemoryDC dc(base);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(*this);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(wxString("o"), 0, 0);
    }
    wxNativePixelData data(picture);
    if (!data)
        return false;
    velk_bitmap glyph(width, height);
    wxNativePixelData::Iterator line(data);
    for (int y = 0; y < height; ++y) {
        wxNativePixelData::Iterator p = line;
        uint32_t* dst = glyph.row(y);
        for (int x = 0; x < width; ++x, ++p)
            dst[x] = 0xff000000u | (uint32_t(p.Red()) << 16) | (uint32_t(p.Green()) << 8) | p.Blue();
        line.OffsetY(data, 1);
    }
    if (mark) {
        wxNativePixelData letter(base);
        if (!letter)
            return false;
        wxNativePixelData::Iterator row(letter);
        for (int y = 0; y < height; ++y) {
            wxNativePixelData::Iterator p = row;
            uint32_t* dst = glyph.row(y);
            for (int x = 0; x < width; ++x, ++p) {
                // Subtracts the letter's ink from the combined drawing using the green channel: a
                // pixel of 200 over an 'o' pixel of 180 keeps 20, and a pixel away from the letter
                // keeps its full value; negatives clamp to 0.
                const int left = std::max(0, int((dst[x] >> 8) & 0xff) - int(p.Green()));
                dst[x] = 0xff000000u | (uint32_t(left) << 16) | (uint32_t(left) << 8) | uint32_t(left);
            }
            row.OffsetY(letter, 1);
        }
    }
    *out = std::move(glyph);
    return true;
}

void velk_font::copy_font(const wxFont& font) {
    wxFont::operator=(font);
    rebuild_glyphs();
}

bool velk_font::change_point_size(int points) {
    // No rebuild when the size is unchanged; callers use the false result to skip broadcasting.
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
        // The first use records the default font's size as the player's choice before scaling it.
        button_points_chosen = button_font->GetPointSize();
        button_font->change_point_size(
            scaled_button_points(button_points_chosen, display_text_scale_percent()));
    }
    return button_font;
}

velk_font* get_text_font() {
    if (!text_font) {
        text_font = new velk_font();
    }
    return text_font;
}

namespace {
// The owner-drawn texts follow the main font: a new main size sets the scale, and the button font
// grows or shrinks with it.
void follow_text_font() {
    // The scale follows the main font's size; the button font is recomputed from the stored choice
    // and broadcast only when its drawn size moves.
    set_display_text_scale_percent(display_text_scale_for(get_text_font()->GetPointSize()));
    if (get_button_font()->change_point_size(
            scaled_button_points(button_points_chosen, display_text_scale_percent()))) {
        broadcast_button_font_changed();
    }
}
}  // namespace

void set_text_font_size(int points) {
    if (points < 1) {
        // Sizes below 1 are ignored, logged only above log level 1.
        if (log_level > 1) {
            log_printf("Error in set_text_font_size() - bad size %d.\n", points);
        }
        return;
    }
    if (get_text_font()->change_point_size(points)) {
        // Text listeners hear first; the button broadcast, if any, follows from follow_text_font.
        broadcast_text_font_changed();
        follow_text_font();
    }
}

void set_button_font_size(int points) {
    if (points < 1) {
        if (log_level > 1) {
            log_printf("Error in set_button_font_size() - bad size %d.\n", points);
        }
        return;
    }
    velk_font* font = get_button_font();
    // Stored even when the scaled size turns out unchanged, so get_button_font_size reports what
    // was asked.
    button_points_chosen = points;
    if (font->change_point_size(scaled_button_points(points, display_text_scale_percent()))) {
        broadcast_button_font_changed();
    }
}

int get_text_font_size() {
    return get_text_font()->GetPointSize();
}

int get_button_font_size() {
    // Makes sure the chosen size has been taken from the default font before it is read.
    get_button_font();
    return button_points_chosen;
}

void set_text_font(const wxFont& font) {
    if (!font.IsOk()) {
        return;
    }
    // Always rebuilds and broadcasts, even when the copied font equals the current one.
    get_text_font()->copy_font(font);
    broadcast_text_font_changed();
    follow_text_font();
}

void set_button_font(const wxFont& font) {
    if (!font.IsOk()) {
        return;
    }
    velk_font* button = get_button_font();
    button_points_chosen = font.GetPointSize();
    // The chosen size comes from the font as given; only the copy kept for drawing is scaled.
    wxFont scaled(font);
    scaled.SetPointSize(scaled_button_points(button_points_chosen, display_text_scale_percent()));
    button->copy_font(scaled);
    broadcast_button_font_changed();
}

wxFont button_font_as_chosen() {
    // Copies the scaled drawing font, then puts the chosen size back.
    wxFont chosen(*get_button_font());
    chosen.SetPointSize(get_button_font_size());
    return chosen;
}

void set_compact(int compact) {
    // Broadcasts even when the flag is unchanged.
    get_text_font()->set_compact_flag(compact);
    broadcast_text_font_changed();
}

void velk_fonts_reset() {
    delete button_font;
    delete text_font;
    button_font = text_font = nullptr;
    // Restores the chosen size and a scale of 100 as well, so fonts made after a reset start
    // unscaled.
    button_points_chosen = default_text_font_points;
    set_display_text_scale_percent(100);
}
