// The gallery's text section: a scrollback fed with a long coloured sample.
#pragma once

#include <wx/window.h>

// Creates the text windows (a channel window above a scrollback above an input line, as in the
// main window; where the text windows are not built, only a scrollback) as children of `parent`,
// and places them in the given rectangle.
struct gallery_text_windows {
    wxWindow* scrollback = nullptr;
    void* channels = nullptr;  // the channel window, when there is one
};
gallery_text_windows create_gallery_text(wxWindow* parent, int x, int y, int width, int height);
// After layout: select text, freeze the view, so that the shot shows them.
void stage_gallery_text(const gallery_text_windows& windows);
// Deletes what the toolkit does not delete with the parent (the channel window); call before the
// parent window is destroyed.
void destroy_gallery_text(gallery_text_windows& windows);
// Shows the channel window's other page of tabs; false when there is none.
bool flip_gallery_channel_page(const gallery_text_windows& windows);
