/*
 * Runs a scrollback_search over the current model's store and mirrors each result into the model.
 * show() keeps the match with the store's generation, highlights it and freezes the view on it.
 * older() and newer() step from the current match only while current_valid() holds; otherwise they
 * start from the newest text. Every search runs under the model's recursive mutex, taken after the
 * needle is set.
 */
#include "text/scrollback_finder.h"

#include <mutex>

#include "text/velk_textctrl_model.h"

void scrollback_finder::set_model(velk_textctrl_model& model) {
    if (&model == model_)
        return;
    model_->clear_highlight();
    model_->jump_to_bottom();
    model_ = &model;
    current_.reset();
    // A copy is passed because query_changed assigns query_ from its argument.
    query_changed(std::string(query_));
}

bool scrollback_finder::current_valid() const {
    // A kept match is stale once the store's generation moves on or its end lies beyond the text
    // now held.
    return current_.has_value() && generation_ == model_->store().generation() &&
           current_->end <= model_->store().text_end();
}

scrollback_finder::outcome scrollback_finder::show(std::optional<text_match> match, bool wrapped) {
    if (!match) {
        // The view stays where it was; an empty search leaves nothing highlighted.
        outcome_ = outcome::not_found;
        return outcome_;
    }
    current_ = match;
    generation_ = model_->store().generation();
    model_->set_highlight(match->begin, match->end);
    model_->show_offset_frozen(match->begin);
    outcome_ = wrapped ? outcome::wrapped : outcome::found;
    return outcome_;
}

scrollback_finder::outcome scrollback_finder::query_changed(std::string_view text) {
    query_ = std::string(text);
    current_.reset();
    // set_needle reports false for a needle with nothing left, such as one made only of NUL bytes.
    // The highlight and frozen view are then dropped.
    if (!search_.set_needle(query_, case_sensitive_)) {
        model_->clear_highlight();
        model_->jump_to_bottom();
        outcome_ = outcome::empty;
        return outcome_;
    }
    std::lock_guard<std::recursive_mutex> lock(model_->mutex());
    // Typing never wraps: it looks back from the end only.
    std::optional<text_match> match = search_.find_older(model_->store(), model_->store().text_end(), false);
    if (!match)
        model_->clear_highlight();
    return show(match, false);
}

scrollback_finder::outcome scrollback_finder::older() {
    if (search_.empty())
        return outcome_ = outcome::empty;
    std::lock_guard<std::recursive_mutex> lock(model_->mutex());
    // With a stale or absent match, Enter searches back from the end as if freshly typed.
    uint64_t before = current_valid() ? current_->begin : model_->store().text_end();
    bool wrapped = false;
    std::optional<text_match> match = search_.find_older(model_->store(), before, true, &wrapped);
    return show(match, wrapped);
}

scrollback_finder::outcome scrollback_finder::newer() {
    if (search_.empty())
        return outcome_ = outcome::empty;
    std::lock_guard<std::recursive_mutex> lock(model_->mutex());
    bool wrapped = false;
    std::optional<text_match> match =
        current_valid() ? search_.find_newer(model_->store(), current_->begin, true, &wrapped)
                        : search_.find_older(model_->store(), model_->store().text_end(), false);
    return show(match, wrapped);
}

void scrollback_finder::close() {
    model_->clear_highlight();
    model_->jump_to_bottom();
    current_.reset();
    outcome_ = outcome::empty;
}

const char* scrollback_finder::status_text() const {
    // The empty and found outcomes show no text.
    switch (outcome_) {
        case outcome::not_found:
            return "Not found";
        case outcome::wrapped:
            return "Wrapped";
        default:
            return "";
    }
}
