// The toolkit's clipboard as the widgets' clipboard backend (widgets/core/velk_clipboard.h).
#pragma once

// Installs it once; every velk_embedded_window does this on construction, and the application may
// call it earlier. Safe to call again.
void velk_install_wx_clipboard();
