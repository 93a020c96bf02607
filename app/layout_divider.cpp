/*
 * A thin wx child window that paints itself as a grabbable bar and turns left-button drags into
 * calls on the two callbacks in its links. A press captures the mouse and remembers where in the
 * bar it was grabbed. Each motion during the drag reports, through moved, where the bar's top
 * would sit in parent coordinates. The release, or a lost capture, ends the drag through released.
 */
#include "app/layout_divider.h"

#include <wx/dcclient.h>

layout_divider::layout_divider(wxWindow* parent, layout_divider_links links)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(10, thickness), wxFULL_REPAINT_ON_RESIZE,
               "text divider"),
      links_(std::move(links)) {
    SetCursor(wxCursor(wxCURSOR_SIZENS));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetToolTip("Drag to give the text more or less room");
    Bind(wxEVT_PAINT, &layout_divider::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &layout_divider::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &layout_divider::on_mouse, this);
    Bind(wxEVT_MOTION, &layout_divider::on_mouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &layout_divider::on_capture_lost, this);
}

void layout_divider::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(48, 48, 64)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(wxColour(110, 110, 140)));
    dc.DrawLine(0, 0, size.x, 0);
    dc.SetPen(wxPen(wxColour(20, 20, 28)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    // A grip in the middle, so that the bar reads as something to take hold of.
    dc.SetBrush(wxBrush(wxColour(170, 170, 200)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = -3; i <= 3; ++i) dc.DrawRectangle(size.x / 2 + i * 8 - 1, size.y / 2 - 1, 3, 2);
}

void layout_divider::on_mouse(wxMouseEvent& event) {
    // The pointer's y in the parent is the bar's own top plus the event's y within the bar.
    const int parent_y = GetPosition().y + event.GetY();
    if (event.LeftDown()) {
        dragging_ = true;
        // Subtracting the grab point reports the bar's top rather than the pointer. For example,
        // grabbed 2 pixels down at parent y 402, it reports 400.
        grab_offset_ = event.GetY();
        // Capture keeps motion and the release coming here once the pointer leaves the 6-pixel
        // bar.
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    if (!dragging_)
        return;
    if (event.Dragging() || event.Moving()) {
        if (links_.moved)
            links_.moved(parent_y - grab_offset_);
        return;
    }
    if (event.LeftUp()) {
        dragging_ = false;
        if (HasCapture())
            ReleaseMouse();
        // The release reports the final position once more before released, so the kept position
        // is the one under the pointer at let-go.
        if (links_.moved)
            links_.moved(parent_y - grab_offset_);
        if (links_.released)
            links_.released();
    }
}

void layout_divider::on_capture_lost(wxMouseCaptureLostEvent&) {
    // Losing capture ends the drag through released without a last moved, leaving the last
    // reported position.
    if (dragging_) {
        dragging_ = false;
        if (links_.released)
            links_.released();
    }
}
