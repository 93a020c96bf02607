// The toolkit's clipboard as the widgets' clipboard backend (widgets/core/velk_clipboard.h).
#pragma once

// Installs it once; every velk_embedded_window does this on construction, and the application may
// call it earlier. Safe to call again.
void velk_install_wx_clipboard();
// At the end of the program: the primary selection's text is dropped (the toolkit frees only the
// clipboard's own; a selection dies with its X client anyway).
void velk_release_wx_primary_selection();
