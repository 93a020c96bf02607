/*
 * snapshot_window clears a canvas the size of the client area and hands it to
 * compose_embedded_children. That function walks the child tree depth first, drawing each shown
 * embedded window's render and each readable OpenGL snapshot at its accumulated offset. Later
 * siblings and deeper children therefore paint over earlier ones.
 */
#include "widgets/wx/velk_window_snapshot.h"

#include <algorithm>

#include <wx/window.h>

#include "widgets/wx/velk_embedded_window.h"
#include "widgets/wx/velk_gl_window.h"

void compose_embedded_children(wxWindow* parent, wxPoint offset, velk_bitmap& canvas) {
    for (wxWindow* child : parent->GetChildren()) {
        // A hidden child is skipped together with its whole subtree, and top-level children are
        // separate windows not placed inside this one.
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const wxPoint at = offset + child->GetPosition();
        if (auto* window = dynamic_cast<velk_embedded_window*>(child)) {
            canvas.DrawBitmapIgnoreAlpha(window->render(), at.x, at.y);
        } else if (auto* gl = dynamic_cast<velk_gl_window*>(child)) {
            const velk_bitmap picture = gl->snapshot();
            if (picture.is_ok())
                canvas.DrawBitmapIgnoreAlpha(picture, at.x, at.y);
        }
        // The recursion runs for every shown child, drawn or not, so embedded windows nested under
        // plain native windows still appear.
        compose_embedded_children(child, at, canvas);
    }
}

velk_bitmap snapshot_window(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    // max(1, ...) keeps the canvas at least 1x1 for a zero-width or zero-height client area.
    velk_bitmap canvas(std::max(1, size.x), std::max(1, size.y));
    canvas.Clear(velk_color(0, 0, 0));
    compose_embedded_children(window, wxPoint(0, 0), canvas);
    return canvas;
}
