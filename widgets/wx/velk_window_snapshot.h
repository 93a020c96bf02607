// A picture of a window as its owner-drawn children draw it, for screenshots and tests: each shown
// embedded window renders into its own bitmap, placed where it sits, and each shown OpenGL window
// draws a frame that is read back. Other native children (a text editor) are not in it; a grab of
// the screen has them.
#pragma once

#include <wx/gdicmn.h>

#include "widgets/core/velk_bitmap.h"

class wxWindow;

// Draws the shown embedded windows below `parent` into `canvas`, `offset` being parent's top-left.
void compose_embedded_children(wxWindow* parent, wxPoint offset, velk_bitmap& canvas);

// The client area of `window`, black where no embedded window draws.
velk_bitmap snapshot_window(wxWindow* window);
