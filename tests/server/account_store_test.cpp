// Accounts: name rules, salted hashes, and files that are replaced whole.
#include "server/account_store.h"
#include "server/server_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/support/temporary_folder.h"

namespace {

// Each test gets its own temporary folder, removed again in TearDown whether the test passed or
// not, so account files never carry over between tests.
class AccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = make_temporary_folder("qvaccounts");
        // A fatal failure here skips the test body, so no test runs against an empty folder path.
        ASSERT_FALSE(folder.empty());
        server_log_set_quiet(true);
    }
    void TearDown() override { remove_temporary_folder(folder); }
    std::string folder;
};

}  // namespace

// An empty expected name means the input is refused. "ab" shows two letters are too few, the
// 16-letter row passes and the 17-letter one fails, and path characters, spaces and non-ASCII
// bytes are all refused. Accepted names come back lower-cased.
TEST_F(AccountStoreTest, NamesAreLettersOnly) {
    struct row {
        const char* name;
        const char* expected;
    } rows[] = {{"Alice", "alice"},        {"bob", "bob"},     {"ab", ""},
                {"../../etc", ""},         {"a b c", ""},      {"seventeenletters", "seventeenletters"},
                {"seventeenletterss", ""}, {"caf\xc3\xa9", ""}};
    for (const row& r : rows) EXPECT_EQ(account_store::normalise_name(r.name), r.expected) << r.name;
}

TEST_F(AccountStoreTest, SaveLoadAndCheckPassword) {
    account_store store(folder + "/data");
    ASSERT_TRUE(store.open());
    account_record record;
    record.name = "Alice";
    // The newline here and in key 12 must come back as a space, so a key's text cannot start a
    // line of its own, such as a second hash line in the account file.
    record.ship_name = "Star\nling";
    record.first_name = "Ada";
    record.last_name = "Varn";
    record.function_keys[0] = "scan";
    record.function_keys[11] = "say hi\nhash 00";
    ASSERT_TRUE(make_password_record("open sesame", 1000, &record.password));
    ASSERT_TRUE(store.save(record));
    // Lookups normalise the name first, so "ALICE" and "alice" both find the file saved for
    // "Alice".
    EXPECT_TRUE(store.exists("ALICE"));
    account_record loaded;
    ASSERT_TRUE(store.load("alice", &loaded));
    EXPECT_EQ(loaded.ship_name, "Star ling");
    EXPECT_EQ(loaded.function_keys[0], "scan");
    EXPECT_EQ(loaded.function_keys[1], "");
    EXPECT_EQ(loaded.function_keys[11], "say hi hash 00");
    EXPECT_EQ(loaded.password.hash_hex, record.password.hash_hex);
    EXPECT_EQ(loaded.password.iterations, 1000);
    // 32 hex characters are a 16-byte salt.
    EXPECT_EQ(loaded.password.salt_hex.size(), 32u);
    EXPECT_TRUE(check_password("open sesame", loaded.password));
    // A single trailing space, or an empty password, is enough to fail.
    EXPECT_FALSE(check_password("open sesame ", loaded.password));
    EXPECT_FALSE(check_password("", loaded.password));

    // Only the account file is left behind: the temporary file was renamed.
    std::vector<std::string> names;
    // The store keeps its files in an accounts folder under its root, one lower-cased name plus
    // ".account" per company.
    ASSERT_TRUE(platform_list_directory((folder + "/data/accounts").c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"alice.account"});
}

TEST_F(AccountStoreTest, SameSaltNeverRepeatsAndDamagedFilesAreRefused) {
    password_record a, b;
    ASSERT_TRUE(make_password_record("pw", 1000, &a));
    ASSERT_TRUE(make_password_record("pw", 1000, &b));
    // Two records for the same password get different salts, and so different hashes.
    EXPECT_NE(a.salt_hex, b.salt_hex);
    EXPECT_NE(a.hash_hex, b.hash_hex);
    password_record broken = a;
    // A hash that is not hex is refused, and so are zero iterations.
    broken.hash_hex = "zz";
    EXPECT_FALSE(check_password("pw", broken));
    broken.iterations = 0;
    EXPECT_FALSE(check_password("pw", broken));

    account_store store(folder);
    ASSERT_TRUE(store.open());
    // A hand-written file whose name line names another account, and which has no salt line, must
    // not load.
    std::ofstream(folder + "/accounts/mallory.account") << "name someoneelse\nhash 00\n";
    account_record loaded;
    EXPECT_FALSE(store.load("mallory", &loaded));
    // A name with no file fails as well.
    EXPECT_FALSE(store.load("nobody", &loaded));
}
