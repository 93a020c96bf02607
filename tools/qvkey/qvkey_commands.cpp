/*
 * Implements each qvkey command on key text files and scrambled blobs, returning 0 on success, 1
 * on failure and 2 on bad arguments. generate and certify finish through write_pair, which exports
 * both texts before writing PREFIX.pub and then PREFIX.key; write_file asks for a private file for
 * the .key. certify loads both keys with load_private and rewrites the subject's pair under the
 * prefix of its key file name. scramble salts the blob randomly and proves it reopens before
 * writing it. emit-cpp turns a blob file into C++ array source. show reads a private or public key
 * text and can check it against a certifier's public key.
 */
#include "tools/qvkey/qvkey_commands.h"

#include <openssl/rand.h>

#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_key_blob.h"
#include "velk_rpc/vrk.h"

namespace {
bool write_file(const std::string& name, const std::string& bytes, bool secret) {
    FILE* file = fopen(name.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "qvkey: cannot write %s\n", name.c_str());
        return false;
    }
    // The file is made private right after opening, before any secret bytes go in.
    if (secret)
        platform_make_private(name.c_str());
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked as well as fwrite, so an error raised when the data is flushed at close
    // also counts as failure.
    return fclose(file) == 0 && ok;
}

bool read_binary(const char* name, std::string* out) {
    FILE* file = fopen(name, "rb");
    if (!file)
        return false;
    char chunk[4096];
    size_t n;
    out->clear();
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) out->append(chunk, n);
    fclose(file);
    return true;
}

bool load_private(const char* file, vrk* key) {
    std::string text;
    // Only text that ivkt accepts counts, so a public key text given here is rejected with the
    // message below.
    if (!velk_read_key_text_file(file, &text) || !key->ivkt(text.c_str())) {
        fprintf(stderr, "qvkey: %s does not hold a private key text\n", file);
        return false;
    }
    return true;
}

bool write_pair(const vrk& key, const std::string& prefix) {
    std::string public_text;
    std::string private_text;
    // Both texts are exported before either file is written, so an export failure leaves no files.
    // A failed .key write still leaves the new .pub behind.
    if (!key.epkt(&public_text) || !key.evkt(&private_text))
        return false;
    return write_file(prefix + ".pub", public_text + "\n", false) &&
           write_file(prefix + ".key", private_text + "\n", true);
}

// Names and ids end at ':' in key texts and at blanks in certificates.
bool usable_label(const char* text) {
    // Rejects null, empty, ':' and blanks. Example: "ship one" fails on the space.
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; p++) {
        if (*p == ':' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            return false;
    }
    return true;
}

std::string prefix_of(const char* key_file) {
    std::string prefix = key_file;
    // Example: "ops.key" becomes "ops". A bare ".key" is kept whole, since the size must exceed 4,
    // and other endings are kept unchanged.
    if (prefix.size() > 4 && prefix.compare(prefix.size() - 4, 4, ".key") == 0)
        prefix.resize(prefix.size() - 4);
    return prefix;
}
}  // namespace

int qvkey_generate(const char* name, const char* id, int bits, const char* out_prefix) {
    if (!usable_label(name) || !usable_label(id)) {
        fprintf(stderr, "qvkey: name and id must be non-empty, without ':' or blanks\n");
        return 2;
    }
    // Argument errors return 2, like main's usage errors, while generation or write failures
    // return 1.
    if (bits < 2048 || bits > 8192) {
        fprintf(stderr, "qvkey: bits must be 2048 to 8192\n");
        return 2;
    }
    vrk key;
    if (!key.generate(bits, name, id)) {
        fprintf(stderr, "qvkey: key generation failed\n");
        return 1;
    }
    return write_pair(key, out_prefix) ? 0 : 1;
}

int qvkey_certify(const char* subject_key_file, const char* certifier_key_file) {
    vrk subject;
    vrk certifier;
    if (!load_private(subject_key_file, &subject) || !load_private(certifier_key_file, &certifier))
        return 1;
    // The subject files are rewritten only when certify_with succeeds and vpks then accepts the
    // certifier.
    if (!subject.certify_with(certifier) || !subject.vpks(certifier)) {
        fprintf(stderr, "qvkey: certification failed\n");
        return 1;
    }
    return write_pair(subject, prefix_of(subject_key_file)) ? 0 : 1;
}

int qvkey_scramble(const char* key_text_file, const char* pass_phrase, const char* blob_file) {
    std::string text;
    if (!velk_read_key_text_file(key_text_file, &text)) {
        fprintf(stderr, "qvkey: cannot read %s\n", key_text_file);
        return 1;
    }
    uint8_t salt[16];
    // A salt failure returns 1 without a message.
    if (RAND_bytes(salt, sizeof(salt)) != 1)
        return 1;
    const std::string blob = velk_make_key_blob(text, pass_phrase, salt);
    // Check that it opens again before anyone builds it in.
    std::string opened(blob.size(), '\0');
    const int n = velk_open_key_blob(
        reinterpret_cast<const uint8_t*>(blob.data()), static_cast<int>(blob.size()), pass_phrase,
        reinterpret_cast<uint8_t*>(opened.data()), static_cast<int>(opened.size()));
    // Both the length and the bytes must match the original text.
    if (n != static_cast<int>(text.size()) || opened.compare(0, n, text) != 0) {
        fprintf(stderr, "qvkey: blob does not open again\n");
        return 1;
    }
    return write_file(blob_file, blob, false) ? 0 : 1;
}

int qvkey_emit_cpp(const char* symbol, const char* blob_file) {
    std::string blob;
    // An empty blob is refused, so the printed array never has zero elements.
    if (!read_binary(blob_file, &blob) || blob.empty()) {
        fprintf(stderr, "qvkey: cannot read %s\n", blob_file);
        return 1;
    }
    printf("const unsigned char %s[] = {", symbol);
    for (size_t i = 0; i < blob.size(); i++) {
        // Sixteen bytes per line, each followed by a comma. Example: a 20-byte blob prints a line
        // of 16 and a line of 4, then "_size = 20".
        if (i % 16 == 0)
            printf("\n   ");
        printf(" 0x%02x,", static_cast<unsigned char>(blob[i]));
    }
    printf("\n};\nconst int %s_size = %zu;\n", symbol, blob.size());
    return 0;
}

int qvkey_show(const char* key_text_file, const char* certifier_public_file) {
    std::string text;
    if (!velk_read_key_text_file(key_text_file, &text)) {
        fprintf(stderr, "qvkey: cannot read %s\n", key_text_file);
        return 1;
    }
    vrk key;
    // Tries the text as a private key first; on failure it clears the key and retries it as a
    // public one.
    if (!key.ivkt(text.c_str())) {
        key.clear();
        if (!key.ipkt(text.c_str())) {
            fprintf(stderr, "qvkey: %s holds no key text\n", key_text_file);
            return 1;
        }
    }
    printf("name: %s\nid: %s\nprivate: %s\ncertificates: %zu\n", key.key_name().c_str(), key.key_id().c_str(),
           key.has_private() ? "yes" : "no", key.certificates().size());
    if (!certifier_public_file)
        return 0;
    vrk certifier;
    // The certifier's file reuses the text buffer, which is no longer needed for the key.
    if (!velk_read_key_text_file(certifier_public_file, &text) || !certifier.ipkt(text.c_str())) {
        fprintf(stderr, "qvkey: %s holds no public key text\n", certifier_public_file);
        return 1;
    }
    const bool certified = key.vpks(certifier);
    printf("certified by %s: %s\n", certifier.key_id().c_str(), certified ? "yes" : "no");
    // Exit status 1 when the check fails, so scripts can test certification by status alone.
    return certified ? 0 : 1;
}
