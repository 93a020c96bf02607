#include <gtk/gtk.h>

#include "widgets/wx/velk_accessible.h"

namespace {

AtkRole atk_role_for(velk_accessible_role role) {
    switch (role) {
        case velk_accessible_role::text_region:
            return ATK_ROLE_TEXT;
        case velk_accessible_role::push_button:
            return ATK_ROLE_PUSH_BUTTON;
        case velk_accessible_role::page_tab:
            return ATK_ROLE_PAGE_TAB;
        case velk_accessible_role::panel:
            break;
    }
    return ATK_ROLE_PANEL;
}

// A window with scrollbars is a scrolled window around the drawing area; the drawing area is what
// takes the focus, so that is what a screen reader lands on.
GtkWidget* focus_widget(wxWindow& window) {
    if (window.m_wxwindow) {
        return window.m_wxwindow;
    }
    return window.GetHandle();
}

}  // namespace

void velk_expose_accessible(wxWindow& window, velk_accessible_role role, const std::string& name,
                            const std::string& description) {
    GtkWidget* widget = focus_widget(window);
    if (!widget) {
        return;
    }
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (!accessible) {
        return;
    }
    atk_object_set_role(accessible, atk_role_for(role));
    atk_object_set_name(accessible, name.c_str());
    if (!description.empty()) {
        atk_object_set_description(accessible, description.c_str());
    }
}

void velk_name_accessible(wxWindow& window, const std::string& name) {
    // A native control's focus is the widget it takes events on (a slider's scale inside its box of
    // labels, a list's tree view inside its scrolled window): that is what a screen reader announces.
    GtkWidget* widget = window.GetConnectWidget();
    if (!widget) {
        widget = focus_widget(window);
    }
    AtkObject* accessible = widget ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible) {
        atk_object_set_name(accessible, name.c_str());
    }
}
