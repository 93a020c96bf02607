/*
 * Channel tabs: velk_channel_window keeps one velk_channel_window_panel per channel name in
 * channels_, each owning a hidden velk_channel_display that is shown while its tab is selected.
 * display_tilde_text sends each message to its channel's panel and to the "(all)" panel, creating
 * either on first use and highlighting tabs that are not current. A "(no channel)" default panel
 * on page 1, kept out of channels_, stands in until channels exist; the current_* helpers act on
 * the selected panel or else that default.
 */
#include "text/wx/velk_channel_window.h"

#include <algorithm>

#include "foundation/log.h"

velk_channel_window_panel::velk_channel_window_panel(velk_tabbed_window* window, const std::string& text)
    : velk_tabbed_window_single_panel(window, text) {
    // The display is parented on the window's panel parent, not on this panel, and stays hidden
    // until show_content.
    display = new velk_channel_display(window->panel_parent(), wxID_ANY, wxString::FromUTF8(name.c_str()));
    display->Hide();
}

velk_channel_window_panel::~velk_channel_window_panel() {
    if (display)
        display->Destroy();
}

void velk_channel_window_panel::set_content_rect(int x, int y, int width, int height) {
    display->set_position_and_size(x, y, width, height);
    // The frozen border opens under this tab's button, as the frame around it does, so that tab and
    // text read as one piece.
    wxRect button = tab_button->rect_in_holder();
    // Button rect and content origin are turned into display coordinates: a button at 120 wide 60,
    // with the panel parent at x 10 and content x 4, gives left 106 and right 165, and a gap from
    // 107 to 163.
    int left = button.GetLeft() - (owner->panel_parent()->GetPosition().x + x);
    int right = left + button.GetWidth() - 1;
    display->model().set_top_border_gap(left + 1, right - 2);
}

void velk_channel_window_panel::show_content(bool flag) {
    content_shown = flag;
    display->Show(flag);
}

velk_channel_window::velk_channel_window(wxWindow* parent) : velk_tabbed_window(parent) {
    set_tabs_name("Channel tabs");
    auto* none = new velk_channel_window_panel(this, "(no channel)");
    none->page = 1;
    none->display->xdisplay_ansi_text(
        " \n(Tabbed channel window - messages from other players will appear here.)\n");
    none->display->set_tooltip(
        L"There are no channels to display yet. When\nthere are, they will be displayed here.");
    none->tab_button->set_tooltip(
        L"There are no channels to display yet. When there are,\nuse the buttons here to switch between "
        L"channels.");
    set_default_panel(none);
}

velk_channel_window_panel* velk_channel_window::find_or_create_channel(const std::string& name, bool is_all) {
    // An empty name gets no panel, so display_tilde_text then writes only to "(all)".
    if (name.empty())
        return nullptr;
    for (velk_channel_window_panel* panel : channels_)
        if (panel->name == name)
            return panel;
    auto* panel = new velk_channel_window_panel(this, name);
    panel->page = tabs_.page();
    std::wstring tooltip;
    std::string intro;
    if (is_all) {
        tooltip = L"Display of all channels combined.";
        intro = " \nTabbed display for all channels combined.";
    } else {
        tooltip = wxString::Format("Tabbed display for channel '%s'.", wxString::FromUTF8(name.c_str()))
                      .ToStdWstring();
        intro = " \nTabbed display for channel '" + name + "'.";
    }
    panel->tab_button->set_tooltip(tooltip);
    panel->display->set_tooltip(tooltip);
    panel->display->xdisplay_ansi_text(intro.data(), intro.size());
    // "(all)" is made first and stays the first tab; channels follow in byte order of their names.
    auto later = std::find_if(channels_.begin(), channels_.end(), [&](velk_channel_window_panel* other) {
        // Traced with channels_ = [(all), chat, ooc] and a new "gossip": the first other name
        // above it is "ooc", so it goes before "ooc" both in channels_ and among the tabs.
        return other != all_panel_ && other->name > name;
    });
    velk_channel_window_panel* reference = later == channels_.end() ? nullptr : *later;
    channels_.insert(later, panel);
    if (reference) {
        add_tab_before_linkage(panel, reference);
    } else {
        add_tab_after_linkage(panel, nullptr);
    }
    return panel;
}

void velk_channel_window::highlight_unless_current(velk_channel_window_panel* panel) {
    if (panel == current())
        return;
    panel->tab_button->set_highlighted(true);
    // The images are rebuilt so the highlight shows at once.
    panel->tab_button->rebuild_images();
}

void velk_channel_window::display_tilde_text(const char* channel, const char* text, size_t length) {
    if (!all_panel_) {
        all_panel_ = find_or_create_channel("(all)", true);
        if (!all_panel_) {
            log_printf("Error in velk_channel_window::display_tilde_text(), null 'all' channel?\n");
            return;
        }
    }
    velk_channel_window_panel* panel = find_or_create_channel(channel ? channel : "", false);
    // A channel named "(all)" resolves to the all panel itself and so gets the text once, not
    // twice.
    if (panel && panel != all_panel_) {
        panel->display->xdisplay_tilde_text(text, length);
        highlight_unless_current(panel);
    }
    all_panel_->display->xdisplay_tilde_text(text, length);
    highlight_unless_current(all_panel_);
}

velk_channel_display* velk_channel_window::current_display() {
    velk_tabbed_window_single_panel* panel = current();
    if (!panel)
        panel = default_panel();
    return panel ? static_cast<velk_channel_window_panel*>(panel)->display : nullptr;
}

bool velk_channel_window::current_following() {
    velk_channel_display* display = current_display();
    // With no display at all the window counts as following the newest text.
    return display ? display->get_scroll_lock_state() != 0 : true;
}

void velk_channel_window::current_clear_selection() {
    if (velk_channel_display* display = current_display())
        display->model().clear_selection();
}

void velk_channel_window::current_jump_to_bottom(bool newest) {
    velk_channel_display* display = current_display();
    if (!display)
        return;
    // true jumps to the newest text; false freezes the scrollback where it is.
    if (newest) {
        display->jump_to_bottom();
    } else {
        display->freeze_scrollback();
    }
}

void velk_channel_window::clear_new_text_marks() {
    for (velk_channel_window_panel* panel : channels_) panel->display->clear_new_text_mark();
}

void velk_channel_window::refresh_all() {
    for (velk_channel_window_panel* panel : channels_) {
        // Only displays with new text are repainted; the mark stays until clear_new_text_marks.
        if (!panel->display->new_text())
            continue;
        panel->display->refresh();
        panel->display->model().update_scrollbar();
    }
}

void velk_channel_window::clear_tabs() {
    // all_panel_ is cleared along with the list, so the next message creates "(all)" anew.
    all_panel_ = nullptr;
    channels_.clear();
    velk_tabbed_window::clear_tabs();
}

void velk_channel_window::cycle_tab(int step) {
    std::vector<velk_tab_list::tab_id> on_page = tab_list().tabs_on_page(page());
    if (on_page.empty())
        return;
    const void* selected = current();
    size_t at = 0;
    for (size_t i = 0; i < on_page.size(); ++i) {
        if (on_page[i] == selected)
            at = i;
    }
    size_t count = on_page.size();
    // Adding count twice keeps the sum positive for negative steps: with 4 tabs, at 1 and step -1,
    // (1 + 4 + 3) % 4 = 0; step 5 gives (1 + 4 + 5) % 4 = 2.
    size_t next = (at + count + size_t(step % int(count) + int(count))) % count;
    if (selected == nullptr)
        next = step > 0 ? 0 : count - 1;
    // Each tab id is cast back to the panel it identifies.
    auto* panel = const_cast<velk_tabbed_window_single_panel*>(
        static_cast<const velk_tabbed_window_single_panel*>(on_page[next]));
    select(panel);
    // As a click on the tab: the new-text mark goes.
    if (panel->tab_button != nullptr)
        panel->tab_button->set_highlighted(false);
}
