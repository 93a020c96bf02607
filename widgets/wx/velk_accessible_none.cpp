/*
 * Gives each accessibility hook an empty body, so windows that call them build and run while
 * nothing is reported to any screen reader.
 */
#include "widgets/wx/velk_accessible.h"

void velk_expose_accessible(wxWindow&, velk_accessible_role, const std::string&, const std::string&) {}

void velk_expose_accessible_text(wxWindow&, accessible_text*) {}
void velk_accessible_text_changed(wxWindow&) {}
void velk_expose_accessible_click(wxWindow&, std::function<void()>) {}
void velk_expose_accessible_selected(wxWindow&, bool) {}
void velk_expose_accessible_enabled(wxWindow&, bool) {}
void velk_name_accessible(wxWindow&, const std::string&) {}
void velk_expose_accessible_secret(wxWindow&, bool) {}
