#include "platform/gtk/render_node.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace quorvex::platform {
namespace {

TEST(RenderNode, OnlyARenderNodeCounts) {
  struct Case {
    std::vector<std::string> entries;
    bool render_node;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},           // a display controller alone renders nothing
      {{"by-path", "card1"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    for (const std::string& entry : c.entries) std::ofstream(dir.path() / entry).put('\n');
    EXPECT_EQ(has_render_node(dir.path()), c.render_node) << ::testing::PrintToString(c.entries);
  }
}

TEST(RenderNode, AMissingDeviceFolderHasNone) {
  testing::TempDir dir;
  EXPECT_FALSE(has_render_node(dir.path() / "dri"));
}

}  // namespace
}  // namespace quorvex::platform
