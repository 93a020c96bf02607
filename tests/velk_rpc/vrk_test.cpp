/*
 * Tests the vrk key class, the base64 helpers and the pass-phrase key blob. Key text has the form
 * version:name:id:key:certificate:..., and a certificate has the form "certifier version
 * signature". The tests export and import that text, refuse malformed or oversized input with a
 * logged reason, sign and verify values, and check certificates against a certifier, including
 * keys generated and certified during the test. dev_keys() supplies the shared keys. Each
 * log_capture collects log text only while it is alive, so every check of a message happens inside
 * its scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_key_blob.h"
#include "velk_rpc/vrk.h"

namespace {

// Both the client and server keys carry a certificate that the root verifies. The server is not
// certified by the client, and the root is not certified by itself.
TEST(Vrk, DevelopmentKeysLoadAndAreCertifiedByTheRoot) {
    const test_keys& k = dev_keys();
    // The checks below dereference all four keys, so a missing key stops the test here instead of
    // crashing it.
    ASSERT_TRUE(k.root && k.root_private && k.client && k.server);
    EXPECT_TRUE(k.client->vpks(*k.root));
    EXPECT_TRUE(k.server->vpks(*k.root));
    EXPECT_FALSE(k.server->vpks(*k.client));
    EXPECT_FALSE(k.root->vpks(*k.root));
    EXPECT_EQ(k.server->key_name(), "qvserver");
}

TEST(Vrk, PublicTextRoundTripsAndHasTheFormat) {
    std::string text;
    ASSERT_TRUE(dev_keys().server->epkt(&text));
    // rfind with start position 0 can only match at position 0, so this is a starts-with test.
    EXPECT_EQ(text.rfind("0:qvserver:qv-server-dev-1:", 0), 0u);
    // The text ends with a colon that closes its last certificate field.
    EXPECT_EQ(text.back(), ':');
    vrk copy;
    ASSERT_TRUE(copy.ipkt(text.c_str()));
    // Public text never carries the private part, so the copy can verify but not sign.
    EXPECT_FALSE(copy.has_private());
    EXPECT_EQ(copy.certificates(), dev_keys().server->certificates());
    std::string again;
    ASSERT_TRUE(copy.epkt(&again));
    // Exporting the imported copy gives back the same text byte for byte, so the fields,
    // certificates and their order all survive a round trip.
    EXPECT_EQ(again, text);
    EXPECT_TRUE(copy.vpks(*dev_keys().root));
}

TEST(Vrk, PrivateTextRoundTrips) {
    std::string text;
    // The private text must carry enough for the copy to sign. The original key verifies that
    // signature below, which shows the imported private part matches the original public part.
    ASSERT_TRUE(dev_keys().client->evkt(&text));
    vrk copy;
    ASSERT_TRUE(copy.ivkt(text.c_str()));
    EXPECT_TRUE(copy.has_private());
    std::string signature;
    ASSERT_TRUE(copy.ss(&signature, "nonce0123456789a"));
    EXPECT_TRUE(dev_keys().client->vss("nonce0123456789a", signature.c_str()));
}

TEST(Vrk, PublicImportRefusals) {
    std::string good;
    ASSERT_TRUE(dev_keys().server->epkt(&good));
    // The text from the first "MII" onward holds the key field and the certificates after it,
    // without the version, name and id.
    const std::string key_field = good.substr(good.find("MII"));
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {nullptr, "vrk::ipkt, null string 0?"},
        {"", "vrk::ipkt, no version?"},
        {"x:name:id:AAAA:", "vrk::ipkt, no version?"},
        {"1:name:id:AAAA:", "vrk::ipkt, bad version?"},
        {"0", "vrk::ipkt, null string 1?"},
        {"0:name", "vrk::ipkt, null string 2?"},
        {"0:name:id", "vrk::ipkt, null string 3?"},
        {"0:name:id:", "vrk::ipkt, bad b4 tag?"},
        {"0:name:id:=:", "vrk::ipkt, bad b4 tag?"},
        {"0:name:id:AAAAAAAA:", "vrk::ipkt, bad b4 data?"},
        {"0:name:id:!!!!????****:", "vrk::ipkt, bad b4 data?"},
    };
    // Each case gets a fresh log_capture and vrk, so no message or half-imported state carries
    // over into the next case.
    for (const auto& c : cases) {
        log_capture log;
        vrk key;
        EXPECT_FALSE(key.ipkt(c.text)) << (c.text ? c.text : "null");
        EXPECT_TRUE(log.contains(c.message)) << (c.text ? c.text : "null") << " -> " << log.text();
        // A refused import never leaves a partial key behind.
        EXPECT_FALSE(key.has_key());
    }
    vrk key;
    // The same key and certificates import under a different name and id, because those two fields
    // are free text.
    ASSERT_TRUE(key.ipkt(("0:n:i:" + key_field).c_str()));
    log_capture log;
    // This vrk already holds a key, so a second import into it is refused even though the text
    // itself is valid.
    EXPECT_FALSE(key.ipkt(good.c_str()));
    EXPECT_TRUE(log.contains("vrk::ipkt, no rk"));
}

// The modulus limit is applied before the key is checked. A limit of 0 sets no bound. The server
// key has 3072 bits: it is refused at 2048 but imports at 4096 and at 0. The 4104-bit key shows
// that even 8 bits over the limit are refused.
TEST(Vrk, PeerKeysAboveTheModulusLimitAreRefusedBeforeAnyCheck) {
    std::string root_text;
    std::string server_text;
    ASSERT_TRUE(dev_keys().root->epkt(&root_text));
    ASSERT_TRUE(dev_keys().server->epkt(&server_text));
    const std::string huge = oversized_public_key_text("huge", "huge-1", 16384);
    const struct {
        std::string text;
        int limit;
        const char* refusal;  // null: imports
    } cases[] = {
        {huge, 4096, "vrk::ipkt, modulus of 16384 bits is above the limit of 4096?"},
        {oversized_public_key_text("big", "big-1", 4104), 4096,
         "vrk::ipkt, modulus of 4104 bits is above the limit of 4096?"},
        {server_text, 2048, "vrk::ipkt, modulus of 3072 bits is above the limit of 2048?"},
        {root_text, 4096, nullptr},
        {server_text, 4096, nullptr},
        {server_text, 0, nullptr},
    };
    for (const auto& c : cases) {
        log_capture log;
        vrk key;
        // The import succeeds exactly when no refusal is expected. The first 20 characters and the
        // limit label a failing case.
        EXPECT_EQ(key.ipkt(c.text.c_str(), c.limit), c.refusal == nullptr) << c.text.substr(0, 20) << c.limit;
        if (c.refusal) {
            EXPECT_TRUE(log.contains(c.refusal)) << log.text();
            // No "sanity check failed" message means the size refusal came before the key was
            // checked at all.
            EXPECT_FALSE(log.contains("sanity check failed")) << "refused before the key check";
            EXPECT_FALSE(key.has_key());
        }
    }
}

// Checked keys are remembered by their bytes, so a key that fails the check must fail every time, also
// after good keys were remembered, and a good key must import again and again.
TEST(Vrk, KeyCheckIsRememberedOnlyForKeysThatPass) {
    std::string server_text;
    ASSERT_TRUE(dev_keys().server->epkt(&server_text));
    // A modulus made of one repeated byte has small factors: OpenSSL's public check refuses it.
    const std::string composite_with_small_factors = oversized_public_key_text("weak", "weak-1", 2048);
    // The weak key is tried three times, each time after the good key has been accepted. It must
    // be refused in every round and not slip through on the strength of the keys remembered before
    // it.
    for (int round = 0; round < 3; ++round) {
        vrk good;
        EXPECT_TRUE(good.ipkt(server_text.c_str(), 4096)) << round;
        // The good key keeps verifying under its certifier on each repeated import.
        EXPECT_TRUE(good.vpks(*dev_keys().root)) << round;
        log_capture log;
        vrk weak;
        EXPECT_FALSE(weak.ipkt(composite_with_small_factors.c_str(), 4096)) << round;
        EXPECT_TRUE(log.contains("sanity check failed")) << log.text();
        EXPECT_FALSE(weak.has_key());
    }
}

// A peer's key is kept only with a valid certificate by the given certifier; the size limit comes
// before anything else, and a key without that certificate is not kept even when it parses.
TEST(Vrk, PeerKeysAreKeptOnlyWhenCertified) {
    std::string server_text;
    ASSERT_TRUE(dev_keys().server->epkt(&server_text));
    const std::string weak = oversized_public_key_text("weak", "weak-1", 2048);
    const struct {
        const std::string* text;
        int limit;
        const vrk* certifier;
        bool kept;
        const char* logged;  // null: nothing expected
    } cases[] = {
        {&server_text, 4096, dev_keys().root.get(), true, nullptr},
        {&server_text, 4096, dev_keys().client.get(), false, nullptr},
        {&weak, 4096, dev_keys().root.get(), false, nullptr},
        {&server_text, 2048, dev_keys().root.get(), false, "modulus of 3072 bits is above the limit of 2048?"},
    };
    for (const auto& c : cases) {
        log_capture log;
        vrk key;
        // ipkt_certified keeps the key only when it is within the limit, passes the key check and
        // has a certificate by the given certifier. With the client as certifier the server key
        // parses but is not kept, and nothing is required in the log.
        EXPECT_EQ(key.ipkt_certified(c.text->c_str(), c.limit, *c.certifier), c.kept) << c.text->substr(0, 24);
        EXPECT_EQ(key.has_key(), c.kept);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
    }
}

// The TLV elements of a DER SEQUENCE (each kept whole), and a SEQUENCE made of such elements.
std::vector<std::string> der_elements(const std::vector<uint8_t>& der) {
    // Reads one DER length at *at and moves *at past it. A first byte below 0x80 is the length
    // itself. Otherwise its low 7 bits count the bytes of a big-endian length that follows: 0x82
    // 0x01 0x0a gives 266.
    auto length_at = [&](size_t* at) {
        size_t length = der[(*at)++];
        if (length & 0x80) {
            size_t bytes = length & 0x7f;
            length = 0;
            while (bytes--) length = length * 256 + der[(*at)++];
        }
        return length;
    };
    std::vector<std::string> elements;
    // Position 1 is just past the outer SEQUENCE tag. end is the length plus the position after
    // the length bytes, which is the end of the outer body.
    size_t at = 1;
    const size_t end = length_at(&at) + at;
    while (at < end) {
        // Each element is one tag byte plus its length and contents, so every string is a whole
        // TLV that can be placed back into a sequence unchanged.
        const size_t start = at++;
        const size_t length = length_at(&at);
        at += length;
        elements.emplace_back(der.begin() + long(start), der.begin() + long(at));
    }
    return elements;
}

// Joins the elements under the SEQUENCE tag 0x30 and always uses the two-byte long-form length. A
// 600-byte body gives the header 30 82 02 58, and the body must stay below 65536 bytes.
std::string der_sequence(const std::vector<std::string>& elements) {
    std::string body;
    for (const std::string& e : elements) body += e;
    std::string out = "\x30";
    out += char(0x82);
    out += char(body.size() >> 8);
    out += char(body.size() & 0xff);
    return out + body;
}

// A private key whose parts do not belong together cannot sign what its public half verifies.
TEST(Vrk, PrivateKeyThatCannotSignVerifiablyIsRefused) {
    // 1024-bit keys are generated here because the check below does not depend on key size.
    vrk first, second;
    ASSERT_TRUE(first.generate(1024, "first", "first-1"));
    ASSERT_TRUE(second.generate(1024, "second", "second-1"));
    std::string first_text, second_text;
    ASSERT_TRUE(first.evkt(&first_text));
    ASSERT_TRUE(second.evkt(&second_text));
    // Skips the version, name and id fields (three colons) and decodes the key field. Decoding
    // stops at the next colon, as the Base64 test shows.
    auto der_of = [](const std::string& text) {
        size_t from = 0;
        for (int colon = 0; colon < 3; ++colon) from = text.find(':', from) + 1;
        return velk_base64_decode(text.c_str() + from);
    };
    std::vector<std::string> mixed = der_elements(der_of(first_text));
    const std::vector<std::string> other = der_elements(der_of(second_text));
    // The private key has nine top-level elements. Elements 0 to 2 stay from the first key and the
    // rest come from the second.
    ASSERT_EQ(mixed.size(), 9u);
    for (size_t i = 3; i < mixed.size(); ++i) mixed[i] = other[i];  // d, primes and exponents of another key
    const std::string der = der_sequence(mixed);
    // The mixed DER is wrapped back into private key text under its own name and id, with the
    // closing colon.
    const std::string text =
        "0:mixed:mixed-1:" + velk_base64_encode(reinterpret_cast<const uint8_t*>(der.data()), der.size()) +
        ":";
    log_capture log;
    vrk key;
    EXPECT_FALSE(key.ivkt(text.c_str()));
    // The text parses, so the refusal must come from the key check that finds the parts do not
    // belong together.
    EXPECT_TRUE(log.contains("sanity check failed")) << log.text();
    vrk good;
    // The unmixed first key still imports, so the refusal above comes from the mixing alone.
    EXPECT_TRUE(good.ivkt(first_text.c_str()));
}

// A signature verifies only with the same value and the same key. A doubled or empty signature
// fails, and a key without its private part cannot sign.
TEST(Vrk, SignaturesCheckValueAndKey) {
    const vrk& server = *dev_keys().server;
    std::string signature;
    ASSERT_TRUE(server.ss(&signature, "abcdefghijklmnop"));
    EXPECT_TRUE(server.vss("abcdefghijklmnop", signature.c_str()));
    EXPECT_FALSE(server.vss("abcdefghijklmnoq", signature.c_str()));
    EXPECT_FALSE(dev_keys().client->vss("abcdefghijklmnop", signature.c_str()));
    EXPECT_FALSE(server.vss("abcdefghijklmnop", (signature + signature).c_str()));
    EXPECT_FALSE(server.vss("abcdefghijklmnop", ""));
    log_capture log;
    vrk public_only;
    std::string text;
    server.epkt(&text);
    public_only.ipkt(text.c_str());
    // public_only was imported from public text, so it has no private part and ss fails with a log
    // entry.
    EXPECT_FALSE(public_only.ss(&signature, "x"));
    EXPECT_TRUE(log.contains("vrk::ss, pk was null?"));
    EXPECT_FALSE(server.vss(nullptr, "x"));
    EXPECT_TRUE(log.contains("vrk::vss, value was null?"));
}

TEST(Vrk, CertificateChecks) {
    const vrk& root = *dev_keys().root;
    std::string text;
    ASSERT_TRUE(dev_keys().server->epkt(&text));
    // The text ends with this certificate followed by ':'. Dropping the certificate's length plus
    // 1 leaves everything up to and including the colon before it.
    const std::string certificate = dev_keys().server->certificates().at(0);
    const std::string base = text.substr(0, text.size() - certificate.size() - 1);
    // The signature is whatever follows the last space of the certificate.
    const std::string signature = certificate.substr(certificate.rfind(' ') + 1);
    const struct {
        std::string certificate;
        bool valid;
        const char* message;
    } cases[] = {
        {"QV-DEV-ROOT-1 0 " + signature, true, nullptr},
        {"qv-dev-root-1 1 " + signature, false, "vrk::vpks, bad version?"},
        {"qv-dev-root-1 x " + signature, false, "vrk::vpks, no version?"},
        {"qv-dev-root-1 0", false, "vrk::vpks, null string?"},
        {"qv-dev-root-1 0 AAAA" + signature.substr(4), false, nullptr},
        {"other-root 0 " + signature, false, nullptr},
    };
    for (const auto& c : cases) {
        log_capture log;
        vrk key;
        // Every variant parses on import. Its faults show only when vpks checks the certificate.
        ASSERT_TRUE(key.ipkt((base + c.certificate + ":").c_str())) << c.certificate;
        EXPECT_EQ(key.vpks(root), c.valid) << c.certificate;
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.certificate;
        }
    }
    // Only the first certificate that names the certifier is tried.
    vrk two;
    // The first certificate names the root but carries a broken signature. The valid one after it
    // is never tried, so the check fails.
    ASSERT_TRUE(two.ipkt((base + "qv-dev-root-1 0 AAAA:" + certificate + ":").c_str()));
    EXPECT_FALSE(two.vpks(root));
}

// A freshly generated key has no certificate until certify_with signs it with the root's private
// key. public_copy keeps that certificate.
TEST(Vrk, GenerateAndCertify) {
    vrk fresh;
    ASSERT_TRUE(fresh.generate(2048, "fresh", "fresh-1"));
    EXPECT_FALSE(fresh.vpks(*dev_keys().root));
    ASSERT_TRUE(fresh.certify_with(*dev_keys().root_private));
    EXPECT_TRUE(fresh.vpks(*dev_keys().root));
    auto copy = fresh.public_copy();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->vpks(*dev_keys().root));
}

// Every length from 0 to 7 bytes encodes to a multiple of 4 characters and decodes back. '!'
// decodes the same as 'A'. Decoding stops at ':'. 20000 'A's would decode to 15000 bytes, but the
// result is 10240 bytes.
TEST(Base64, RoundTripAndLenientReading) {
    const uint8_t bytes[] = {0, 1, 2, 250, 251, 252, 253};
    for (size_t n = 0; n <= sizeof(bytes); n++) {
        const std::string text = velk_base64_encode(bytes, n);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(velk_base64_decode(text.c_str()), std::vector<uint8_t>(bytes, bytes + n));
    }
    EXPECT_EQ(velk_base64_encode(reinterpret_cast<const uint8_t*>("Man"), 3), "TWFu");
    EXPECT_EQ(velk_base64_decode("TW!u"), velk_base64_decode("TWAu"));
    EXPECT_EQ(velk_base64_decode("TWFu:more").size(), 3u);
    EXPECT_EQ(velk_base64_decode(std::string(20000, 'A').c_str()).size(), 10240u);
}

// The input is longer than 32 bytes, so more than one block of pad is used. Scrambling twice in
// place with the same key restores the input. A destination one byte short, or a null key, fails
// with a log message.
TEST(KeyBlob, ScramblerTwiceGivesTheInput) {
    std::string data = "some key text, longer than one 32-byte block of pad............";
    std::string copy = data;
    auto* bytes = reinterpret_cast<uint8_t*>(copy.data());
    const int n = static_cast<int>(copy.size());
    ASSERT_TRUE(velk_trivial_crypt_block(bytes, n, bytes, n, "key"));
    EXPECT_NE(copy, data);
    ASSERT_TRUE(velk_trivial_crypt_block(bytes, n, bytes, n, "key"));
    EXPECT_EQ(copy, data);
    log_capture log;
    EXPECT_FALSE(velk_trivial_crypt_block(bytes, n - 1, bytes, n, "key"));
    EXPECT_TRUE(log.contains("out of space in dest, dest size was only"));
    EXPECT_FALSE(velk_trivial_crypt_block(bytes, n, bytes, n, nullptr));
    EXPECT_TRUE(log.contains("Error in velk_trivial_crypt_block(), NULL key."));
}

// The blob is 32 bytes longer than the text, and its first 16 bytes are the salt. Opening returns
// the text length and needs room for at least that many bytes. A wrong pass phrase, one byte too
// little room, one flipped bit at byte 40 of the 47, or a blob cut to 20 bytes each return 0.
TEST(KeyBlob, OpensOnlyWhenIntactWithThePassPhraseAndRoom) {
    const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string text = "0:name:id:AAAA:";
    std::string blob = velk_make_key_blob(text, "pass1234", salt);
    ASSERT_EQ(blob.size(), text.size() + 32);
    EXPECT_EQ(memcmp(blob.data(), salt, 16), 0);
    std::vector<uint8_t> out(blob.size());
    auto open = [&](const std::string& b, const char* pass, int room) {
        return velk_open_key_blob(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int>(b.size()),
                                  pass, out.data(), room);
    };
    ASSERT_EQ(open(blob, "pass1234", static_cast<int>(text.size())), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + text.size()), text);
    EXPECT_EQ(open(blob, "pass1235", 1000), 0);
    EXPECT_EQ(open(blob, "pass1234", static_cast<int>(text.size()) - 1), 0);
    std::string damaged = blob;
    damaged[40] ^= 1;
    EXPECT_EQ(open(damaged, "pass1234", 1000), 0);
    EXPECT_EQ(open(blob.substr(0, 20), "pass1234", 1000), 0);
}

}  // namespace
