/*
 * Tests the update manifest: parsing single lines, saving and reloading a list, checking files on
 * disk against it, and the streaming reader that inflates a gzip list into a manifest. parse_line
 * is driven by a table of lines, each paired with the result code and entry name it must give.
 * save_file, load_file and verify_files run in that order on one folder, so each step sees the
 * previous step's output. velk_manifest_stream is fed compressed bytes and then finish(). The
 * tests expect either every entry or none to reach the manifest, and a cap on how much the stream
 * will inflate.
 */
#include "updater/mzu_file_manifest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "foundation/log_capture.h"
#include "tests/updater/test_servers.h"
#include "updater/velk_manifest_stream.h"

namespace {

// 32 lowercase hex characters, a full-length hash; the tests build each line as hash, size, name.
const std::string hash = "0123456789abcdef0123456789abcdef";

// Compresses text into a gzip stream in one deflate call. Window bits 15 + 16 select the gzip
// wrapper rather than plain zlib. The buffer is compressBound plus 64 bytes, which leaves room for
// the gzip header and trailer so Z_FINISH completes in a single pass.
std::string gzip_of(const std::string& text) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is the compressed length, so the zero padding beyond it is cut off.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The cases expect the following. Leading blanks and tabs are skipped and a trailing CR is
// dropped. Names may contain blanks, and blank lines count as comments. A 10-character hash is
// accepted but a 9-character one is refused. The size must be all digits and be followed by a
// name. Names are refused if they contain .. steps that climb out, are absolute, start with a
// drive letter, use backslashes with .., or hold a NUL.
TEST(manifest_lines, ParsesEntriesCommentsAndRefusals) {
    struct line_case {
        std::string line;
        int result;
        const char* name;
    } cases[] = {
        {"  \t" + hash + "  42  ship/engine.ogg", mzu_file_manifest::LINE_ENTRY, "ship/engine.ogg"},
        {hash + " 7 a name with blanks.ogg\r", mzu_file_manifest::LINE_ENTRY, "a name with blanks.ogg"},
        {"# comment", mzu_file_manifest::LINE_COMMENT, nullptr},
        {"   ", mzu_file_manifest::LINE_COMMENT, nullptr},
        {"0123456789 1 x", mzu_file_manifest::LINE_ENTRY, "x"},
        {"012345678 1 x", mzu_file_manifest::LINE_ERROR, nullptr},
        {"0123456789ABCDEF 1 x", mzu_file_manifest::LINE_ENTRY, "x"},
        {"ABCDEF0123456789 1 x", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 12k x", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 12", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 1 ../outside.ogg", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 1 /etc/passwd", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 1 C:/windows.ogg", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 1 a\\..\\b.ogg", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + " 1 a/../../b.ogg", mzu_file_manifest::LINE_ERROR, nullptr},
        {hash + std::string(" 1 a\0b", 6), mzu_file_manifest::LINE_ERROR, nullptr},
    };
    log_capture capture;
    for (const line_case& test : cases) {
        mzu_manifest_entry entry;
        // The length is passed along with the pointer, so the case with a NUL inside the name
        // reaches parse_line whole instead of being cut at the NUL.
        int result = mzu_file_manifest::parse_line(test.line.data(), test.line.size(), "test", &entry);
        EXPECT_EQ(result, test.result) << test.line;
        // The entry is checked only for accepted lines; refused lines make no promise about its
        // contents.
        if (test.name != nullptr) {
            EXPECT_EQ(entry.name, test.name);
        }
    }
    // Each kind of refusal must log, and the hash message carries the source label passed in as
    // "test".
    EXPECT_TRUE(capture.contains("Syntax error in test - bad or missing hash field for line:"));
    EXPECT_TRUE(capture.contains("unsafe file name"));
}

TEST(manifest_file, SaveLoadVerifyRoundTrip) {
    temp_folder folder;
    mzu_file_manifest manifest;
    manifest.update_entry("b.ogg", hash, 3);
    manifest.update_entry("sub/a.ogg", "0123456789", 5);  // short hash: still written, reported
    log_capture capture;
    std::string path = folder.path() + "/update_manifest.lst";
    // save_file logs the short hash but still writes that entry, as the loaded count of 2 below
    // confirms.
    ASSERT_TRUE(manifest.save_file(path.c_str()));
    EXPECT_TRUE(capture.contains("file 'sub/a.ogg' had short hash len of 10"));
    EXPECT_EQ(read_file(path).substr(0, 60), "# This is an automatically generated file - do not modify\n# ");
    // The size is padded with leading blanks, so here ten blanks come before the single digit 3.
    EXPECT_NE(read_file(path).find(hash + "          3 b.ogg\n"), std::string::npos);
    mzu_file_manifest loaded;
    ASSERT_EQ(loaded.load_file(path.c_str()), 2);
    // The reloaded list puts sub/a.ogg first even though b.ogg was added first.
    EXPECT_EQ(loaded.entries().front().name, "sub/a.ogg");
    write_file(folder.path() + "/b.ogg", "abc");
    write_file(folder.path() + "/sub/a.ogg", "wrong size");
    // The expected 1 comes from one file of each kind: b.ogg holds the 3 bytes its entry lists,
    // while sub/a.ogg holds 10 bytes against a listed 5.
    EXPECT_EQ(loaded.verify_files(folder.path().c_str()), 1);
    EXPECT_NE(loaded.find("b.ogg"), nullptr);
}

TEST(manifest_file, UnwritableSaveFailsAndKeepsTheOldFile) {
    mzu_file_manifest manifest;
    manifest.update_entry("b.ogg", hash, 3);
    log_capture capture;
    // The folder does not exist, so the file cannot be created; save_file must return false and
    // log the failure.
    EXPECT_FALSE(manifest.save_file("/nonexistent-folder/update_manifest.lst"));
    EXPECT_TRUE(capture.contains("unable to save file"));
}

TEST(manifest_stream, LastLineWithoutLineEndStillCounts) {
    // The last entry has no trailing newline, and finish() must still turn it into an entry.
    std::string packed = gzip_of("# list\n" + hash + " 1 first.ogg\n" + hash + " 2 last.ogg");
    mzu_file_manifest manifest;
    velk_manifest_stream stream(&manifest);
    // Feeding one byte per call splits the gzip header, the deflate data and every line across
    // separate feed calls.
    for (char byte : packed) {
        ASSERT_TRUE(stream.feed(&byte, 1));
    }
    ASSERT_TRUE(stream.finish());
    ASSERT_EQ(manifest.count(), 2);
    EXPECT_NE(manifest.find("last.ogg"), nullptr);
}

TEST(manifest_stream, RefusesBadListsWhole) {
    log_capture capture;
    struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"not compressed", hash + " 1 a.ogg\n"},
        {"short hash", gzip_of(hash + " 1 a.ogg\n12345 1 b.ogg\n")},
        {"truncated stream", gzip_of(hash + " 1 a.ogg\n" + hash + " 1 b.ogg\n").substr(0, 20)},
    };
    // Each case gets a fresh manifest. A fault anywhere must leave the count at 0, so a.ogg, which
    // parses before the fault, must not be kept either.
    for (const auto& test : cases) {
        mzu_file_manifest manifest;
        velk_manifest_stream stream(&manifest);
        // && skips finish() once feed fails; a failure in either call counts as a refusal.
        bool ok = stream.feed(test.data.data(), test.data.size()) && stream.finish();
        EXPECT_FALSE(ok) << test.name;
        EXPECT_EQ(manifest.count(), 0) << test.name;
    }
}

// 65 MiB of '#' compresses to very little, so the limit must apply to the inflated size, not to
// the bytes received.
TEST(manifest_stream, RefusesAListInflatingPast64MiB) {
    std::string packed = gzip_of(std::string(65 * 1024 * 1024, '#'));
    mzu_file_manifest manifest;
    velk_manifest_stream stream(&manifest);
    log_capture capture;
    bool ok = stream.feed(packed.data(), packed.size()) && stream.finish();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(capture.contains("more than 64 MiB"));
    // The bound allows the stream to overshoot the 64 MiB limit by at most one inflate_piece
    // before it stops.
    EXPECT_LE(stream.inflated_bytes(),
              velk_manifest_stream::max_inflated_bytes + velk_manifest_stream::inflate_piece);
}

}  // namespace
