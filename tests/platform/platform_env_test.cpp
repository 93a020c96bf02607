/*
 * Walks one variable through being absent, set to text with a space, set empty, checked without a
 * destination and removed; an empty value still counts as set, and a null name reads as absent.
 */
#include "platform/env.h"

#include <gtest/gtest.h>

TEST(platform_env, set_get_and_unset) {
    const char* name = "QV_PLATFORM_ENV_TEST";
    std::string value;
    EXPECT_FALSE(platform_getenv(name, &value));
    ASSERT_TRUE(platform_setenv(name, "x y"));
    EXPECT_TRUE(platform_getenv(name, &value));
    EXPECT_EQ(value, "x y");
    ASSERT_TRUE(platform_setenv(name, ""));
    EXPECT_TRUE(platform_getenv(name, &value));  // set, even though empty
    EXPECT_EQ(value, "");
    EXPECT_TRUE(platform_getenv(name, nullptr));
    ASSERT_TRUE(platform_unsetenv(name));
    EXPECT_FALSE(platform_getenv(name, &value));
    EXPECT_FALSE(platform_getenv(nullptr, &value));
}
