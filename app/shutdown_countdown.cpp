/*
 * Counts the exit down on window ticks: request sets the count to START, and each tick lowers it,
 * reporting an orderly exit when it reaches 1 and a forced exit when it reaches 0.
 */
#include "app/shutdown_countdown.h"

#include "foundation/log.h"

void shutdown_countdown::request() {
    if (log_level > 1) {
        log_printf("velk_mw system_shutdown_handler.\n");
    }
    count_ = START;
}

// From START 20, the nineteenth tick returns orderly_exit and the twentieth forced_exit; every
// later tick returns none.
shutdown_countdown::step shutdown_countdown::tick() {
    if (count_ <= 0) {
        return step::none;
    }
    if (log_level > 1) {
        log_printf("velk_mw::shutdown flag %d.\n", count_);
    }
    --count_;
    if (count_ == 0) {
        if (log_level > 1) {
            log_printf("velk_mw::shutdown - exit forced.\n");
        }
        return step::forced_exit;
    }
    if (count_ == 1) {
        if (log_level > 1) {
            log_printf("velk_mw::shutdown - requested exit\n");
        }
        return step::orderly_exit;
    }
    return step::counting;
}
