/*
 * Sends the framework's notifies, trace writes and timestamped lines into the one sink returned by
 * velk_log_sink(). library_code_notify sets a process-wide reentry flag and turns a nested call
 * into two timestamped warning lines; otherwise print_notify builds the prefix and applies the
 * level rule. Bulk-allocator notifies are posted to the event queue and printed later by
 * run_deferred_notify, which obeys the same flag. log_printf and log_timestamped ignore log_level.
 * A test-reset hook restores log_level and clears the flag.
 */
#include "foundation/log.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/string_buffer.h"
#include "foundation/test_resets.h"
#include "platform/time.h"

// Read by print_notify: a notify with the INFO bit needs at least 3, and any other non-zero flags
// need at least 1, so 0 silences every notify.
int log_level = 1;

namespace {

// Size of the stack line buffers; snprintf and vsnprintf cut longer text at 10239 characters plus
// the terminator.
constexpr int trace_buffer_size = 10240;

struct module_entry {
    int code;
    const char* name;
};

// Searched linearly by library_code_module_name; a code missing here prints as velk_unknown.
const module_entry module_table[] = {
    {100, "velk_core"},
    {101, "velk_socket"},
    {102, "velk_http"},
    {103, "velk_json_parse"},
    {104, "velk_ssl"},
    {105, "velk_xml"},
    {106, "velk_threads"},
    {107, "velk_oggdec"},
    {108, "velk_bulk_allocate"},
    {109, "velk_sigsafe_logfile"},
    {110, "velk_http_download"},
    {111, "velk_updater"},
    {112, "velk_http_verify_list"},
    {113, "velk_threaded_socket"},
    {114, "velk_ldesc_editor"},
    {115, "velk_vnum_list"},
    {116, "velk_win32"},
    {200, "velk_rpc_basic_framer"},
    {201, "velk_rpc_proto_framer"},
    {202, "velk_rpc_channel_base"},
    {203, "velk_rpc_auth_channel"},
    {204, "velk_rpc_channel_interface"},
    {300, "velk_server_main"},
    {301, "velk_server_socket"},
    {302, "velk_server_socket_filter"},
    {303, "velk_server_socket_http_base"},
    {304, "velk_server_email_queue"},
    {305, "velk_server_socket_http_link"},
    {306, "velk_server_rpc_socket"},
    {307, "velk_server_rpc_channel"},
    {400, "velk_server_help_system"},
    {401, "velk_server_name_gen"},
    {402, "velk_server_mudmail_system"},
    {403, "velk_server_name_exclude_list"},
    {404, "velk_server_event_log"},
    {405, "velk_server_siteban"},
    {500, "velk_player_account"},
    {501, "velk_player_account_manager"},
    {502, "velk_version_tag_list"},
    {503, "velk_client_account_repository"},
    {600, "velk_webserver_base"},
    {601, "velk_webserver_login_session"},
    {602, "velk_webserver_shopping_cart"},
    {603, "velk_webserver_stripe_charge"},
    {700, "velk_mud_player_channels"},
    {701, "velk_mud_object_filter"},
    {702, "velk_mud_email_service"},
    {800, "velk_client_logger"},
    {801, "velk_client_configdir"},
    {802, "velk_client_audio_playout"},
    {803, "velk_client_opengl"},
    {900, "velk_rsalib"},
    {1000, "velk_universe_base"},
    {1001, "velk_universe_gen"},
    {1002, "velk_universe_display"},
    {1003, "velk_universe_live"},
    {1004, "velk_universe_aliengen"},
};

// Indexed by bit position: bit 0 (NOTIFY_HARDFAIL, 0x1) gives .hardfail and bit 9 (NOTIFY_DEBUG,
// 0x200) gives .debug, so the order must follow the flag values.
const char* const flag_suffixes[] = {".hardfail", ".softfail", ".sanity", ".perf", ".ferr",
                                     ".fwarn",    ".perr",     ".pwarn",  ".info", ".debug"};

// Set while a notify is being printed, by any thread.
std::atomic<bool> notify_in_progress{false};

// Steps 4 and 5 of the notify: prefix from module and flags, then the level rule.
int print_notify(const char* text, int flags, int module) {
    // Zero flags print nothing and return 0.
    if (flags == 0)
        return 0;
    // The INFO bit alone picks the threshold: NOTIFY_INFO|NOTIFY_SOFTFAIL at level 2 is dropped.
    if (flags & NOTIFY_INFO) {
        if (log_level < 3)
            return 0;
    } else if (log_level < 1) {
        return 0;
    }
    string_buffer prefix(library_code_module_name(module));
    // Only the ten defined bits are checked. For example, flags 0x6 with module 100 give the
    // prefix velk_core.softfail.sanity.
    for (int bit = 0; bit < 10; bit++)
        if (flags & (1 << bit))
            prefix.append(flag_suffixes[bit]);
    char line[trace_buffer_size];
    // The whole line goes out in one log_write, so the sink writes it in a single OS write.
    snprintf(line, sizeof line, "%s %s\n", prefix.c_str(), text ? text : "(null)");
    return log_write(line);
}

// The bulk allocator's notifies are printed from the event queue, away from the allocator.
void run_deferred_notify(const char* text, int flags, int module) {
    // Runs later from the event queue and obeys the same reentry flag as a direct notify.
    if (notify_in_progress.exchange(true)) {
        log_timestamped("Warning in library_code_notify(), reentry lock violated.  String was:  ");
        log_timestamped(text);
        return;
    }
    print_notify(text, flags, module);
    notify_in_progress = false;
}

}  // namespace

const char* library_code_module_name(int module) {
    for (const module_entry& entry : module_table)
        if (entry.code == module)
            return entry.name;
    return "velk_unknown";
}

int library_code_notify(const char* text, int flags, int module) {
    // exchange sets the flag and reports whether it was already set. A notify raised while another
    // is printing, from this thread (such as the sink's own failure notifies) or another thread,
    // is reduced to two timestamped lines instead of recursing.
    if (notify_in_progress.exchange(true)) {
        log_timestamped("Warning in library_code_notify(), reentry lock violated.  String was:  ");
        log_timestamped(text);
        return 0;
    }
    // Severe bulk-allocator notifies are written at once as timestamped lines. Every
    // bulk-allocator notify is then posted so its normal printing happens from the event queue,
    // and this call returns 0.
    if (module == MODULE_BULK_ALLOCATE) {
        if (flags & (NOTIFY_HARDFAIL | NOTIFY_SOFTFAIL | NOTIFY_SANITY)) {
            string_buffer line("bulk_alloc");
            line.append(' ');
            line.append(text ? text : "(null)");
            log_timestamped(line.c_str());
            log_timestamped("library_code_notify - Error in bulk allocator, system is probably going down.");
        }
        velk_event_queue::instance().post(
            new velk_event_c1_i1_i2(run_deferred_notify, text ? text : "(null)", flags, module), 0);
        notify_in_progress = false;
        return 0;
    }
    // The flag is cleared only after printing, so anything the print path triggers is caught by
    // the check above.
    int result = print_notify(text, flags, module);
    notify_in_progress = false;
    return result;
}

void library_code_notify_reset_for_tests() {
    notify_in_progress = false;
}

void log_vprintf(const char* fmt, va_list args) {
    char line[trace_buffer_size];
    // A null format writes (null) through log_write.
    if (!fmt) {
        log_write(nullptr);
        return;
    }
    // An encoding error still writes a line, but an empty one.
    if (vsnprintf(line, sizeof line, fmt, args) < 0)
        line[0] = 0;
    log_write(line);
}

void log_printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    log_vprintf(fmt, args);
    va_end(args);
}

int log_write(const char* text) {
    return velk_log_sink().write(text ? text : "(null)");
}

// Each piece is a separate sink write, so lines from other threads can land between them. A failed
// conversion gives fourteen zeros as the stamp.
void log_timestamped(const char* text) {
    struct tm broken = {};
    char stamp[64];
    if (platform_local_time(static_cast<int64_t>(get_time_seconds()), &broken)) {
        snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", broken.tm_year + 1900, broken.tm_mon + 1,
                 broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec);
    } else {
        snprintf(stamp, sizeof stamp, "00000000000000");
    }
    velk_signal_safe_logfile& sink = velk_log_sink();
    sink.write(stamp);
    sink.write(": ");
    sink.write(text ? text : "(null)");
    sink.write("\n");
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// The registration runs during static initialization; the bool exists only so the call happens.
[[maybe_unused]] const bool log_reset_registered =
    register_reset_for_tests(reset_layer::foundation, "log", [] {
        log_level = 1;
        library_code_notify_reset_for_tests();
    });
}  // namespace
