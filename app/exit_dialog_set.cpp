#include "app/exit_dialog_set.h"

#include "app/exit_dialogs.h"

namespace {
const exit_dialog_kind DIALOG_ORDER[5] = {exit_dialog_kind::newbie_quit, exit_dialog_kind::save_quit,
                                          exit_dialog_kind::pgm_exit, exit_dialog_kind::newbie_disconnect,
                                          exit_dialog_kind::disconnect};
}  // namespace

exit_dialog_set::exit_dialog_set(wxWindow* parent,
                                 std::function<void(exit_dialog_kind, int button)> on_button)
    : parent_(parent) {
    int index = 0;
    for (exit_dialog_kind kind : DIALOG_ORDER) {
        dialogs_[index++] = new exit_dialog(parent, kind, on_button);
    }
}

exit_dialog* exit_dialog_set::find(exit_dialog_kind kind) const {
    for (exit_dialog* candidate : dialogs_) {
        if (candidate != nullptr && candidate->kind() == kind) {
            return candidate;
        }
    }
    return nullptr;
}

void exit_dialog_set::show(exit_dialog_kind kind) {
    if (exit_dialog* shown = find(kind)) {
        shown->show_centred_over(parent_);
    }
}

void exit_dialog_set::hide_all() {
    for (exit_dialog* each : dialogs_) {
        if (each != nullptr) {
            each->Hide();
        }
    }
}
