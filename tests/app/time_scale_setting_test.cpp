#include "app/time_scale_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::app {
namespace {

TEST(TimeScaleSetting, OnlyAFiniteFactorAboveZeroCounts) {
  const std::pair<std::optional<std::string>, double> cases[] = {
      {std::nullopt, 1.0}, {"0.03", 0.03}, {"2", 2.0},  {"0", 1.0},   {"-0.5", 1.0},
      {"nan", 1.0},        {"inf", 1.0},   {"", 1.0},   {"0.1x", 1.0}, {"fast", 1.0},
  };
  for (const auto& [setting, factor] : cases) {
    EXPECT_DOUBLE_EQ(time_scale_setting(setting), factor) << setting.value_or("<unset>");
  }
}

}  // namespace
}  // namespace quorvex::app
