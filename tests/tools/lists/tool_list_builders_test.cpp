#include "tools/lists/tool_list_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(ToolListBuilders, BindingFolders) {
  lanes::ChatBinding binding{"c", {"/main", true}, {}};
  auto folders = collect_binding_folders(binding);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].folder, "/main");
  binding.attached = {{"/a", false}, {"/b", true}};
  folders = collect_binding_folders(binding);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[1].folder, "/a");
  EXPECT_FALSE(folders[1].is_writable);
  EXPECT_EQ(folders[2].folder, "/b");
}

TEST(ToolListBuilders, GeneratingChats) {
  const std::map<std::string, int> generating{
      {"chat:", 1}, {"Chat:x", 2}, {"chat:abc", 3}, {"side:y", 4}, {"chat:z", 5}};
  EXPECT_EQ(collect_generating_chat_ids(generating), (Texts{"abc", "z"}));
}

TEST(ToolListBuilders, CatalogueLists) {
  const std::vector<std::string_view> names{"a", "b", "c"};
  EXPECT_EQ(collect_available_tool_names(names, [](std::string_view name) { return name != "b"; }),
            (Texts{"a", "c"}));
  auto schema_for = [](std::string_view name) -> std::optional<Json> {
    if (name == "c") return std::nullopt;
    return Json{{"name", name}};
  };
  EXPECT_TRUE(collect_enabled_tool_schemas(names, {}, schema_for).empty());
  EXPECT_EQ(collect_enabled_tool_schemas(names, {"c", "a", "B"}, schema_for),
            (std::vector<Json>{{{"name", "a"}}}));

  std::vector<llm::ProviderToolCall> calls(3);
  calls[0].id = "1";
  calls[1].id = "2";
  calls[2].id = "3";
  const auto kept = collect_calls_without_ids(calls, {"2", "x"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, "1");
  EXPECT_EQ(kept[1].id, "3");
}

}  // namespace
}  // namespace quorvex::tools
