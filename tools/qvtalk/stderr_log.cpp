/*
 * Sets standard error to append, then opens the framework log on it.
 */
#include "tools/qvtalk/stderr_log.h"

#include "foundation/log.h"
#include "platform/stdout.h"

void log_to_standard_error() {
    platform_stderr_append();
    velk_log_sink().open_stderr();
}
