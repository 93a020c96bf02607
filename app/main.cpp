// The quorvane executable: answers --help and --version without opening a window; otherwise the
// toolkit creates velk_wx and runs its event loop.
#include <wx/app.h>

#include "app/velk_wx.h"
#include "foundation/standard_options.h"

wxIMPLEMENT_APP_NO_MAIN(velk_wx);

namespace {
const char* const usage_text =
    "usage: quorvane [-l LAUNCHER_VERSION] [-n]\n"
    "  -l VERSION   the version of the launcher that started the client (shown by Help / About)\n"
    "  -n           started by an old launcher\n"
    "  Other arguments are written to the debug log and otherwise ignored.\n";
}  // namespace

int main(int argc, char** argv) {
    if (answer_standard_option(argc, argv, "quorvane", usage_text))
        return 0;
    return wxEntry(argc, argv);
}
