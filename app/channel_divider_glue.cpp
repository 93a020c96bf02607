/*
 * Connects a layout_divider handle to channel_window_share. Each drag step asks the share for a
 * new percent and lays out again only when the percent changed, and releasing the handle saves it.
 * place() shows and positions the handle from each new layout.
 */
#include "app/channel_divider_glue.h"

#include "app/layout_divider.h"
#include "app/main_layout.h"

channel_divider_glue::channel_divider_glue(wxWindow* parent, client_settings& settings,
                                           std::function<const main_layout&()> last_layout,
                                           std::function<void()> relayout)
    : share_(settings), last_layout_(std::move(last_layout)), relayout_(std::move(relayout)) {
    layout_divider_links links;
    links.moved = [this](int divider_top) { move(divider_top); };
    links.released = [this] { share_.keep(); };
    handle_ = new layout_divider(parent, std::move(links));
    handle_->SetToolTip("Drag to give the channel window more or less room");
    // Stays hidden until place() gets a layout in which the channel divider is shown.
    handle_->Hide();
}

void channel_divider_glue::move(int divider_top) {
    if (share_.drag_to(last_layout_(), divider_top, layout_divider::thickness))
        relayout_();
}

void channel_divider_glue::place(const main_layout& layout) {
    handle_->Show(layout.channel_divider_shown);
    if (layout.channel_divider_shown) {
        handle_->SetSize(layout.channel_divider.x, layout.channel_divider.y, layout.channel_divider.width,
                         layout.channel_divider.height);
    }
}
