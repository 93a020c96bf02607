/*
 * Supplies the caret: under the model's mutex, it maps the start of the review outline to a
 * logical line number and pairs it with the review caret's offset.
 */
#include "text/scrollback_accessible_text.h"

#include <mutex>

#include "text/velk_textctrl_model.h"

scrollback_accessible_text::scrollback_accessible_text(const velk_textctrl_model& model)
    : model_(model), lines_(model), text_(this) {}

bool scrollback_accessible_text::caret(uint64_t* line_number, size_t* byte_offset) const {
    std::lock_guard<std::recursive_mutex> lock(model_.mutex());
    // No caret is given while the outline is off or no line is held.
    if (!model_.review_outline_active() || lines_.line_count() == 0)
        return false;
    *line_number = lines_.first_line_number() + lines_.line_at(model_.review_outline_begin());
    *byte_offset = model_.review_caret();
    return true;
}
