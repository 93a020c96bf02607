// The gallery's text section: a scrollback fed with a long coloured sample.
#pragma once

#include <wx/window.h>

// Creates the scrollback sample (and, where the text windows exist, the input line and a channel
// window) as children of `parent`; returns the windows made so the gallery can place them.
struct gallery_text_windows {
    wxWindow* scrollback = nullptr;
    wxWindow* input = nullptr;
    wxWindow* channels = nullptr;   // may stay null
};
gallery_text_windows create_gallery_text(wxWindow* parent);
// Places them: scrollback at the given rectangle, the input line below it.
void place_gallery_text(const gallery_text_windows& windows, int x, int y, int width, int height);
// After layout: select text, freeze the view, so that the shot shows them.
void stage_gallery_text(const gallery_text_windows& windows);
