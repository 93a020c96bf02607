// The built-in logo decoded once at boot into a process-wide bitmap.
#pragma once

class wxBitmap;

void load_logo_bitmap();
// The decoded logo; an empty bitmap before load_logo_bitmap or when decoding failed.
const wxBitmap& velk_logo_bitmap();
