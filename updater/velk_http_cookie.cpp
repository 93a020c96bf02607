/*
 * Each setter copies a C string into its field only after fits accepts it.
 */
#include "updater/velk_http_cookie.h"

#include <cstring>

#include "foundation/log.h"

namespace {

// Null never fits and is reported as "(null)"; the limit is on strlen, so max_key of 63 admits
// exactly 63 characters and refuses 64.
bool fits(const char* text, size_t limit, const char* setter) {
    if (text != nullptr && std::strlen(text) <= limit) {
        return true;
    }
    std::string message = std::string("Error in velk_http_cookie::") + setter + "() - incoming string '" +
                          (text == nullptr ? "(null)" : text) + "' too long.";
    library_code_notify(message.c_str(), NOTIFY_SOFTFAIL, MODULE_HTTP);
    return false;
}

}  // namespace

bool velk_http_cookie::set_key(const char* text) {
    if (!fits(text, max_key, "set_key")) {
        key_.clear();
        return false;
    }
    key_ = text;
    return true;
}

bool velk_http_cookie::set_domain(const char* text) {
    if (!fits(text, max_domain, "set_domain")) {
        return false;
    }
    domain_ = text;
    return true;
}

bool velk_http_cookie::set_value(const char* text) {
    if (!fits(text, max_value, "set_value")) {
        return false;
    }
    value_ = text;
    return true;
}
