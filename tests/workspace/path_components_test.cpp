// The plain names of a path below a workspace.

#include "workspace/path_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::workspace {
namespace {

using Texts = std::vector<std::string>;

TEST(PathComponents, KeepOnlyNames) {
  EXPECT_EQ(collect_path_components("src/./lib/../a.ts"), (Texts{"src", "lib", "a.ts"}));
  EXPECT_EQ(collect_path_components("/abs/x"), (Texts{"abs", "x"}));
  EXPECT_EQ(collect_path_components("src/lib/"), (Texts{"src", "lib"}));
  EXPECT_TRUE(collect_path_components("./../..").empty());
  EXPECT_TRUE(collect_path_components("").empty());
  EXPECT_EQ(collect_path_components(std::string("bad\xFF")), (Texts{"bad\xEF\xBF\xBD"}));
}

}  // namespace
}  // namespace quorvex::workspace
