// Tells the toolkit's accessibility layer what an owner-drawn window is, so that screen readers can
// announce it. The toolkit sees only an empty drawing area otherwise.
//
// Each port has its own implementation file: velk_accessible_gtk.cpp (ATK, read over AT-SPI) and
// velk_accessible_none.cpp where the port has no layer to tell.
#pragma once

#include <string>

#include <wx/window.h>

#include "widgets/core/velk_accessible_role.h"

// An empty description leaves the toolkit's own, which is the tooltip.
void velk_expose_accessible(wxWindow& window, velk_accessible_role role, const std::string& name,
                            const std::string& description);

// Gives a toolkit control (a slider, a text field, a list) the name a screen reader announces,
// keeping the toolkit's own role: controls whose label is a separate static text have none.
void velk_name_accessible(wxWindow& window, const std::string& name);
