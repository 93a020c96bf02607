#include "widgets/wx/velk_accessible.h"

void velk_expose_accessible(wxWindow&, velk_accessible_role, const std::string&, const std::string&) {}

void velk_name_accessible(wxWindow&, const std::string&) {}
