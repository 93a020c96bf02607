// Sleeping between iterations as the toolkit's own loop does: until one of the sources it watches is
// ready (the window's socket watch, X events) or the time runs out. Whatever became ready is
// dispatched here, as GTK's loop would; the main window's own work it asks for (a read pass) runs in
// the harness's next iteration, where it is timed.
#pragma once

#include <glib.h>

#include <cstdint>

namespace harness {

inline void wait_in_toolkit_loop(uint64_t ns) {
    gboolean expired = FALSE;
    const guint milliseconds = guint((ns + 999999) / 1000000);
    const guint timeout = g_timeout_add(
        milliseconds,
        [](gpointer flag) -> gboolean {
            *static_cast<gboolean*>(flag) = TRUE;
            return G_SOURCE_REMOVE;
        },
        &expired);
    g_main_context_iteration(nullptr, TRUE);
    if (!expired)
        g_source_remove(timeout);
}

}  // namespace harness
