#include "support/fatal.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(FatalDeathTest, WritesTheMessageAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(fatal("state registry missing Foo"), "^fatal: state registry missing Foo\n$");
}

}  // namespace
}  // namespace quorvex
