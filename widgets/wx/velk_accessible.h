// Tells the toolkit's accessibility layer what an owner-drawn window is, so that screen readers can
// announce it. The toolkit sees only an empty drawing area otherwise.
//
// Each port has its own implementation file: velk_accessible_gtk.cpp (ATK, read over AT-SPI) and
// velk_accessible_none.cpp where the port has no layer to tell.
#pragma once

#include <functional>
#include <string>

#include <wx/window.h>

#include "widgets/core/velk_accessible_role.h"

class accessible_text;

// An empty description leaves the toolkit's own, which is the tooltip.
void velk_expose_accessible(wxWindow& window, velk_accessible_role role, const std::string& name,
                            const std::string& description);

// Gives the window a read-only text a screen reader can read, with a caret (not owned; null: none).
// The window calls velk_accessible_text_changed whenever its text or caret may have changed (at each
// repaint): the reader hears of the changes then, coalesced, and only once a reader has asked for
// the window at all.
void velk_expose_accessible_text(wxWindow& window, accessible_text* text);
void velk_accessible_text_changed(wxWindow& window);
// An action "click" a screen reader can call (an empty function: none). It runs from the event loop,
// as a click would.
void velk_expose_accessible_click(wxWindow& window, std::function<void()> click);
// A page tab: selectable, and whether it is the selected one.
void velk_expose_accessible_selected(wxWindow& window, bool selected);
// A greyed-out window (a button that cannot be pressed now) is told as neither enabled nor sensitive.
void velk_expose_accessible_enabled(wxWindow& window, bool enabled);
// Gives a toolkit control (a slider, a text field, a list) the name a screen reader announces,
// keeping the toolkit's own role: controls whose label is a separate static text have none.
void velk_name_accessible(wxWindow& window, const std::string& name);
// A native text field that holds a secret (a password) is told as a password field, whose typed
// characters a screen reader does not echo; `secret` false makes it a plain text field again.
void velk_expose_accessible_secret(wxWindow& window, bool secret);
