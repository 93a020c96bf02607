/*
 * Builds a tabbed container out of sibling windows on a shared parent: a strip holding the tab
 * buttons and a page button, and a bordered panel parent behind the content. velk_tabbed_window
 * owns its panels, which velk_tab_list holds as opaque tab ids that as_panel casts back. It also
 * owns an optional default panel, which is shown when the current page has no tabs. Every change
 * to the list (add, select, page toggle, flip, clear) is followed by layout(), which asks the tab
 * list for rectangles and places the windows. Next comes show(), which settles the current tab and
 * sets each window's visibility and selected look. Tab buttons report presses through their
 * panel's owner, and paging buttons call toggle_page or flip_tab_page.
 */
#include "widgets/wx/velk_tabbed_window.h"

#include <algorithm>

#include "foundation/log.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_accessible.h"
#include "widgets/wx/velk_font.h"

namespace {
const velk_color white(255, 255, 255), black(0, 0, 0), grey(128, 128, 128), light_grey(192, 192, 192);

// Tab ids are const pointers to the panels; the cast restores the mutable panel that the window
// owns.
velk_tabbed_window_single_panel* as_panel(velk_tab_list::tab_id id) {
    return const_cast<velk_tabbed_window_single_panel*>(
        static_cast<const velk_tabbed_window_single_panel*>(id));
}

void draw_centred_label(velk_bitmap& image, const std::string& label, velk_color color) {
    velk_font* font = get_button_font();
    // Fits the label to the image width less 2 pixels before centring it.
    std::string_view text = velk_fit_label(*font, label, image.width() - 2);
    int w = 0, h = 0;
    font->text_extent(text, &w, &h);
    // Centres by halving both sizes, clamped at 0 so oversized text starts at the edge: an
    // 80-pixel image and 30-pixel text give x = 25.
    int x = std::max(0, image.width() / 2 - w / 2), y = std::max(0, image.height() / 2 - h / 2);
    image.draw_text_transparent(*font, text, x, y, color);
}

velk_bitmap tab_image(int w, int h, velk_color fill, velk_color label_color, velk_color outline,
                      const std::string& label) {
    velk_bitmap image(w, h);
    image.Clear(fill);
    draw_centred_label(image, label, label_color);
    // Frames only the top and sides, leaving the bottom edge unframed.
    image.draw_frame(velk_bitmap::frame_top | velk_bitmap::frame_right | velk_bitmap::frame_left, outline);
    image.set_pixel(2, 1, outline);
    image.set_pixel(w - 3, 1, outline);
    // Black top corners, with outline pixels just inside them at (2,1) and (w-3,1), shape the
    // tab's upper corners.
    image.set_pixel(0, 0, black);
    image.set_pixel(w - 1, 0, black);
    return image;
}
}  // namespace

void velk_transparent_window::set_rect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    // Stores the rectangle that layout() reads, then lays out again.
    layout();
}

void velk_transparent_window::set_shown(bool flag) {
    shown_ = flag;
    // shown_ is remembered so that later changes (adding, selecting, paging) reapply the same
    // visibility through show(shown_).
    show(flag);
}

velk_tabbed_window_paging_button::velk_tabbed_window_paging_button(wxWindow* parent,
                                                                   velk_tabbed_window* window,
                                                                   velk_tabbed_window_tab_button* tab)
    : velk_button(parent, wxID_ANY), window_(window), tab_(tab) {
    velk_button::set_toggle_mode(true);
    set_accessible_name(tab ? "Move tab to the other page" : "Show the other page of tabs");
    // Rebuilds with this class's drawing, since the call made in velk_button's constructor ran
    // before this override applied.
    rebuild_images();
}

void velk_tabbed_window_paging_button::rebuild_images() {
    wxSize size = GetClientSize();
    int w = std::max(1, size.GetWidth()), h = std::max(1, size.GetHeight());
    const velk_button_theme& theme = get_button_theme();
    velk_bitmap up(w, h), down(w, h);
    // The up image has the normal fill, a white outline and a diagonal from top left to bottom
    // right; the down image has the pressed fill and the opposite diagonal.
    up.Clear(theme.colors[theme_normal_fill]);
    up.draw_outline(white);
    up.draw_line(3, 3, w - 4, h - 4, white);
    down.Clear(theme.colors[theme_toggle_pressed_fill]);
    // Strong-border themes draw the down ink in the pressed label colour; other themes use light
    // grey.
    const velk_color down_ink = theme.strong_borders ? theme.colors[theme_toggle_pressed_label] : light_grey;
    down.draw_outline(down_ink);
    down.draw_line(3, h - 4, w - 4, 3, down_ink);
    set_image_normal(up);
    set_image_hover(up);
    set_image_pressed(down);
    set_image_pressed_hover(down);
    // The disabled state uses the down look as well.
    set_image_disabled(down);
}

void velk_tabbed_window_paging_button::send_command() {
    // A button attached to a tab moves that tab to the other page, while the window's own button
    // switches the page shown. The base is not called, so no wxEVT_BUTTON is sent.
    if (tab_) {
        window_->flip_tab_page(tab_->panel());
    } else {
        window_->toggle_page();
    }
}

velk_tabbed_window_tab_button::velk_tabbed_window_tab_button(wxWindow* parent,
                                                             velk_tabbed_window_single_panel* panel)
    : velk_button(parent, wxID_ANY), panel_(panel) {
    // The disabled image is the look of an unmarked tab behind, and presses still register in that
    // state.
    set_accept_when_disabled(true);
    // Each tab owns a paging button as its child window, which size_changed positions.
    paging_button_ = new velk_tabbed_window_paging_button(this, panel->owner, this);
    // Sets the label directly instead of through set_label; set_accessible gives the same text as
    // the tab's name.
    label_ = panel->name;
    set_accessible(velk_accessible_role::page_tab, label_);
    rebuild_images();
    apply_state();
}

void velk_tabbed_window_tab_button::size_changed(bool recreated) {
    wxSize size = GetClientSize();
    // The paging button is a square 6 pixels shorter than the tab, inset 3 pixels from the top and
    // right: a 100 x 24 tab gets an 18-pixel square at (79, 3).
    int side = std::max(1, size.GetHeight() - 6);
    if (paging_button_)
        paging_button_->set_position_and_size(std::max(0, size.GetWidth() - side - 3), 3, side, side);
    velk_button::size_changed(recreated);
}

void velk_tabbed_window_tab_button::rebuild_images() {
    wxSize size = GetClientSize();
    int w = std::max(1, size.GetWidth()), h = std::max(1, size.GetHeight());
    const velk_button_theme& theme = get_button_theme();
    velk_bitmap up =
        tab_image(w, h, theme.colors[theme_normal_fill], theme.colors[theme_normal_label], white, label_);
    // The tabs behind are drawn like pressed buttons, their labels in colours that read on that fill.
    const tab_behind_labels behind = tab_labels_behind(theme);
    // Pressed and pressed-hover use the marked label colour, and the disabled image uses the other
    // one.
    velk_bitmap marked =
        tab_image(w, h, theme.colors[theme_toggle_pressed_fill], behind.marked, grey, label_);
    velk_bitmap other = tab_image(w, h, theme.colors[theme_toggle_pressed_fill], behind.other, grey, label_);
    set_image_normal(up);
    set_image_hover(up);
    set_image_pressed(marked);
    set_image_pressed_hover(marked);
    set_image_disabled(other);
}

wxRect velk_tabbed_window_tab_button::rect_in_holder() const {
    wxRect rect = GetRect();
    // Adds the strip's position, turning strip coordinates into those of the window that holds
    // both the strip and the panel parent.
    rect.Offset(GetParent()->GetPosition());
    return rect;
}

void velk_tabbed_window_tab_button::set_selected(bool selected) {
    selected_ = selected;
    apply_state();
}

void velk_tabbed_window_tab_button::set_highlighted(bool highlighted) {
    highlighted_ = highlighted;
    apply_state();
}

void velk_tabbed_window_tab_button::apply_state() {
    // Selected maps to state 0, highlighted but unselected to 1, and anything else to 2; selection
    // wins when both are set.
    set_state(selected_ ? 0 : highlighted_ ? 1 : 2);
    velk_expose_accessible_selected(*this, selected_);
    refresh();
}

void velk_tabbed_window_tab_button::send_command() {
    highlighted_ = false;
    // Clears the highlight, then selects through the owner, which refreshes and re-shows every
    // tab; apply_state then settles this button's own look.
    panel_->owner->select(panel_);
    apply_state();
}

velk_tabbed_window_panel_parent::velk_tabbed_window_panel_parent(wxWindow* parent, velk_tabbed_window* owner)
    : velk_embedded_window(parent, wxID_ANY, "tabbed window border", wxDefaultPosition, wxSize(20, 20)),
      owner_(owner) {}

void velk_tabbed_window_panel_parent::draw(velk_bitmap& bitmap) {
    // Draws a black panel with a white border, then removes the top border under the selected tab.
    bitmap.Clear(black);
    bitmap.draw_frame(velk_bitmap::frame_all, white);
    if (!owner_)
        return;
    velk_tabbed_window_single_panel* selected = owner_->current();
    if (!selected)
        selected = owner_->default_panel();
    if (!selected || !selected->tab_button)
        return;
    wxRect button = selected->tab_button->rect_in_holder();
    // Both rectangles are in the holder's coordinates. For a tab at x 50 with width 80 over a
    // panel at x 10, left is 40 and right is 119, so row 0 is blacked from 42 to 116, plus single
    // pixels at 41 and 117.
    int left = button.GetLeft() - GetPosition().x;
    int right = left + button.GetWidth() - 1;
    for (int x = left + 2; x <= right - 3; ++x) bitmap.set_pixel(x, 0, black);
    bitmap.set_pixel(left + 1, 0, black);
    bitmap.set_pixel(right - 2, 0, black);
}

velk_tabbed_window_single_panel::velk_tabbed_window_single_panel(velk_tabbed_window* window,
                                                                 const std::string& text)
    : owner(window), name(text.substr(0, 39)) {
    // The tab button is created on the strip, so its placement is relative to the strip.
    tab_button = new velk_tabbed_window_tab_button(window->strip(), this);
}

velk_tabbed_window_single_panel::~velk_tabbed_window_single_panel() {
    // The panel destroys its own tab button along with itself.
    if (tab_button)
        tab_button->Destroy();
}

velk_tabbed_window_strip::velk_tabbed_window_strip(wxWindow* parent)
    : velk_embedded_window(parent, wxID_ANY, "tab strip", wxDefaultPosition, wxSize(20, 20)) {
    set_accessible(velk_accessible_role::page_tab_list, "Tabs");
}

void velk_tabbed_window_strip::draw(velk_bitmap& bitmap) {
    bitmap.Clear(black);
}

velk_tabbed_window::velk_tabbed_window(wxWindow* parent) : velk_transparent_window(parent) {
    // The panel parent and the strip are created on the caller's parent, not on this window; the
    // trackers hold weak references to them for the destructor.
    panel_parent_ = new velk_tabbed_window_panel_parent(parent, this);
    strip_ = new velk_tabbed_window_strip(parent);
    paging_button_ = new velk_tabbed_window_paging_button(strip_, this, nullptr);
    // Stays hidden until show() decides.
    paging_button_->Hide();
    panel_parent_tracker_ = panel_parent_;
    strip_tracker_ = strip_;
    paging_button_tracker_ = paging_button_;
}

void velk_tabbed_window::set_tabs_name(const std::string& name) {
    strip_->set_accessible_name(name);
}

velk_tabbed_window::~velk_tabbed_window() {
    // Deletes each panel, which destroys its tab button, before the list is cleared.
    for (velk_tab_list::tab_id id : tabs_.tabs()) delete as_panel(id);
    tabs_.clear();
    delete default_panel_;
    default_panel_ = nullptr;
    // Both live on the parent window, which may outlive this one; left behind, the panel parent
    // would draw from this object on its next paint. The weak references are empty if the parent
    // (and so they) went first.
    if (velk_tabbed_window_panel_parent* panel_parent = panel_parent_tracker_.get()) {
        panel_parent->detach_owner();
        panel_parent->Destroy();
    }
    if (velk_tabbed_window_paging_button* paging_button = paging_button_tracker_.get())
        paging_button->Destroy();
    if (velk_tabbed_window_strip* strip = strip_tracker_.get())
        strip->Destroy();
    strip_ = nullptr;
    panel_parent_ = nullptr;
    paging_button_ = nullptr;
}

velk_tabbed_window_single_panel* velk_tabbed_window::current() const {
    return as_panel(tabs_.current());
}

std::vector<velk_tabbed_window_single_panel*> velk_tabbed_window::panels_on_page() const {
    std::vector<velk_tabbed_window_single_panel*> panels;
    // Follows the tab list's order on the current page; this is the item index used by the item_*
    // and mark/press methods below.
    for (velk_tab_list::tab_id id : tabs_.tabs_on_page(tabs_.page()))
        panels.push_back(as_panel(id));
    return panels;
}

std::string velk_tabbed_window::item_words(size_t item) const {
    const auto panels = panels_on_page();
    // An out-of-range item gives empty words here, a null window in item_window and no action in
    // press_item.
    if (item >= panels.size())
        return {};
    const velk_tabbed_window_single_panel* panel = panels[item];
    return tab_spoken_words(panel->name, current() == panel, panel->tab_button && panel->tab_button->highlighted());
}

wxWindow* velk_tabbed_window::item_window(size_t item) const {
    const auto panels = panels_on_page();
    return item < panels.size() ? panels[item]->tab_button : nullptr;
}

void velk_tabbed_window::mark_item(size_t item) {
    const auto panels = panels_on_page();
    // Marks only the given item and clears the mark on every other tab on the page; an
    // out-of-range item clears them all.
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i]->tab_button)
            panels[i]->tab_button->set_focus_mark(i == item);
}

void velk_tabbed_window::press_item(size_t item) {
    const auto panels = panels_on_page();
    if (item >= panels.size())
        return;
    // Selects the tab as a click does, then clears its highlight.
    select(panels[item]);
    if (panels[item]->tab_button)
        panels[item]->tab_button->set_highlighted(false);
}

void velk_tabbed_window::add_tab_after_linkage(velk_tabbed_window_single_panel* panel,
                                               velk_tabbed_window_single_panel* reference) {
    // A missing reference is logged when logging is on; layout and show still run.
    if (!tabs_.add_after(panel, panel->page, reference) && log_level > 0)
        log_printf("Error in velk_tabbed_window::add_tab_after_linkage(), ref not found in tab list.\n");
    layout();
    show(shown_);
}

void velk_tabbed_window::add_tab_before_linkage(velk_tabbed_window_single_panel* panel,
                                                velk_tabbed_window_single_panel* reference) {
    if (!tabs_.add_before(panel, panel->page, reference) && log_level > 0)
        log_printf("Error in velk_tabbed_window::add_tab_before_linkage(), ref not found in tab list.\n");
    layout();
    show(shown_);
}

void velk_tabbed_window::select(velk_tabbed_window_single_panel* panel) {
    tabs_.select(panel);
    // Refreshes the panel parent directly because its gap in the top edge follows the selected
    // tab; show() updates the rest.
    panel_parent_->refresh();
    show(shown_);
}

void velk_tabbed_window::toggle_page() {
    tabs_.toggle_page();
    // The page number also serves as the paging button's state, so its pressed look follows the
    // page.
    paging_button_->set_state(tabs_.page());
    layout();
    show(shown_);
}

void velk_tabbed_window::flip_tab_page(velk_tabbed_window_single_panel* panel) {
    tabs_.flip_tab_page(panel);
    // Copies the page back from the list, so later add calls that read panel->page use the page
    // the tab is on now.
    panel->page = tabs_.page_of(panel);
    layout();
    show(shown_);
}

void velk_tabbed_window::clear_tabs() {
    // Copies the ids first, and deletes the panels only after the list no longer refers to them.
    std::vector<velk_tab_list::tab_id> all = tabs_.tabs();
    tabs_.clear();
    for (velk_tab_list::tab_id id : all) delete as_panel(id);
    layout();
    show(shown_);
}

void velk_tabbed_window::set_default_panel(velk_tabbed_window_single_panel* panel) {
    // The window owns the default panel, so any previous one is deleted, even when null is passed.
    delete default_panel_;
    default_panel_ = panel;
    if (!panel)
        return;
    panel->tab_button->set_selected(true);
    panel->tab_button->Show(shown_);
    // The default tab is not in the tab list, so its paging button stays hidden.
    panel->tab_button->paging_button()->Hide();
    panel->show_content(shown_);
    layout();
    show(shown_);
}

void velk_tabbed_window::layout() {
    int wt = 0, ht = 0;
    // Measures a 20-character sample in the button font, giving the list's layout its width and
    // height hints for tabs.
    get_button_font()->text_extent("01234567890123456789", &wt, &ht);
    velk_tab_list::layout_result r = tabs_.layout(x_, y_, width_, height_, wt, ht);
    auto at_least_1 = [](int v) { return std::max(1, v); };
    std::vector<velk_tab_list::tab_id> on_page = tabs_.tabs_on_page(tabs_.page());
    // The strip spans the row's buttons; they are placed on it.
    wxRect row(r.paging_button.x, r.paging_button.y, at_least_1(r.paging_button.width),
               at_least_1(r.paging_button.height));
    const bool page_empty = tabs_.page_empty(tabs_.page());
    // The default tab joins the row only when it is shown, which is when the current page is
    // empty.
    if (default_panel_ && page_empty)
        row.Union(wxRect(r.default_button.x, r.default_button.y, at_least_1(r.default_button.width),
                         at_least_1(r.default_button.height)));
    for (size_t i = 0; i < on_page.size() && i < r.buttons.size(); ++i)
        row.Union(wxRect(r.buttons[i].x, r.buttons[i].y, at_least_1(r.buttons[i].width),
                         at_least_1(r.buttons[i].height)));
    // The strip covers the union of the paging button and the shown tabs, and buttons are then
    // placed relative to its top left: with the row at (10,5), a tab at (50,5) goes to (40,0).
    strip_->set_position_and_size(row.x, row.y, row.width, row.height);
    auto place = [&](velk_button* button, const velk_rect& rect) {
        button->set_position_and_size(rect.x - row.x, rect.y - row.y, at_least_1(rect.width),
                                      at_least_1(rect.height));
    };
    place(paging_button_, r.paging_button);
    panel_parent_->set_position_and_size(r.panel_parent.x, r.panel_parent.y, at_least_1(r.panel_parent.width),
                                         at_least_1(r.panel_parent.height));
    if (default_panel_) {
        place(default_panel_->tab_button, r.default_button);
        default_panel_->set_content_rect(r.content.x, r.content.y, at_least_1(r.content.width),
                                         at_least_1(r.content.height));
    }
    for (size_t i = 0; i < on_page.size() && i < r.buttons.size(); ++i)
        place(as_panel(on_page[i])->tab_button, r.buttons[i]);
    // Every panel, including those on the other page, gets the same content rectangle, so
    // switching page or tab needs no new layout.
    for (velk_tab_list::tab_id id : tabs_.tabs())
        as_panel(id)->set_content_rect(r.content.x, r.content.y, at_least_1(r.content.width),
                                       at_least_1(r.content.height));
    panel_parent_->refresh();
}

void velk_tabbed_window::show(bool flag) {
    // The list settles its current tab before visibility is worked out from it.
    tabs_.settle_current();
    panel_parent_->Show(flag);
    strip_->Show(flag);
    for (velk_tab_list::tab_id id : tabs_.tabs()) {
        velk_tabbed_window_single_panel* panel = as_panel(id);
        bool on_page = tabs_.page_of(id) == tabs_.page();
        bool is_current = id == tabs_.current();
        // Content shows only for the current tab on the shown page, while tab buttons show for
        // every tab on that page.
        panel->show_content(on_page && is_current && flag);
        panel->tab_button->set_selected(is_current);
        panel->tab_button->Show(on_page && flag);
    }
    bool page_empty = tabs_.page_empty(tabs_.page());
    if (default_panel_) {
        // The default panel takes the content area only when the current page has no tabs.
        default_panel_->show_content(page_empty && flag);
        default_panel_->tab_button->Show(page_empty && flag);
    }
    paging_button_->Show(flag);
    panel_parent_->refresh();
}
