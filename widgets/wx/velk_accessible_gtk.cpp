// ATK under GTK 3. GTK gives every widget a generic accessible object, which can carry a role and a
// name but not a text, an action or a selected state; an owner-drawn window that needs more gets an
// accessible object of its own type instead (a subclass of the generic container one, so its child
// windows and focus events stay as they were), made when a reader first asks for the window.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <map>

#include "widgets/core/accessible_text.h"
#include "widgets/wx/velk_accessible.h"

namespace {

AtkRole atk_role_for(velk_accessible_role role) {
    switch (role) {
        case velk_accessible_role::text_region:
            return ATK_ROLE_TEXT;
        case velk_accessible_role::terminal:
            // Screen readers read what arrives in a terminal that has the focus, as it arrives.
            return ATK_ROLE_TERMINAL;
        case velk_accessible_role::push_button:
            return ATK_ROLE_PUSH_BUTTON;
        case velk_accessible_role::page_tab:
            return ATK_ROLE_PAGE_TAB;
        case velk_accessible_role::page_tab_list:
            return ATK_ROLE_PAGE_TAB_LIST;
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

// What the window told of itself. Kept on the toolkit's widget (freed with it), so that the
// accessible object finds it through its widget and finds nothing once the window is gone.
struct window_facts {
    AtkRole role = ATK_ROLE_PANEL;
    std::string name;
    std::string description;
    accessible_text* text = nullptr;
    std::function<void()> click;
    bool selectable = false;
    bool selected = false;
    bool disabled = false;  // greyed out
    bool destroyed = false;
    bool syncing = false;
    bool focus_told = false;    // the reader was told the window has the focus
    AtkObject* made = nullptr;  // our accessible object once a reader asked for it (a reference)
};

GQuark facts_quark() {
    static const GQuark quark = g_quark_from_static_string("velk-accessible-facts");
    return quark;
}

window_facts* facts_of(GtkWidget* widget) {
    return widget ? static_cast<window_facts*>(g_object_get_qdata(G_OBJECT(widget), facts_quark())) : nullptr;
}

window_facts* facts_of(AtkObject* object) {
    return facts_of(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
}

// Tells the reader of each change as the text description makes it.
class signal_listener : public accessible_text_listener {
  public:
    signal_listener(AtkObject* object, bool focused) : object_(object), focused_(focused) {}
    void text_removed(int offset, int length, const std::string& text) override {
        g_signal_emit_by_name(object_, "text-remove::system", offset, length, text.c_str());
    }
    void text_inserted(int offset, int length, const std::string& text) override {
        g_signal_emit_by_name(object_, "text-insert::system", offset, length, text.c_str());
    }
    void caret_moved(int offset) override {
        // A reader takes a caret move for the focus coming to the window, and then announces neither
        // the window nor its line when the focus does come: the caret is told once the window has
        // the focus (the reader reads the line at the caret on its own when the focus comes).
        if (focused_)
            g_signal_emit_by_name(object_, "text-caret-moved", offset);
    }

  private:
    AtkObject* object_;
    bool focused_;
};

void sync_text(window_facts* facts) {
    // A reader's handler may ask for the text while an event of this sync is being told.
    if (!facts->text || !facts->made || facts->syncing)
        return;
    facts->syncing = true;
    // The toolkit does not always tell the reader that the focus left: it is asked as well.
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(facts->made));
    signal_listener listener(facts->made, facts->focus_told && widget && gtk_widget_has_focus(widget));
    facts->text->sync(&listener);
    facts->syncing = false;
}

// ---- The accessible types ----

struct VelkAccessible {
    GtkContainerAccessible parent;
};
struct VelkAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};
struct VelkTextAccessible {
    VelkAccessible parent;
};
struct VelkTextAccessibleClass {
    VelkAccessibleClass parent_class;
};

void velk_gtk_accessible_action_init(AtkActionIface* iface);
void velk_gtk_text_accessible_text_init(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(VelkAccessible, velk_gtk_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, velk_gtk_accessible_action_init))
G_DEFINE_TYPE_WITH_CODE(VelkTextAccessible, velk_gtk_text_accessible, velk_gtk_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, velk_gtk_text_accessible_text_init))

AtkStateSet* velk_gtk_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* set = ATK_OBJECT_CLASS(velk_gtk_accessible_parent_class)->ref_state_set(object);
    if (window_facts* facts = facts_of(object)) {
        if (facts->selectable) {
            atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
            if (facts->selected)
                atk_state_set_add_state(set, ATK_STATE_SELECTED);
        }
        if (facts->disabled) {
            atk_state_set_remove_state(set, ATK_STATE_ENABLED);
            atk_state_set_remove_state(set, ATK_STATE_SENSITIVE);
        }
        if (facts->text) {
            atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
            atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
        }
    }
    return set;
}

void velk_gtk_accessible_class_init(VelkAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = velk_gtk_accessible_ref_state_set;
}
void velk_gtk_accessible_init(VelkAccessible*) {}
void velk_gtk_text_accessible_class_init(VelkTextAccessibleClass*) {}
void velk_gtk_text_accessible_init(VelkTextAccessible*) {}

// ---- AtkAction: "click" ----

gboolean run_click(gpointer data) {
    GtkWidget* widget = static_cast<GtkWidget*>(data);
    window_facts* facts = facts_of(widget);
    if (facts && facts->click) {
        // A copy: the click may replace the window's action or close the window.
        std::function<void()> click = facts->click;
        click();
    }
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

gint action_count(AtkAction* action) {
    window_facts* facts = facts_of(ATK_OBJECT(action));
    return facts && facts->click ? 1 : 0;
}

gboolean do_action(AtkAction* action, gint index) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    window_facts* facts = facts_of(widget);
    if (index != 0 || !facts || !facts->click)
        return FALSE;
    // The reader waits for the answer: the click itself runs from the event loop.
    g_object_ref(widget);
    g_idle_add(run_click, widget);
    return TRUE;
}

const gchar* action_name(AtkAction* action, gint index) {
    return index == 0 && action_count(action) > 0 ? "click" : nullptr;
}

void velk_gtk_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = action_count;
    iface->do_action = do_action;
    iface->get_name = action_name;
}

// ---- AtkText ----

// The description, brought up to date first (a hidden window is not repainted).
accessible_text* synced(AtkText* text) {
    window_facts* facts = facts_of(ATK_OBJECT(text));
    if (!facts || !facts->text)
        return nullptr;
    sync_text(facts);
    return facts->text;
}

text_boundary boundary_of(AtkTextBoundary boundary) {
    switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR:
            return text_boundary::character;
        case ATK_TEXT_BOUNDARY_WORD_START:
            return text_boundary::word_start;
        case ATK_TEXT_BOUNDARY_WORD_END:
            return text_boundary::word_end;
        case ATK_TEXT_BOUNDARY_SENTENCE_END:
        case ATK_TEXT_BOUNDARY_LINE_END:
            return text_boundary::line_end;
        default:
            return text_boundary::line_start;  // a received line is a sentence too
    }
}

text_boundary granularity_of(AtkTextGranularity granularity) {
    switch (granularity) {
        case ATK_TEXT_GRANULARITY_CHAR:
            return text_boundary::character;
        case ATK_TEXT_GRANULARITY_WORD:
            return text_boundary::word_start;
        default:
            return text_boundary::line_start;
    }
}

gchar* get_text(AtkText* text, gint start, gint end) {
    accessible_text* t = synced(text);
    return g_strdup(t ? t->text(start, end).c_str() : "");
}

gint get_character_count(AtkText* text) {
    accessible_text* t = synced(text);
    return t ? t->character_count() : 0;
}

gint get_caret_offset(AtkText* text) {
    accessible_text* t = synced(text);
    return t ? t->caret_offset() : 0;
}

gunichar get_character_at_offset(AtkText* text, gint offset) {
    accessible_text* t = synced(text);
    return t ? t->character_at(offset) : 0;
}

using piece_function = std::string (accessible_text::*)(int, text_boundary, int*, int*) const;

gchar* piece(AtkText* text, piece_function function, gint offset, text_boundary boundary, gint* start,
             gint* end) {
    accessible_text* t = synced(text);
    int s = 0, e = 0;
    std::string found = t ? (t->*function)(offset, boundary, &s, &e) : std::string();
    *start = s;
    *end = e;
    return g_strdup(found.c_str());
}

gchar* get_text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return piece(text, &accessible_text::text_at, offset, boundary_of(boundary), start, end);
}

gchar* get_text_before_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return piece(text, &accessible_text::text_before, offset, boundary_of(boundary), start, end);
}

gchar* get_text_after_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return piece(text, &accessible_text::text_after, offset, boundary_of(boundary), start, end);
}

gchar* get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                            gint* end) {
    return piece(text, &accessible_text::text_at, offset, granularity_of(granularity), start, end);
}

gint get_n_selections(AtkText*) {
    return 0;
}

void velk_gtk_text_accessible_text_init(AtkTextIface* iface) {
    iface->get_text = get_text;
    iface->get_character_count = get_character_count;
    iface->get_caret_offset = get_caret_offset;
    iface->get_character_at_offset = get_character_at_offset;
    iface->get_text_at_offset = get_text_at_offset;
    iface->get_text_before_offset = get_text_before_offset;
    iface->get_text_after_offset = get_text_after_offset;
    iface->get_string_at_offset = get_string_at_offset;
    iface->get_n_selections = get_n_selections;
}

// ---- Handing our object out for the marked widgets ----

using get_accessible_function = AtkObject* (*)(GtkWidget*);

// The toolkit's own get_accessible of each widget class we took it over from.
std::map<GtkWidgetClass*, get_accessible_function>& originals() {
    static std::map<GtkWidgetClass*, get_accessible_function> table;
    return table;
}

get_accessible_function original_for(GtkWidgetClass* klass) {
    // A class derived later inherits our function: its parent's original is the one to call.
    for (gpointer k = klass; k; k = g_type_class_peek_parent(k)) {
        auto found = originals().find(static_cast<GtkWidgetClass*>(k));
        if (found != originals().end())
            return found->second;
    }
    return nullptr;
}

void apply_facts(window_facts* facts) {
    atk_object_set_role(facts->made, facts->role);
    atk_object_set_name(facts->made, facts->name.c_str());
    if (!facts->description.empty())
        atk_object_set_description(facts->made, facts->description.c_str());
}

GType type_for(const window_facts* facts) {
    return facts->text ? velk_gtk_text_accessible_get_type() : velk_gtk_accessible_get_type();
}

void state_changed(AtkObject* object, gchar* state, gboolean set, gpointer) {
    if (window_facts* facts = facts_of(object); facts && state && g_strcmp0(state, "focused") == 0)
        facts->focus_told = set;
}

AtkObject* velk_get_accessible(GtkWidget* widget) {
    window_facts* facts = facts_of(widget);
    if (!facts || facts->destroyed || !GTK_IS_CONTAINER(widget)) {
        get_accessible_function original = original_for(GTK_WIDGET_GET_CLASS(widget));
        return original ? original(widget) : nullptr;
    }
    if (!facts->made) {
        facts->made = ATK_OBJECT(g_object_new(type_for(facts), "widget", widget, nullptr));
        atk_object_initialize(facts->made, widget);
        g_signal_connect(facts->made, "state-change", G_CALLBACK(state_changed), nullptr);
        apply_facts(facts);
        // The reader starts from the text as it is now; only what comes after is news.
        if (facts->text)
            facts->text->sync(nullptr);
    }
    return facts->made;
}

void forget_made(window_facts* facts) {
    if (facts->made) {
        gtk_accessible_set_widget(GTK_ACCESSIBLE(facts->made), nullptr);
        g_object_unref(facts->made);
        facts->made = nullptr;
    }
}

void widget_destroyed(GtkWidget* widget, gpointer) {
    if (window_facts* facts = facts_of(widget)) {
        facts->destroyed = true;
        facts->text = nullptr;
        facts->click = nullptr;
        forget_made(facts);
    }
}

window_facts* ensure_facts(GtkWidget* widget) {
    if (window_facts* facts = facts_of(widget))
        return facts;
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    if (klass->get_accessible != velk_get_accessible) {
        originals()[klass] = klass->get_accessible;
        klass->get_accessible = velk_get_accessible;
    }
    window_facts* facts = new window_facts;
    g_object_set_qdata_full(G_OBJECT(widget), facts_quark(), facts, [](gpointer data) {
        window_facts* gone = static_cast<window_facts*>(data);
        forget_made(gone);
        delete gone;
    });
    g_signal_connect(widget, "destroy", G_CALLBACK(widget_destroyed), nullptr);
    return facts;
}

window_facts* facts_of(wxWindow& window) {
    return facts_of(focus_widget(window));
}

}  // namespace

void velk_expose_accessible(wxWindow& window, velk_accessible_role role, const std::string& name,
                            const std::string& description) {
    GtkWidget* widget = focus_widget(window);
    if (!widget) {
        return;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        // Not a drawing area: the toolkit's own object takes role and name.
        if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
            atk_object_set_role(accessible, atk_role_for(role));
            atk_object_set_name(accessible, name.c_str());
            if (!description.empty()) {
                atk_object_set_description(accessible, description.c_str());
            }
        }
        return;
    }
    window_facts* facts = ensure_facts(widget);
    facts->role = atk_role_for(role);
    facts->name = name;
    if (!description.empty()) {
        facts->description = description;
    }
    if (facts->made) {
        apply_facts(facts);
    }
}

void velk_expose_accessible_text(wxWindow& window, accessible_text* text) {
    GtkWidget* widget = focus_widget(window);
    if (!widget) {
        return;
    }
    window_facts* facts = ensure_facts(widget);
    facts->text = text;
    if (facts->made && G_OBJECT_TYPE(facts->made) != type_for(facts)) {
        // Made before it had a text: the next reader's question gets one of the right type.
        forget_made(facts);
    }
}

void velk_accessible_text_changed(wxWindow& window) {
    if (window_facts* facts = facts_of(window)) {
        sync_text(facts);
    }
}

void velk_expose_accessible_click(wxWindow& window, std::function<void()> click) {
    GtkWidget* widget = focus_widget(window);
    if (widget) {
        ensure_facts(widget)->click = std::move(click);
    }
}

void velk_expose_accessible_selected(wxWindow& window, bool selected) {
    GtkWidget* widget = focus_widget(window);
    if (!widget) {
        return;
    }
    window_facts* facts = ensure_facts(widget);
    const bool changed = !facts->selectable || facts->selected != selected;
    facts->selectable = true;
    facts->selected = selected;
    if (facts->made && changed) {
        atk_object_notify_state_change(facts->made, ATK_STATE_SELECTED, selected);
    }
}

void velk_expose_accessible_enabled(wxWindow& window, bool enabled) {
    GtkWidget* widget = focus_widget(window);
    if (!widget) {
        return;
    }
    window_facts* facts = ensure_facts(widget);
    if (facts->disabled == !enabled) {
        return;
    }
    facts->disabled = !enabled;
    if (facts->made) {
        atk_object_notify_state_change(facts->made, ATK_STATE_ENABLED, enabled);
        atk_object_notify_state_change(facts->made, ATK_STATE_SENSITIVE, enabled);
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

void velk_expose_accessible_secret(wxWindow& window, bool secret) {
    GtkWidget* widget = window.GetConnectWidget();
    if (!widget) {
        return;
    }
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
        atk_object_set_role(accessible, secret ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_TEXT);
    }
}
