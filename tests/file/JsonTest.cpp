/*
 * Parses a one-member object and reads its number back as text.
 */
#include "file/KS_Json.h"
#include <gtest/gtest.h>
TEST(Json, Smoke) { ks::file::KS_Json j; EXPECT_TRUE(j.ParseString("{\"a\":1}")); EXPECT_STREQ(j.Get_char("a"), "1"); }
