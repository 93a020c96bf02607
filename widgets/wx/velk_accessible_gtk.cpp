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
    // A native control's focus is the widget it takes events on, which may sit inside a box of the
    // control's own (a slider's scale beside its value labels): that is what a screen reader
    // announces, so the focusable children are named too.
    GtkWidget* widget = window.GetConnectWidget();
    if (!widget) {
        widget = focus_widget(window);
    }
    if (!widget) {
        return;
    }
    auto name_one = [&name](GtkWidget* one) {
        if (AtkObject* accessible = gtk_widget_get_accessible(one)) {
            atk_object_set_name(accessible, name.c_str());
        }
    };
    name_one(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            GtkWidget* one = GTK_WIDGET(child->data);
            if (gtk_widget_get_can_focus(one)) {
                name_one(one);
            }
        }
        g_list_free(children);
    }
}
