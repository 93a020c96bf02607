// The header line check of the settings files' XML dialect.
#include <cstring>
#include <string>

#include "config/xml_reader.h"
#include "foundation/log.h"
#include "foundation/text_util.h"

namespace {

// Always returns false, so callers can return its result directly.
bool header_fails(const char* what) {
    std::string text = std::string("Warning in velk_xml_reader::check_xml_header_string(), ") + what;
    library_code_notify(text.c_str(), NOTIFY_PWARN, MODULE_XML);
    return false;
}

const char* skip_blanks(const char* p) {
    // Only spaces and tabs are skipped; a newline or any other byte stops the scan.
    while (*p == ' ' || *p == '\t') {
        p++;
    }
    return p;
}

// Reads one `name = "value"` item starting just after the name; returns the text after it,
// or null after reporting what was missing.
const char* read_quoted_item(const char* p, const char* item) {
    p = skip_blanks(p);
    if (*p != '=') {
        header_fails((std::string("'") + item + "' tag found, but no " + item + ".").c_str());
        return nullptr;
    }
    p = skip_blanks(p + 1);
    if (*p != '"') {
        header_fails((std::string("'") + item + "' tag found, but no opening " + item + " quote.").c_str());
        return nullptr;
    }
    // The quoted text is not checked, and a quote cannot be escaped; the value ends at the next
    // '"'.
    const char* closing = strchr(p + 1, '"');
    if (closing == nullptr) {
        header_fails((std::string("'") + item + "' tag found, but no closing " + item + " quote.").c_str());
        return nullptr;
    }
    return skip_blanks(closing + 1);
}

}  // namespace

bool velk_xml_reader::check_xml_header_string(const char* line) {
    if (line == nullptr || !word_equal(line, "<?xml")) {
        return header_fails("missing opening '<?xml' tag.");
    }
    const char* p = skip_blanks(line + strlen("<?xml"));
    bool got_version = false;
    bool got_encoding = false;
    // Items may come in any order and may repeat. Reaching the end of the string without "?>" is
    // accepted.
    while (*p != '\0' && strncmp(p, "?>", 2) != 0) {
        const char* item;
        // The match is on the prefix only: "versionx" is taken as version and then fails in
        // read_quoted_item, because 'x' is not '='.
        if (strncmp(p, "version", 7) == 0) {
            item = "version";
            got_version = true;
        } else if (strncmp(p, "encoding", 8) == 0) {
            item = "encoding";
            got_encoding = true;
        } else {
            return header_fails("unknown tag found.");
        }
        p = read_quoted_item(p + strlen(item), item);
        if (p == nullptr) {
            return false;
        }
    }
    // The checks run in this order so that the message names exactly what is missing.
    if (!got_version && !got_encoding) {
        return header_fails("didn't get either version or encoding.");
    }
    if (!got_version) {
        return header_fails("didn't get version.");
    }
    if (!got_encoding) {
        return header_fails("didn't get encoding.");
    }
    return true;
}
