/*
 * Keeps the client's key state in one function-local static: the root key and the own key, each
 * opened from its compiled-in blob on first request, plus the pass phrases, the expected server
 * key id and the peer key size limit. Each key has a tried flag, so a failed open happens, and
 * logs, only once. Replacing a key or loading key files sets that flag, so the blob is not opened
 * afterwards. Pass phrases therefore count only if set before the first getter call or after a
 * reset, which is registered with the test resets at static initialization.
 */
#include "velk_rpc/velk_builtin_keys.h"

#include <cstdio>
#include <string>

#include "foundation/test_resets.h"
#include "velk_rpc/rpc_notify.h"
#include "velk_rpc/velk_builtin_key_data.h"

const char* const velk_builtin_root_pass_default = "qvroot26";
const char* const velk_builtin_own_pass_default = "qvclnt26";

namespace {
// The *_tried flags stay true after a failed open, so the getters keep returning null without
// retrying or logging again until a reset clears them.
struct builtin_keys {
    std::unique_ptr<vrk> root;
    std::unique_ptr<vrk> own;
    bool root_tried = false;
    bool own_tried = false;
    std::string root_pass = velk_builtin_root_pass_default;
    std::string own_pass = velk_builtin_own_pass_default;
    std::string server_key_id;
    int max_peer_key_bits = velk_default_max_peer_key_bits;
};

builtin_keys& keys() {
    static builtin_keys instance;
    return instance;
}
}  // namespace

const vrk* velk_root_key() {
    builtin_keys& k = keys();
    if (!k.root && !k.root_tried) {
        k.root_tried = true;
        auto key = std::make_unique<vrk>();
        // Uses whatever root_pass holds at this first attempt; changing the pass phrase later has
        // no effect unless a reset clears root_tried.
        if (key->import2(velk_builtin_root_blob, velk_builtin_root_blob_size, k.root_pass.c_str())) {
            k.root = std::move(key);
        } else {
            rpc_notify(NOTIFY_SANITY, MODULE_RSALIB,
                       "Error in velk_root_key(), built-in root key does not open.");
        }
    }
    return k.root.get();
}

const vrk* velk_own_key() {
    builtin_keys& k = keys();
    if (!k.own && !k.own_tried) {
        k.own_tried = true;
        auto key = std::make_unique<vrk>();
        if (key->importv2(velk_builtin_client_blob, velk_builtin_client_blob_size, k.own_pass.c_str())) {
            k.own = std::move(key);
        } else {
            rpc_notify(NOTIFY_SANITY, MODULE_RSALIB,
                       "Error in velk_own_key(), built-in client key does not open.");
        }
    }
    return k.own.get();
}

bool is_certified(const vrk& key) {
    const vrk* root = velk_root_key();
    // False whenever the root key cannot be opened, whatever key is passed; otherwise the result
    // of key.vpks against the root.
    return root && key.vpks(*root);
}

void velk_builtin_keys_set_pass_phrases(const char* root_pass, const char* own_pass) {
    if (root_pass)
        keys().root_pass = root_pass;
    if (own_pass)
        keys().own_pass = own_pass;
}

void velk_builtin_keys_replace(std::unique_ptr<vrk> root, std::unique_ptr<vrk> own) {
    builtin_keys& k = keys();
    if (root) {
        k.root = std::move(root);
        // Marking the key as tried stops a later getter call from opening the built-in blob and
        // replacing it.
        k.root_tried = true;
    }
    if (own) {
        k.own = std::move(own);
        k.own_tried = true;
    }
}

bool velk_read_key_text_file(const char* file_name, std::string* out_text) {
    FILE* file = fopen(file_name, "rb");
    if (!file)
        return false;
    std::string text;
    char chunk[4096];
    size_t n;
    // Key texts are a few kilobytes; anything far larger is not one.
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0 && text.size() < 262144) text.append(chunk, n);
    fclose(file);
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    // Reading stops once 262144 bytes are held, so a text of that size or more is refused; a text
    // with a NUL would be cut short when passed on with c_str().
    if (text.empty() || text.size() >= 262144 || text.find('\0') != std::string::npos)
        return false;
    *out_text = std::move(text);
    return true;
}

bool velk_builtin_keys_load_files(const char* root_file, const char* own_file) {
    std::unique_ptr<vrk> root;
    std::unique_ptr<vrk> own;
    std::string text;
    // Both keys are imported into local objects first; if either fails, the function returns
    // before velk_builtin_keys_replace, so neither stored key changes.
    if (root_file && *root_file) {
        root = std::make_unique<vrk>();
        if (!velk_read_key_text_file(root_file, &text) || !root->ipkt(text.c_str())) {
            rpc_notify(NOTIFY_SANITY, MODULE_RSALIB,
                       "Error in velk_builtin_keys_load_files(), unable to load root key from '%s'.",
                       root_file);
            return false;
        }
    }
    if (own_file && *own_file) {
        own = std::make_unique<vrk>();
        const bool ok = velk_read_key_text_file(own_file, &text) && own->ivkt(text.c_str());
        // The private key text is zeroed in place whether the import succeeded or not, so it does
        // not stay in the string's buffer.
        std::fill(text.begin(), text.end(), '\0');
        if (!ok) {
            rpc_notify(NOTIFY_SANITY, MODULE_RSALIB,
                       "Error in velk_builtin_keys_load_files(), unable to load client key from '%s'.",
                       own_file);
            return false;
        }
    }
    velk_builtin_keys_replace(std::move(root), std::move(own));
    return true;
}

void velk_set_server_key_id(const char* key_id) {
    keys().server_key_id = key_id ? key_id : "";
}

const std::string& velk_server_key_id() {
    return keys().server_key_id;
}

void velk_set_max_peer_key_bits(int bits) {
    // For example, 0 or -1 gives back velk_default_max_peer_key_bits, 4096.
    keys().max_peer_key_bits = bits > 0 ? bits : velk_default_max_peer_key_bits;
}

int velk_max_peer_key_bits() {
    return keys().max_peer_key_bits;
}

void velk_builtin_keys_reset_for_tests() {
    builtin_keys& k = keys();
    k.root.reset();
    k.own.reset();
    k.root_tried = k.own_tried = false;
    k.root_pass = velk_builtin_root_pass_default;
    k.own_pass = velk_builtin_own_pass_default;
    k.server_key_id.clear();
    k.max_peer_key_bits = velk_default_max_peer_key_bits;
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// The registration runs while this bool is initialized at static initialization; the value itself
// is never read.
[[maybe_unused]] const bool velk_builtin_keys_reset_registered =
    register_reset_for_tests(reset_layer::rpc, "velk_builtin_keys", &velk_builtin_keys_reset_for_tests);
}  // namespace
