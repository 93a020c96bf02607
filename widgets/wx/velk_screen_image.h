// Puts a velk_bitmap on the screen, converting only what changed.
//
// The bitmap's rows are held here as horizontal strips of 24-bit native toolkit bitmaps, one per
// dirty band and in the bitmap's ring order. A paint converts the dirty bands only and draws every
// strip at its place on the screen, so a scroll moves strips instead of converting the picture.
// 24-bit strips are chosen because handing a changed 32-bit bitmap to the window costs three times
// as much under GTK.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>

class velk_bitmap;

class velk_screen_image {
  public:
    // Converts the dirty bands of `source` (and all of them after a size change), clears them, and
    // draws the picture at (x, y) of the device context.
    void paint(velk_bitmap& source, wxDC& dc, int x = 0, int y = 0);
    // Forget the strips (the next paint converts everything).
    void reset();
    int strips_converted_last_paint() const { return converted_last_; }

  private:
    void convert_strip(const velk_bitmap& source, int strip);

    std::vector<wxBitmap> strips_;
    int width_ = 0;
    int height_ = 0;
    int converted_last_ = 0;
};
