#include "config/app_context.h"

#include <gtest/gtest.h>

namespace quorvex::config {
namespace {

TEST(AppContextTest, MainWindowValues) {
  auto context = build_app_context();
  ASSERT_TRUE(context.ok()) << context.error();
  const auto& window = context->config.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorvex");
  EXPECT_EQ(window.width, 1584);
  EXPECT_EQ(window.height, 990);
}

}  // namespace
}  // namespace quorvex::config
