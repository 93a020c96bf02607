/*
 * Decodes the embedded PNG into one function-local static bitmap, registering the PNG handler
 * first when wx lacks it. A failed decode is logged and leaves the bitmap as it was.
 */
#include "app/logo_bitmap.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "app/logo_image.h"
#include "foundation/log.h"

namespace {
wxBitmap& logo_storage() {
    static wxBitmap logo;
    return logo;
}
}  // namespace

void load_logo_bitmap() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxMemoryInputStream stream(LOGO_PNG, LOGO_PNG_SIZE);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) {
        if (log_level > 0) {
            log_printf("Error in load_logo_bitmap(), the built-in logo did not decode.\n");
        }
        return;
    }
    logo_storage() = wxBitmap(image);
}

const wxBitmap& velk_logo_bitmap() {
    return logo_storage();
}
