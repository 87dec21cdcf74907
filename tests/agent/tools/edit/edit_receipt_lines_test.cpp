// The receipt lines of a file edit's result.

#include "agent/tools/edit/edit_receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/edit_result.h"

namespace quorvex::tools {
namespace {

// The change lines of a result's "completedChanges" given as JSON, read as the receipt reads them.
std::vector<RoundSummaryItem> change_lines_of(const Json& completed_changes) {
  return change_receipt_lines(
      read_tool_input_or_empty<EditReceiptResult>(Json{{"completedChanges", completed_changes}}).completed_changes);
}

// An edit that completed no change counts as failed, whether the round built it (its typed answer) or it
// was read back in from JSON (its members).
TEST(EditReceiptLines, AnEditThatChangedNothingCountsAsFailed) {
  edit::EditAnswer changed;
  changed.head = tool_result_head(ToolCall{"c1", "files_make_edits", "t1", Json::object()}, "mutation");
  changed.completed_changes.push_back(edit::CompletedChange{.kind = "edit", .path = "a.ts", .new_content = "x"});
  edit::EditAnswer unchanged;
  unchanged.head = changed.head;
  for (const auto& [answer, failed] : {std::pair{changed, false}, std::pair{unchanged, true}}) {
    const ToolResult built = edit::edit_tool_result(answer);
    EXPECT_EQ(edit_result_failed(built), failed);
    EXPECT_EQ(edit_result_failed(tool_result_from_json(tool_result_json(built))), failed);
  }
}

TEST(EditRoundSummaryItems, ChangeLines) {
  const Json changes = Json::array({{{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 3}},
                                    {{"kind", "edit"}, {"path", "b.ts"}},
                                    {{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 5}},
                                    {{"kind", "edit"}, {"new_content", "no path"}},
                                    {{"kind", "rename"}, {"path", "c.ts"}}});
  const auto lines = change_lines_of(changes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::get<summary::Created>(lines[0]).paths, std::vector<std::string>{"a.ts"});
  EXPECT_EQ(std::get<summary::Edited>(lines[1]).paths, (std::vector<std::string>{"b.ts", "c.ts"}));
  EXPECT_TRUE(change_lines_of(Json()).empty());
}

TEST(EditReceiptLines, ChangeLinesOfStoredChanges) {
  struct Case {
    std::string name;
    std::vector<Json> changes;
    std::vector<RoundSummaryItem> items;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"a create then an edit of the same path",
       {Json{{"path", "src/new.ts"}, {"kind", "create"}, {"content_bytes", 4}, {"new_content", "abcd"}},
        Json{{"path", "src/new.ts"}, {"kind", "edit"}, {"old_content", "a"}, {"new_content", "b"}}},
       {summary::Created{{"src/new.ts"}}}},
      {"edits and creates keep their order",
       {Json{{"path", " b.ts "}, {"old_content", "x"}, {"new_content", "y"}},
        Json{{"path", "a.ts"}, {"kind", "create"}, {"bytes_written", 3}},
        Json{{"path", "c.ts"}, {"kind", "replace"}, {"new_content", "z"}}},
       {summary::Created{{"a.ts"}}, summary::Edited{{"b.ts", "c.ts"}}}},
      {"unreadable entries and entries without a path",
       {Json("a.ts"), Json{{"path", "  "}, {"kind", "edit"}, {"new_content", "x"}},
        Json{{"path", "z.ts"}, {"kind", "create"}}},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(change_lines_of(Json(c.changes)), c.items) << c.name;
}

}  // namespace
}  // namespace quorvex::tools
