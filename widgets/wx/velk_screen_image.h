// Puts a velk_bitmap on the screen, converting only what changed.
//
// Where the device context draws through cairo (GTK 3), the bitmap's own memory is handed to cairo as
// an image surface: its 32-bit pixels are already cairo's RGB24, so nothing is converted, and the
// ring order is two rectangles. A full window costs only the copy to the screen, which is what lets a
// dragged star map re-render and paint at every mouse event.
//
// Elsewhere the bitmap's rows are held here as horizontal strips of 24-bit native toolkit bitmaps, one per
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
    // Strips converted by the last paint; 0 when cairo took the pixels as they are.
    int strips_converted_last_paint() const { return converted_last_; }

  private:
    bool paint_through_cairo(velk_bitmap& source, wxDC& dc, int x, int y);
    void convert_strip(const velk_bitmap& source, int strip);

    std::vector<wxBitmap> strips_;
    int width_ = 0;
    int height_ = 0;
    int converted_last_ = 0;
};
