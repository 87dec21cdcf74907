// Which folder of a chat a path a tool names belongs to.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {
namespace {

TEST(ToolPathHelpers, APathBelongsToTheLongestFolderThatHoldsIt) {
  const lanes::ChatBinding binding{"chat",
                                   {"/home/quorvex-nobody/proj/", true},
                                   {{"/home/quorvex-nobody/proj/web", false}, {"/tmp/ref", false}}};
  const struct {
    const char* path;
    std::optional<std::string> folder;
  } cases[] = {
      {"/home/quorvex-nobody/proj/web/src/main.ts", "/home/quorvex-nobody/proj/web"},
      {"\\home\\quorvex-nobody\\proj\\web\\src\\main.ts", "/home/quorvex-nobody/proj/web"},
      {"/home/quorvex-nobody/proj/webapp/x", "/home/quorvex-nobody/proj/"},
      {"/home/quorvex-nobody/proj", "/home/quorvex-nobody/proj/"},
      {"/home/quorvex-nobody/proj/", "/home/quorvex-nobody/proj/"},
      {"  /tmp/ref/a.ts ", "/tmp/ref"},
      {"src/main.ts", "/home/quorvex-nobody/proj/"},
      {"", "/home/quorvex-nobody/proj/"},
      {"/home/quorvex-nobody/other/x.txt", std::nullopt},
      {"/home/Quorvex-nobody/proj/file", std::nullopt},
      {"/tmp/reference/a", std::nullopt},
  };
  for (const auto& each : cases) {
    const auto found = workspace::resolve_absolute_workspace_path(binding, each.path);
    EXPECT_EQ(found ? std::optional<std::string>(found->folder) : std::nullopt, each.folder) << each.path;
  }
}

}  // namespace
}  // namespace quorvex::tools
