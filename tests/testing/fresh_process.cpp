#include "testing/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quorvex::testing {

void expect_in_fresh_process(const std::function<std::string()>& measure) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style starts the binary again for this test alone instead of forking this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string seen = measure();
        if (!seen.empty()) std::fputs(seen.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(seen.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace quorvex::testing
