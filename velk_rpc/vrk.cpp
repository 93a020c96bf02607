/*
 * Holds one RSA key, public or private, in an OpenSSL EVP_PKEY together with a name, an id,
 * certificate strings and, for private texts, extra items. Keys come in from DER, from
 * colon-separated text ("0:name:id:base64 DER:certificates..."), or from blobs opened by
 * velk_open_key_blob. The same text goes back out through write_text. Signatures are SHA-256 with
 * PKCS#1 padding, carried as base64. A certificate is the certifier's signature over
 * canonical_text, so certify_with and vpks must agree on that text. Every import refuses while a
 * key is held; the text imports also clear the object on failure.
 */
#include "velk_rpc/vrk.h"

#include <openssl/crypto.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <deque>
#include <mutex>

#include "velk_rpc/rpc_notify.h"
#include "velk_rpc/velk_key_blob.h"

namespace {
// Upper bound on decoded bytes, applied in velk_base64_decode.
constexpr int max_decoded = 10240;
// Room for a blob's opened text; one extra byte holds the terminator.
constexpr int blob_buffer_size = 262144;
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet count as 0 rather than stopping the decode.
int base64_value(char c) {
    const char* at = c ? strchr(alphabet, c) : nullptr;
    return at ? static_cast<int>(at - alphabet) : 0;
}

void key_notify(int severity, const char* text) {
    library_code_notify(text, severity, MODULE_RSALIB);
}

// Public keys that passed OpenSSL's check, by their DER bytes. The check of a peer's key proves
// that its modulus is composite (a Miller-Rabin run over it), which costs milliseconds; every client
// carries the same key set, so a server sees the same few keys over and over, and a client its
// server's. The check's result depends on the bytes alone, so a key met again skips it.
class checked_public_keys {
  public:
    // At most 16 keys are kept; the oldest drops out first, and lookup is a linear scan under the
    // lock.
    static constexpr size_t most_kept = 16;
    bool contains(const std::vector<uint8_t>& der) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::vector<uint8_t>& each : kept_)
            if (each == der)
                return true;
        return false;
    }
    void add(std::vector<uint8_t> der) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.size() >= most_kept)
            kept_.pop_front();
        kept_.push_back(std::move(der));
    }

  private:
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> kept_;
};

checked_public_keys& public_keys_checked() {
    static checked_public_keys keys;
    return keys;
}

// Returns empty if either DER pass fails, and an empty result is never cached.
std::vector<uint8_t> public_der_of(EVP_PKEY* key) {
    std::vector<uint8_t> der;
    const int size = i2d_PublicKey(key, nullptr);
    if (size <= 0)
        return der;
    der.resize(static_cast<size_t>(size));
    uint8_t* p = der.data();
    if (i2d_PublicKey(key, &p) != size)
        der.clear();
    return der;
}

// A private key signs a fixed text and its public half must verify the signature: what the
// handshake needs of our own key. OpenSSL's full check would also prove both primes prime, a
// quarter of a second of CPU at every start for a key that ships with the program (or that the
// deployment made with qvkey) and whose blob carries its own digest.
bool signs_verifiably(EVP_PKEY* key) {
    // The signature buffer is sized to the key's size; the EVP_PKEY_CTXs belong to their digest
    // contexts and go with them.
    static const unsigned char text[] = "velk key self-test";
    EVP_MD_CTX* sign = EVP_MD_CTX_new();
    EVP_MD_CTX* verify = EVP_MD_CTX_new();
    EVP_PKEY_CTX* sign_ctx = nullptr;
    EVP_PKEY_CTX* verify_ctx = nullptr;
    std::vector<uint8_t> signature(static_cast<size_t>(EVP_PKEY_get_size(key)));
    size_t length = signature.size();
    const bool ok =
        sign && verify && !signature.empty() &&
        EVP_DigestSignInit(sign, &sign_ctx, EVP_sha256(), nullptr, key) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(sign_ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_DigestSign(sign, signature.data(), &length, text, sizeof text - 1) == 1 &&
        EVP_DigestVerifyInit(verify, &verify_ctx, EVP_sha256(), nullptr, key) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(verify_ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_DigestVerify(verify, signature.data(), length, text, sizeof text - 1) == 1;
    EVP_MD_CTX_free(sign);
    EVP_MD_CTX_free(verify);
    return ok;
}

// A private key needs both OpenSSL's private check and the sign-and-verify test. A public key
// skips the check when its DER is in the cache.
bool passes_key_check(EVP_PKEY* key, bool is_private) {
    if (is_private) {
        EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(key, nullptr);
        const int ok = check ? EVP_PKEY_private_check(check) : 0;
        EVP_PKEY_CTX_free(check);
        return ok == 1 && signs_verifiably(key);
    }
    std::vector<uint8_t> der = public_der_of(key);
    if (!der.empty() && public_keys_checked().contains(der))
        return true;
    EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(key, nullptr);
    const int ok = check ? EVP_PKEY_public_check(check) : 0;
    EVP_PKEY_CTX_free(check);
    if (ok == 1 && !der.empty())
        public_keys_checked().add(std::move(der));
    return ok == 1;
}

// Field scanning over "a:b:c": returns the field's end (the next ':' or the terminator).
const char* field_end(const char* text) {
    // Example: for "0:n", the result points at the ':' one character in.
    const char* colon = strchr(text, ':');
    return colon ? colon : text + strlen(text);
}

// Splits on spaces and tabs and drops empty pieces, so "id  0 sig" gives three tokens.
std::vector<std::string> blank_tokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') j++;
        if (j > i)
            tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// Frees the digest context when it goes out of scope, including on the early returns in ss and
// vss.
struct md_ctx_deleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_deleter>;
}  // namespace

// Each 3 input bytes give 4 characters, and a short last group is padded with '='. Example: 4
// bytes give 8 characters, the last two '='.
std::string velk_base64_encode(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t a = data[i];
        const uint32_t b = i + 1 < size ? data[i + 1] : 0;
        const uint32_t c = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < size ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[triple & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> velk_base64_decode(const char* text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    // Stops at '=', ':' or the terminator, so decoding a key field ends at that field's colon.
    for (const char* p = text; *p && *p != '=' && *p != ':'; p++) {
        bits = (bits << 6) | base64_value(*p);
        // Before each full group is appended, a buffer that already holds max_decoded bytes ends
        // the decode.
        if (++count == 4) {
            if (out.size() >= max_decoded)
                break;
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Leftover characters give partial bytes: 2 give one byte and 3 give two. Example: 6
    // characters give 3 + 1 = 4 bytes; 1 leftover character gives nothing.
    if (count == 2) {
        out.push_back(static_cast<uint8_t>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    }
    // Trims the up to two bytes a final group can add past max_decoded.
    if (out.size() > max_decoded)
        out.resize(max_decoded);
    return out;
}

vrk::~vrk() {
    clear();
}

// Leaves the object empty, so a new import may run.
void vrk::clear() {
    key_name_.clear();
    key_id_.clear();
    certificates_.clear();
    extra_items_.clear();
    if (rsa_)
        EVP_PKEY_free(rsa_);
    rsa_ = nullptr;
    has_private_ = has_key_ = false;
}

// Takes ownership of key: it is freed on every refusal and held on success. Callers make sure no
// key is held first, since rsa_ is overwritten here.
bool vrk::set_key(EVP_PKEY* key, bool is_private, const char* op, bool vouched) {
    std::string text = std::string("vrk::") + op;
    if (!key) {
        key_notify(NOTIFY_SANITY, (text + ", fail").c_str());
        return false;
    }
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        key_notify(NOTIFY_SANITY, (text + ", fail").c_str());
        return false;
    }
    // Proving the modulus of a vouched-for public key composite again cost some 20 ms of every start
    // for the built-in root key and 10 ms of every handshake for the peer's key; the sign-and-verify
    // test of the built-in private key another 4 ms of every start.
    const bool checked = vouched ? EVP_PKEY_get_bits(key) > 0 : passes_key_check(key, is_private);
    if (!checked) {
        EVP_PKEY_free(key);
        key_notify(NOTIFY_SANITY, (text + ", sanity check failed?").c_str());
        return false;
    }
    rsa_ = key;
    has_key_ = true;
    has_private_ = is_private;
    return true;
}

bool vrk::import(const uint8_t* der, int size) {
    if (rsa_) {
        key_notify(NOTIFY_SANITY, "vrk::import, no rk");
        return false;
    }
    const uint8_t* p = der;
    // A null or empty input reaches set_key as a null key, which it logs and refuses. The object
    // is not cleared on refusal.
    EVP_PKEY* key = der && size > 0 ? d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, size) : nullptr;
    return set_key(key, false, "import");
}

bool vrk::importv(const uint8_t* der, int size) {
    if (rsa_) {
        key_notify(NOTIFY_SANITY, "vrk::importv, no rk");
        return false;
    }
    const uint8_t* p = der;
    EVP_PKEY* key = der && size > 0 ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, size) : nullptr;
    return set_key(key, true, "importv");
}

// Parses "version:name:id:key[:certificate...][::extra...]". The version must be all zero digits,
// such as "0" or "00". Name and id are stored before the key is checked, and any refusal clears
// them again.
bool vrk::import_text(const char* text, bool is_private, const char* op, int severity, int max_modulus_bits,
                      bool vouched) {
    const std::string prefix = std::string("vrk::") + op;
    auto refuse = [&](const char* what) {
        key_notify(severity, (prefix + ", " + what).c_str());
        clear();
        return false;
    };
    if (rsa_)
        return refuse("no rk");
    if (!text)
        return refuse("null string 0?");
    // An empty first field, as in ":n:i:K", is refused as having no version.
    const char* end = field_end(text);
    if (end == text)
        return refuse("no version?");
    for (const char* p = text; p < end; p++) {
        if (*p < '0' || *p > '9')
            return refuse("no version?");
    }
    for (const char* p = text; p < end; p++) {
        if (*p != '0')
            return refuse("bad version?");
    }
    // Each required field must be followed by a colon; text that ends early is refused with a
    // numbered message.
    if (!*end)
        return refuse("null string 1?");
    const char* name = end + 1;
    end = field_end(name);
    key_name_.assign(name, end);
    if (!*end)
        return refuse("null string 2?");
    const char* id = end + 1;
    end = field_end(id);
    key_id_.assign(id, end);
    if (!*end)
        return refuse("null string 3?");
    const char* key_field = end + 1;
    // The decode stops at the key field's own colon, so the certificate fields that follow are not
    // read here.
    const std::vector<uint8_t> der = velk_base64_decode(key_field);
    if (der.empty())
        return refuse("bad b4 tag?");
    const uint8_t* p = der.data();
    EVP_PKEY* key = is_private ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()))
                               : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
    if (!key)
        return refuse("bad b4 data?");
    const int bits = EVP_PKEY_get_bits(key);
    // A limit of 0 or less means no size limit.
    if (max_modulus_bits > 0 && bits > max_modulus_bits) {
        EVP_PKEY_free(key);
        return refuse(("modulus of " + std::to_string(bits) + " bits is above the limit of " +
                       std::to_string(max_modulus_bits) + "?")
                          .c_str());
    }
    if (!set_key(key, is_private, op, vouched))
        return refuse("bad b4 data?");
    // Certificates up to an empty field; after it, a private text's extra items.
    end = field_end(key_field);
    // For a public text the first empty field ends parsing. A private text switches to extras at
    // the first empty field and stops at the second.
    bool in_extras = false;
    while (*end) {
        const char* field = end + 1;
        end = field_end(field);
        if (end == field) {
            if (!is_private || in_extras)
                break;
            in_extras = true;
            continue;
        }
        (in_extras ? extra_items_ : certificates_).emplace_back(field, end);
    }
    return true;
}

// Imports with the full key check; it is not vouched.
bool vrk::ipkt(const char* text, int max_modulus_bits) {
    return import_text(text, false, "ipkt", NOTIFY_PERR, max_modulus_bits);
}
bool vrk::ivkt(const char* text) {
    return import_text(text, true, "ivkt", NOTIFY_SANITY, 0);
}
// The key is imported vouched, skipping the full check, but kept only if a certificate from
// certifier verifies; otherwise the object is cleared.
bool vrk::ipkt_certified(const char* text, int max_modulus_bits, const vrk& certifier) {
    if (!import_text(text, false, "ipkt", NOTIFY_PERR, max_modulus_bits, true))
        return false;
    if (vpks(certifier))
        return true;
    clear();
    return false;
}

bool vrk::import2(const uint8_t* blob, int size, const char* pass_phrase) {
    if (rsa_) {
        key_notify(NOTIFY_SANITY, "vrk::import2, no rk");
        return false;
    }
    std::vector<uint8_t> text(blob_buffer_size + 1, 0);
    // At most blob_buffer_size bytes come back, so text[length] stays inside the buffer.
    const int length = velk_open_key_blob(blob, size, pass_phrase, text.data(), blob_buffer_size);
    if (length <= 0) {
        key_notify(NOTIFY_SANITY, "vrk::import2, ki failed");
        return false;
    }
    text[length] = 0;
    // The opened text is imported as a vouched public key. A blob holding a private text is read
    // as public, and extra items are not kept.
    const bool ok = import_text(reinterpret_cast<const char*>(text.data()), false, "ipkt", NOTIFY_PERR, 0, true);
    // The opened text is wiped whether or not the import succeeded.
    OPENSSL_cleanse(text.data(), text.size());
    if (!ok)
        key_notify(NOTIFY_SANITY, "vrk::import2, ip failed");
    return ok;
}

bool vrk::importv2(const uint8_t* blob, int size, const char* pass_phrase) {
    if (rsa_) {
        key_notify(NOTIFY_SANITY, "vrk::importv2, no rk");
        return false;
    }
    std::vector<uint8_t> text(blob_buffer_size + 1, 0);
    const int length = velk_open_key_blob(blob, size, pass_phrase, text.data(), blob_buffer_size);
    if (length <= 0) {
        key_notify(NOTIFY_SANITY, "vrk::importv2, ki failed");
        return false;
    }
    text[length] = 0;
    const bool ok = import_text(reinterpret_cast<const char*>(text.data()), true, "ivkt", NOTIFY_SANITY, 0, true);
    OPENSSL_cleanse(text.data(), text.size());
    if (!ok)
        key_notify(NOTIFY_SANITY, "vrk::importv2, ip failed");
    return ok;
}

// Fails when no key is held or DER encoding fails; out is untouched then.
bool vrk::public_der_base64(std::string* out) const {
    if (!rsa_)
        return false;
    unsigned char* der = nullptr;
    const int size = i2d_PublicKey(rsa_, &der);
    if (size <= 0)
        return false;
    *out = velk_base64_encode(der, size);
    OPENSSL_free(der);
    return true;
}

// Builds what import_text reads. Example with one certificate c and one extra x: public gives
// "0:n:i:K:c:" and private gives "0:n:i:K:c::x:", where the empty field marks the end of
// certificates or extras.
bool vrk::write_text(std::string* out, bool is_private) const {
    std::string key_b64;
    if (is_private) {
        unsigned char* der = nullptr;
        // Asking for private text from a public-only key fails here.
        const int size = rsa_ && has_private_ ? i2d_PrivateKey(rsa_, &der) : 0;
        if (size <= 0)
            return false;
        key_b64 = velk_base64_encode(der, size);
        OPENSSL_clear_free(der, size);
    } else if (!public_der_base64(&key_b64)) {
        return false;
    }
    std::string text = "0:" + key_name_ + ":" + key_id_ + ":" + key_b64;
    for (const std::string& certificate : certificates_) text += ":" + certificate;
    if (is_private) {
        text += ":";
        for (const std::string& item : extra_items_) text += ":" + item;
    }
    text += ":";
    *out = std::move(text);
    return true;
}

bool vrk::epkt(std::string* out_text) const {
    if (!write_text(out_text, false)) {
        key_notify(NOTIFY_SANITY, "vrk::epkt, byte convert failed.");
        return false;
    }
    return true;
}

bool vrk::evkt(std::string* out_text) const {
    if (!write_text(out_text, true)) {
        key_notify(NOTIFY_SANITY, "vrk::evkt, byte convert failed.");
        return false;
    }
    return true;
}

// Requires a private key; the value is signed up to its terminator, without it.
bool vrk::ss(std::string* out_signature, const char* value) const {
    if (!rsa_ || !has_private_) {
        key_notify(NOTIFY_SANITY, "vrk::ss, pk was null?");
        return false;
    }
    if (!value) {
        key_notify(NOTIFY_SANITY, "vrk::ss, value was null?");
        return false;
    }
    md_ctx_ptr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pkey_ctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pkey_ctx, EVP_sha256(), nullptr, rsa_) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkey_ctx, RSA_PKCS1_PADDING) != 1) {
        key_notify(NOTIFY_SANITY, "vrk::ss, bad rhb?");
        return false;
    }
    // The buffer is sized to the key size; length comes back as the bytes actually written.
    std::vector<uint8_t> signature(EVP_PKEY_get_size(rsa_));
    size_t length = signature.size();
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const uint8_t*>(value),
                       strlen(value)) != 1) {
        key_notify(NOTIFY_SANITY, "vrk::ss, internal failure");
        return false;
    }
    *out_signature = velk_base64_encode(signature.data(), length);
    return true;
}

bool vrk::vss(const char* value, const char* signature) const {
    if (!rsa_) {
        key_notify(NOTIFY_SANITY, "vrk::vss, pk was null?");
        return false;
    }
    if (!value) {
        key_notify(NOTIFY_SANITY, "vrk::vss, value was null?");
        return false;
    }
    if (!signature) {
        key_notify(NOTIFY_SANITY, "vrk::vss, vss was null?");
        return false;
    }
    const std::vector<uint8_t> raw = velk_base64_decode(signature);
    // An empty decode, or one longer than the key size, fails without calling OpenSSL and without
    // a log line.
    if (raw.empty() || raw.size() > static_cast<size_t>(EVP_PKEY_get_size(rsa_)))
        return false;
    md_ctx_ptr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pkey_ctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pkey_ctx, EVP_sha256(), nullptr, rsa_) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkey_ctx, RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), raw.data(), raw.size(), reinterpret_cast<const uint8_t*>(value),
                            strlen(value)) == 1;
}

// This exact text is what certify_with signs and vpks verifies, so any change to its layout
// invalidates every existing certificate.
bool vrk::canonical_text(std::string* out) const {
    std::string der_b64;
    if (!public_der_base64(&der_b64))
        return false;
    *out = key_name_ + "\n" + key_id_ + "\n" + der_b64 + "\n";
    return true;
}

// Certificates are "certifier-id version signature". Entries naming other certifiers are skipped;
// with none naming this certifier the result is false.
bool vrk::vpks(const vrk& certifier) const {
    for (const std::string& certificate : certificates_) {
        const std::vector<std::string> tokens = blank_tokens(certificate);
        if (tokens.empty() || !rpc_token_equal(tokens[0].c_str(), certifier.key_id().c_str()))
            continue;
        // The version must be digits and, at the next check, all zeros; either fault ends the
        // search with false instead of trying a later certificate.
        if (tokens.size() < 2 || tokens[1].find_first_not_of("0123456789") != std::string::npos) {
            key_notify(NOTIFY_SANITY, "vrk::vpks, no version?");
            return false;
        }
        if (tokens[1] != "0" && tokens[1].find_first_not_of('0') != std::string::npos) {
            key_notify(NOTIFY_SANITY, "vrk::vpks, bad version?");
            return false;
        }
        std::string canonical;
        if (!canonical_text(&canonical)) {
            key_notify(NOTIFY_SANITY, "vrk::vpks, byte convert failed.");
            return false;
        }
        if (tokens.size() < 3) {
            key_notify(NOTIFY_SANITY, "vrk::vpks, null string?");
            return false;
        }
        // Only the first certificate naming the certifier counts.
        return certifier.vss(canonical.c_str(), tokens[2].c_str());
    }
    return false;
}

// Any previous key and certificates are cleared first; a failed generation leaves the object
// empty.
bool vrk::generate(int bits, const char* name, const char* id) {
    clear();
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        return false;
    rsa_ = key;
    has_key_ = has_private_ = true;
    key_name_ = name ? name : "";
    key_id_ = id ? id : "";
    return true;
}

bool vrk::certify_with(const vrk& certifier) {
    std::string canonical;
    std::string signature;
    if (!canonical_text(&canonical) || !certifier.ss(&signature, canonical.c_str()))
        return false;
    // The same "id 0 signature" form that vpks parses.
    certificates_.push_back(certifier.key_id() + " 0 " + signature);
    return true;
}

// The copy goes through text, so it carries the name, id and certificates but no private part. It
// is imported with the full public key check.
std::unique_ptr<vrk> vrk::public_copy() const {
    std::string text;
    auto copy = std::make_unique<vrk>();
    if (!epkt(&text) || !copy->ipkt(text.c_str()))
        return nullptr;
    return copy;
}
