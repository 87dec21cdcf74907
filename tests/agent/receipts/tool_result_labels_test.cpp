// Labels of rejected calls, the mutation test of tool results, and trimmed string members.

#include "agent/receipts/tool_result_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools::wire {
namespace {

TEST(ToolResultLabels, RejectedToolLabels) {
  const std::string long_detail(200, 'd');
  struct Case {
    std::string name, detail, label;
  };
  const Case cases[] = {
      {"", "", "\u2713 Rejected tool"},
      {" \t", " \u00a0", "\u2713 Rejected tool"},
      {" files_make_edits ", " ", "\u2713 Rejected files_make_edits"},
      {"", " not allowed ", "\u2713 Rejected: not allowed"},
      {"tool", " why ", "\u2713 Rejected tool: why"},
      {"tool", long_detail, "\u2713 Rejected tool: " + std::string(89, 'd') + "\u2026"},
      {"", long_detail, "\u2713 Rejected: " + long_detail},
      {"tool", std::string(90, 'd'), "\u2713 Rejected tool: " + std::string(90, 'd')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rejected_tool_label(c.name, c.detail), c.label) << c.name << "/" << c.detail;
}

TEST(ToolResultLabels, ResultsMutatedFiles) {
  const std::vector<std::string> create_or_edit = {"create", "edit"};
  const std::vector<std::string> edit_only = {"edit"};
  const Json created = {{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 4}};
  const Json implied_edit = {{"path", "a.ts"}, {"old_content", "x"}};
  const Json implied_create = {{"path", "a.ts"}, {"content_bytes", 3}};
  const Json unreadable_create = {{"path", "a.ts"}};
  const auto receipt = [](Json entry) { return std::vector<Json>{std::move(entry)}; };
  struct Case {
    std::string name;
    std::vector<Json> results;
    std::vector<std::string> kinds;
    bool mutated;
  };
  const Case cases[] = {
      {"no results", {}, create_or_edit, false},
      {"not an object", {Json("x")}, create_or_edit, false},
      {"create", receipt({{"wireKind", "mutation"}, {"completedChanges", {created}}}), create_or_edit, true},
      {"create, edit asked", receipt({{"wireKind", "mutation"}, {"completedChanges", {created}}}), edit_only,
       false},
      {"padded wire kind", receipt({{"wireKind", " mutation "}, {"completedChanges", {created}}}),
       create_or_edit, true},
      {"error wins",
       receipt({{"wireKind", "mutation"}, {"error", " failed "}, {"completedChanges", {created}}}),
       create_or_edit, false},
      {"blank error", receipt({{"wireKind", "mutation"}, {"error", " "}, {"completedChanges", {created}}}),
       create_or_edit, true},
      {"other wire kind", receipt({{"wireKind", "inspect"}, {"completedChanges", {created}}}), create_or_edit,
       false},
      {"implied edit", receipt({{"wireKind", "mutation"}, {"completedChanges", {implied_edit}}}), edit_only,
       true},
      {"implied create", receipt({{"wireKind", "mutation"}, {"completedChanges", {implied_create}}}),
       create_or_edit, true},
      {"create without bytes", receipt({{"wireKind", "mutation"}, {"completedChanges", {unreadable_create}}}),
       create_or_edit, false},
      {"kinds compared exactly",
       receipt({{"wireKind", "mutation"}, {"completedChanges", {created}}}),
       {"Create"},
       false},
      {"changes not an array", receipt({{"wireKind", "mutation"}, {"completedChanges", created}}),
       create_or_edit, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(results_mutated_files(tool_results_from_json(c.results), c.kinds), c.mutated) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
