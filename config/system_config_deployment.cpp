// The deployment settings of the system configuration: where the game server, its web host and
// the main web site are, which key files replace the built-in keys, and the rules for the server's
// key. They are optional leaves
// after the others, written only when set, so a file without them stays byte for byte as before.
#include <cstring>
#include <string>

#include "config/system_config.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/log.h"
#include "foundation/text_util.h"

namespace {

// Text leaves are read into a buffer of this size, so a value keeps at most 999 characters and any
// longer text is dropped by the reader.
constexpr int value_buffer_size = 1000;

// A port of 0 means unset: the setter stores it for bad input, the writer skips it, and the getter
// then returns default_server_port.
bool valid_port(int port) {
    return port >= 1 && port <= 65535;
}

// Below 1024 bits no key is worth trusting; above 16384 a single check stalls the client.
bool valid_key_bits(int bits) {
    return bits >= 1024 && bits <= 16384;
}

// Only reports the value that was rejected and the fallback in use; the caller leaves the stored
// field as it was.
void warn_bad_number(const char* tag, int value, int fallback) {
    library_code_notify(
        ("Warning in velk_client_system_config::load_xml_system_config() - " + std::string(tag) + " " +
         std::to_string(value) + " is out of range, using " + std::to_string(fallback) + ".")
            .c_str(),
        NOTIFY_FWARN, MODULE_CLIENT_CONFIGDIR);
}

// Hosts keep the length limit of a host name; longer text is cut and reported by safe_strcpy.
void store_host(std::string* field, const char* host) {
    // Null or empty input clears the field, so the getter falls back to the built-in default host.
    char cut[velk_client_system_config::max_host_length + 1];
    if (host == nullptr || host[0] == '\0') {
        field->clear();
        return;
    }
    safe_strcpy(cut, host, sizeof cut);
    *field = cut;
}

// Paths and the key id have no length limit of their own, and null becomes the empty string, which
// the writer skips.
void store_text(std::string* field, const char* text) {
    *field = text != nullptr ? text : "";
}

}  // namespace

const char* velk_client_system_config::get_server_host() const {
    // An empty field means unset, so the built-in default is returned instead of "".
    return server_host_.empty() ? default_server_host : server_host_.c_str();
}

int velk_client_system_config::get_server_port() const {
    // Any value outside 1..65535, including the unset 0, yields default_server_port.
    return valid_port(server_port_) ? server_port_ : default_server_port;
}

const char* velk_client_system_config::get_web_host() const {
    return web_host_.empty() ? default_web_host : web_host_.c_str();
}

const char* velk_client_system_config::get_website_host() const {
    return website_host_.empty() ? default_website_host : website_host_.c_str();
}

int velk_client_system_config::get_max_key_bits() const {
    return valid_key_bits(max_key_bits_) ? max_key_bits_ : default_max_key_bits;
}

void velk_client_system_config::set_server_host(const char* host) {
    store_host(&server_host_, host);
}
void velk_client_system_config::set_server_port(int port) {
    // Example: 70000 is stored as 0, so the getter returns the default and the writer writes
    // nothing.
    server_port_ = valid_port(port) ? port : 0;
}
void velk_client_system_config::set_web_host(const char* host) {
    store_host(&web_host_, host);
}
void velk_client_system_config::set_website_host(const char* host) {
    store_host(&website_host_, host);
}
void velk_client_system_config::set_root_key_file(const char* path) {
    store_text(&root_key_file_, path);
}
void velk_client_system_config::set_client_key_file(const char* path) {
    store_text(&client_key_file_, path);
}
void velk_client_system_config::set_server_key_id(const char* key_id) {
    store_text(&server_key_id_, key_id);
}
void velk_client_system_config::set_max_key_bits(int bits) {
    // Example: 512 bits is stored as 0, so get_max_key_bits returns default_max_key_bits.
    max_key_bits_ = valid_key_bits(bits) ? bits : 0;
}

// Returns true for every deployment tag, even when its value could not be read; false means the
// tag is none of these and nothing was consumed.
bool velk_client_system_config::read_deployment_leaf(velk_xml_reader& reader, const char* tag) {
    char value[value_buffer_size];
    if (strcmp(tag, "server_port") == 0) {
        int port = 0;
        if (reader.read_data(&port)) {
            // Unlike set_server_port, a bad port from the file keeps whatever port was already
            // stored instead of resetting it to 0.
            if (valid_port(port)) {
                server_port_ = port;
            } else {
                library_code_notify(
                    ("Warning in velk_client_system_config::load_xml_system_config() - server_port " +
                     std::to_string(port) + " is not a port number, using " +
                     std::to_string(default_server_port) + ".")
                        .c_str(),
                    NOTIFY_FWARN, MODULE_CLIENT_CONFIGDIR);
            }
        }
        return true;
    }
    if (strcmp(tag, "max_key_bits") == 0) {
        int bits = 0;
        if (reader.read_data(&bits)) {
            if (valid_key_bits(bits)) {
                max_key_bits_ = bits;
            } else {
                warn_bad_number(tag, bits, default_max_key_bits);
            }
        }
        return true;
    }
    // Host tags are cut to max_host_length by store_host, while path tags keep their full text up
    // to the buffer size.
    std::string* host = strcmp(tag, "server_host") == 0    ? &server_host_
                        : strcmp(tag, "web_host") == 0     ? &web_host_
                        : strcmp(tag, "website_host") == 0 ? &website_host_
                                                           : nullptr;
    std::string* path = strcmp(tag, "root_key_file") == 0     ? &root_key_file_
                        : strcmp(tag, "client_key_file") == 0 ? &client_key_file_
                        : strcmp(tag, "server_key_id") == 0   ? &server_key_id_
                                                              : nullptr;
    if (host == nullptr && path == nullptr) {
        return false;
    }
    // A failed read, such as text holding unprintable bytes or an early end of input, leaves the
    // field unchanged.
    if (reader.read_data(value, sizeof value)) {
        if (host != nullptr) {
            store_host(host, value);
        } else {
            store_text(path, value);
        }
    }
    return true;
}

void velk_client_system_config::write_deployment_leaves(velk_xml_writer& writer) const {
    if (!server_host_.empty()) {
        writer.write_leaf("server_host", server_host_.c_str());
    }
    // The port and key bits are checked again here, so an unset 0 writes no leaf.
    if (valid_port(server_port_)) {
        writer.write_leaf("server_port", server_port_);
    }
    if (!web_host_.empty()) {
        writer.write_leaf("web_host", web_host_.c_str());
    }
    if (!website_host_.empty()) {
        writer.write_leaf("website_host", website_host_.c_str());
    }
    if (!root_key_file_.empty()) {
        writer.write_leaf("root_key_file", root_key_file_.c_str());
    }
    if (!client_key_file_.empty()) {
        writer.write_leaf("client_key_file", client_key_file_.c_str());
    }
    if (!server_key_id_.empty()) {
        writer.write_leaf("server_key_id", server_key_id_.c_str());
    }
    if (valid_key_bits(max_key_bits_)) {
        writer.write_leaf("max_key_bits", max_key_bits_);
    }
}
