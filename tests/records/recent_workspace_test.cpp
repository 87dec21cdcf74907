#include "records/recent_workspace.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records {
namespace {

std::string recent_workspace_error_of(std::string_view text) {
  auto list = read_recent_workspace_list(text);
  return list.ok() ? "<ok>" : list.error();
}

TEST(RecentWorkspaces, ListWrittenPrettyReadsBack) {
  const std::vector<RecentWorkspace> entries = {{"app", "/home/u/app", 1700000000000}, {"lib", "/lib", 0}};
  const std::string text = write_recent_workspace_list(entries).value();
  EXPECT_EQ(text,
            "[\n"
            "  {\n"
            "    \"name\": \"app\",\n"
            "    \"path\": \"/home/u/app\",\n"
            "    \"openedAt\": 1700000000000\n"
            "  },\n"
            "  {\n"
            "    \"name\": \"lib\",\n"
            "    \"path\": \"/lib\",\n"
            "    \"openedAt\": 0\n"
            "  }\n"
            "]");
  auto back = read_recent_workspace_list(text);
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].opened_at, 1700000000000u);
  EXPECT_EQ(write_recent_workspace_list({}).value(), "[]");
  EXPECT_TRUE(read_recent_workspace_list("[]")->empty());
}

TEST(RecentWorkspaces, OneBadEntrySpoilsTheList) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"([{"name": "a", "path": "/a", "openedAt": 1, "pinned": true}])", "<ok>"},
      {R"([{"name": "a", "path": "/a", "openedAt": "1"}])", "invalid type: string \"1\", expected u64 at line 1 column 44"},
      {R"([{"name": "a", "path": "/a", "openedAt": 1.5}])",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 44"},
      {R"([{"name": "a", "path": "/a", "openedAt": -1}])", "invalid value: integer `-1`, expected u64 at line 1 column 43"},
      {R"([{"path": "/a", "openedAt": 1}])", "missing field `name` at line 1 column 30"},
      {R"([["a", "/a"]])", "invalid length 2, expected struct RecentWorkspace with 3 elements at line 1 column 12"},
      {R"({"name": "a"})", "invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(recent_workspace_error_of(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace quorvex::records
