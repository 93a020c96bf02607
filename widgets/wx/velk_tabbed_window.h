// The small tabbed-window framework: a row of owner-drawn tab buttons over a framed panel area,
// with two pages of tabs and paging buttons. The bookkeeping (order, pages, current tab, layout
// arithmetic) is velk_tab_list; these classes place and draw the toolkit windows.
#pragma once

#include <string>
#include <vector>

#include <wx/weakref.h>

#include "widgets/core/velk_tab_list.h"
#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/keyboard_region.h"
#include "widgets/wx/velk_image_button.h"

class velk_tabbed_window;
class velk_tabbed_window_single_panel;
class velk_tabbed_window_tab_button;

// A rectangle of the parent window in which child windows are placed; not a window itself.
class velk_transparent_window {
  public:
    explicit velk_transparent_window(wxWindow* parent) : parent_(parent) {}
    virtual ~velk_transparent_window() = default;
    virtual void show(bool flag) {}
    virtual void layout() {}
    virtual void clear_tabs() {}
    void set_rect(int x, int y, int width, int height);
    void set_shown(bool flag);
    bool shown() const { return shown_; }
    wxWindow* parent() const { return parent_; }

  protected:
    wxWindow* parent_;
    int x_ = 0, y_ = 0, width_ = 10, height_ = 10;
    bool shown_ = true;
};

class velk_tabbed_window_paging_button : public velk_button {
  public:
    // Pages the whole window (tab null) or moves one tab to the other page.
    velk_tabbed_window_paging_button(wxWindow* parent, velk_tabbed_window* window,
                                     velk_tabbed_window_tab_button* tab);
    void rebuild_images() override;

  protected:
    void send_command() override;

  private:
    velk_tabbed_window* window_;
    velk_tabbed_window_tab_button* tab_;
};

class velk_tabbed_window_tab_button : public velk_button {
  public:
    velk_tabbed_window_tab_button(wxWindow* parent, velk_tabbed_window_single_panel* panel);
    void set_selected(bool selected);
    void set_highlighted(bool highlighted);
    bool selected() const { return selected_; }
    bool highlighted() const { return highlighted_; }
    velk_tabbed_window_single_panel* panel() const { return panel_; }
    velk_tabbed_window_paging_button* paging_button() const { return paging_button_; }
    // Where the button lies in the window that holds the tabbed window (it lives on the tab strip).
    wxRect rect_in_holder() const;
    void rebuild_images() override;
    void size_changed(bool bitmap_recreated) override;

  protected:
    void send_command() override;

  private:
    void apply_state();
    velk_tabbed_window_single_panel* panel_;
    velk_tabbed_window_paging_button* paging_button_ = nullptr;
    bool selected_ = false;
    bool highlighted_ = false;
};

// The row of tabs as one window: the tab buttons and the paging button live on it, so that a screen
// reader hears them as the tabs of one page tab list.
class velk_tabbed_window_strip : public velk_embedded_window {
  public:
    explicit velk_tabbed_window_strip(wxWindow* parent);
    void draw(velk_bitmap& bitmap) override;
};

// Holds the tab contents and draws the frame, open under the selected tab.
class velk_tabbed_window_panel_parent : public velk_embedded_window {
  public:
    velk_tabbed_window_panel_parent(wxWindow* parent, velk_tabbed_window* owner);
    void draw(velk_bitmap& bitmap) override;
    // From then on only the empty frame is drawn.
    void detach_owner() { owner_ = nullptr; }

  private:
    velk_tabbed_window* owner_;
};

class velk_tabbed_window_single_panel {
  public:
    velk_tabbed_window_single_panel(velk_tabbed_window* owner, const std::string& name);
    virtual ~velk_tabbed_window_single_panel();
    // Rectangle within the panel parent.
    virtual void set_content_rect(int x, int y, int width, int height) {}
    virtual void show_content(bool flag) { content_shown = flag; }

    velk_tabbed_window_tab_button* tab_button = nullptr;
    velk_tabbed_window* owner;
    bool content_shown = false;
    int page = 0;
    std::string name;  // up to 39 bytes
};

// The tabs of the page in view are a keyboard region of their own.
class velk_tabbed_window : public velk_transparent_window, public keyboard_region {
  public:
    explicit velk_tabbed_window(wxWindow* parent);
    ~velk_tabbed_window() override;

    void add_tab_after_linkage(velk_tabbed_window_single_panel* panel,
                               velk_tabbed_window_single_panel* reference);
    void add_tab_before_linkage(velk_tabbed_window_single_panel* panel,
                                velk_tabbed_window_single_panel* reference);
    void select(velk_tabbed_window_single_panel* panel);
    void toggle_page();
    void flip_tab_page(velk_tabbed_window_single_panel* panel);
    void clear_tabs() override;
    void set_default_panel(velk_tabbed_window_single_panel* panel);
    void show(bool flag) override;
    void layout() override;

    velk_tabbed_window_single_panel* current() const;
    velk_tabbed_window_single_panel* default_panel() const { return default_panel_; }
    velk_tabbed_window_panel_parent* panel_parent() const { return panel_parent_; }
    velk_tabbed_window_paging_button* paging_button() const { return paging_button_; }
    velk_tabbed_window_strip* strip() const { return strip_; }
    // The name a screen reader gives the row of tabs.
    void set_tabs_name(const std::string& name);
    const velk_tab_list& tab_list() const { return tabs_; }
    int page() const { return tabs_.page(); }
    // The tabs of the page in view, left to right.
    std::vector<velk_tabbed_window_single_panel*> panels_on_page() const;

    // keyboard_region: the tabs of the page in view; pressing one selects it, and its new-text mark
    // goes as it would with a click.
    bool region_shown() const override { return shown(); }
    size_t item_count() const override { return panels_on_page().size(); }
    std::string item_words(size_t item) const override;
    wxWindow* item_window(size_t item) const override;
    void mark_item(size_t item) override;
    void press_item(size_t item) override;

  protected:
    velk_tab_list tabs_;
    velk_tabbed_window_panel_parent* panel_parent_ = nullptr;
    velk_tabbed_window_single_panel* default_panel_ = nullptr;
    velk_tabbed_window_paging_button* paging_button_ = nullptr;

  private:
    velk_tabbed_window_strip* strip_ = nullptr;
    wxWeakRef<velk_tabbed_window_strip> strip_tracker_;
    wxWeakRef<velk_tabbed_window_panel_parent> panel_parent_tracker_;
    wxWeakRef<velk_tabbed_window_paging_button> paging_button_tracker_;
};
