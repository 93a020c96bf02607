/*
 * Checks the process-wide built-in root and own keys: by default they come from built-in blobs
 * under development pass phrases and are cached after the first load. They can also be replaced
 * from key files. The fixture resets that shared state around every test, so the pass phrases or
 * files one test sets never reach the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "foundation/log_capture.h"
#include "tests/velk_rpc/rpc_test_support.h"
#include "velk_rpc/velk_builtin_key_data.h"
#include "velk_rpc/velk_builtin_keys.h"

namespace {

class BuiltinKeys : public ::testing::Test {
  protected:
    // Resetting on both sides matters because the keys are loaded lazily once and then cached, as
    // the first test's pointer comparison shows.
    void SetUp() override { velk_builtin_keys_reset_for_tests(); }
    void TearDown() override { velk_builtin_keys_reset_for_tests(); }
};

TEST_F(BuiltinKeys, BlobsOpenToTheDevelopmentKeys) {
    const vrk* root = velk_root_key();
    const vrk* own = velk_own_key();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(root, velk_root_key()) << "loaded once";
    EXPECT_FALSE(root->has_private()) << "the root's private key is never built in";
    EXPECT_TRUE(own->has_private());
    // The root blob holds only the public half of the development root, and the own-key blob holds
    // the development client key.
    EXPECT_EQ(root->key_id(), dev_keys().root->key_id());
    EXPECT_EQ(own->key_id(), dev_keys().client->key_id());
    EXPECT_TRUE(is_certified(*own));
    EXPECT_TRUE(is_certified(*dev_keys().server));
}

TEST_F(BuiltinKeys, WrongPassPhraseLeavesNoKey) {
    log_capture log;
    // The pass phrases are set before the first lookup, so the lazy load runs with them, fails and
    // caches no key for either role.
    velk_builtin_keys_set_pass_phrases("wrong123", "wrong456");
    EXPECT_EQ(velk_root_key(), nullptr);
    EXPECT_EQ(velk_own_key(), nullptr);
    EXPECT_TRUE(log.contains("vrk::import2, ki failed"));
    // With no root loaded, even the development server key is no longer reported as certified.
    EXPECT_FALSE(is_certified(*dev_keys().server));
}

TEST_F(BuiltinKeys, FilesReplaceTheBuiltInKeys) {
    // The root comes from a public text file and the own key from the server's private key file,
    // so the own key's name becomes the server's, while the client key still certifies under that
    // root.
    ASSERT_TRUE(
        velk_builtin_keys_load_files(key_path("dev_root.pub").c_str(), key_path("dev_server.key").c_str()));
    ASSERT_NE(velk_own_key(), nullptr);
    EXPECT_EQ(velk_own_key()->key_name(), "qvserver");
    EXPECT_TRUE(is_certified(*dev_keys().client));

    log_capture log;
    const vrk* before = velk_own_key();
    // A null root path with an unreadable key path fails as a whole, and the key loaded above
    // stays in place.
    EXPECT_FALSE(velk_builtin_keys_load_files(nullptr, "/nonexistent/key"));
    EXPECT_TRUE(log.contains("unable to load client key from '/nonexistent/key'"));
    EXPECT_EQ(velk_own_key(), before) << "a failed load replaces nothing";
    // A public text is no private key.
    EXPECT_FALSE(velk_builtin_keys_load_files(nullptr, key_path("dev_client.pub").c_str()));
}

}  // namespace
