#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace quorvex::platform {
namespace {

using namespace quorvex::shell;

TEST(HeadlessPresentWindow, ShowsAndFocusesAHiddenWindow) {
  HeadlessBackend backend;
  std::vector<std::string> reported;
  shell::BackendCallbacks callbacks;
  callbacks.on_window_event = [&](const std::string& label, WindowEventKind kind) {
    reported.push_back(label + (kind == WindowEventKind::Focused ? " focused" : " unfocused"));
  };
  backend.set_callbacks(callbacks);
  shell::WindowConfig main;
  main.label = "main";
  WindowConfig hidden;
  hidden.label = "workspace-1";
  hidden.visible = false;
  ASSERT_TRUE(backend.create_window(main, "").ok());
  ASSERT_TRUE(backend.create_window(hidden, "").ok());

  ASSERT_TRUE(backend.present_window("workspace-1").ok());
  EXPECT_TRUE(backend.window("workspace-1")->config.visible);
  EXPECT_TRUE(*backend.is_focused("workspace-1"));
  EXPECT_FALSE(*backend.is_focused("main"));
  EXPECT_EQ(reported, (std::vector<std::string>{"main unfocused", "workspace-1 focused"}));

  ASSERT_TRUE(backend.present_window("workspace-1").ok());  // already in front: nothing to report
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(backend.present_window("nope").error(), "window not found: nope");
}

}  // namespace
}  // namespace quorvex::platform
