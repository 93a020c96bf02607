// Conversions between velk_bitmap and the toolkit's bitmaps and images.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include "widgets/core/velk_bitmap.h"

// Copies of a toolkit bitmap or image; alpha 255 where the source has none.
velk_bitmap velk_bitmap_from_wx(const wxBitmap& bitmap);
velk_bitmap velk_bitmap_from_image(const wxImage& image);
// A toolkit image of the bitmap (no alpha), e.g. for saving as PNG.
wxImage velk_bitmap_to_image(const velk_bitmap& bitmap);
// A 24-bit toolkit bitmap of the bitmap.
wxBitmap velk_bitmap_to_wx(const velk_bitmap& bitmap);
