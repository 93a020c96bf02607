// One RSA key set: a name, an id, certificates by other keys, and the key itself (public, or
// private with its public half). Key texts are "0:name:id:base64 DER:certificate...:" with the
// DER RSAPublicKey (public text) or RSAPrivateKey (private text); a certificate is "<certifier id>
// 0 <signature>" over "name\nid\nbase64 public DER\n". Signatures are PKCS #1 v1.5 over SHA-256,
// written as Base64.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

class vrk {
  public:
    vrk() = default;
    ~vrk();
    vrk(const vrk&) = delete;
    vrk& operator=(const vrk&) = delete;

    // Key texts.
    // Imports a public key text. A key from a peer passes max_modulus_bits: a larger modulus is
    // refused before the key is checked, since checking a huge key costs seconds of CPU (0: no limit).
    bool ipkt(const char* text, int max_modulus_bits = 0);
    bool ivkt(const char* text);  // import a private key text
    // Imports a peer's public key text and keeps it only when the certifier's certificate on it
    // verifies. A certified key was made and checked by the key tool, so the costly check of the
    // modulus (some 10 ms of every handshake) is left out; the size limit still comes first.
    bool ipkt_certified(const char* text, int max_modulus_bits, const vrk& certifier);
    bool epkt(std::string* out_text) const;
    bool evkt(std::string* out_text) const;
    // DER key material.
    bool import(const uint8_t* der, int size);
    bool importv(const uint8_t* der, int size);
    // Scrambled blobs holding a public / private key text.
    bool import2(const uint8_t* blob, int size, const char* pass_phrase);
    bool importv2(const uint8_t* blob, int size, const char* pass_phrase);

    // Signatures.
    bool ss(std::string* out_signature, const char* value) const;
    bool vss(const char* value, const char* signature) const;
    // True when one of this key's certificates is the certifier's valid signature.
    bool vpks(const vrk& certifier) const;

    // Key making (tools and tests).
    bool generate(int bits, const char* name, const char* id);
    // Adds a certificate by the certifier (which must hold its private key).
    bool certify_with(const vrk& certifier);
    // A copy holding only the public half, names and certificates.
    std::unique_ptr<vrk> public_copy() const;

    const std::string& key_name() const { return key_name_; }
    const std::string& key_id() const { return key_id_; }
    const std::vector<std::string>& certificates() const { return certificates_; }
    bool has_private() const { return has_private_; }
    bool has_key() const { return has_key_; }
    void clear();

  private:
    // vouched: the key is vouched for elsewhere (a blob's check value, a certificate verified before
    // the key is used), so only its type and size are checked.
    bool import_text(const char* text, bool is_private, const char* op, int severity, int max_modulus_bits,
                     bool vouched = false);
    bool set_key(EVP_PKEY* key, bool is_private, const char* op, bool vouched = false);
    bool canonical_text(std::string* out) const;
    bool public_der_base64(std::string* out) const;
    bool write_text(std::string* out, bool is_private) const;

    std::string key_name_;
    std::string key_id_;
    std::vector<std::string> certificates_;
    std::vector<std::string> extra_items_;
    EVP_PKEY* rsa_ = nullptr;
    bool has_private_ = false;
    bool has_key_ = false;
};

// Base64 in the key texts' dialect: written with '=' padding; when read, characters outside the
// alphabet count as 0 and decoding stops at '=', at ':' or at the end, after at most 10,240 bytes.
std::string velk_base64_encode(const uint8_t* data, size_t size);
std::vector<uint8_t> velk_base64_decode(const char* text);
