// The files an edit changed, kept typed on its result: the result the round builds and the same result
// read back from its JSON (a stored turn, a continued chat) give one view, and every reader below the
// tools (the seats' countdown, the deposit, the write confirmation) answers the same for both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/changed_files.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/current_versions/confirmation_write_facts.h"
#include "agent/current_versions/deposit_folding.h"
#include "agent/current_versions/seat_expiry.h"
#include "agent/tools/edit/edit_result.h"

namespace quorvex::tools::edit {
namespace {

ToolCall call(std::string id, Json arguments) {
  return ToolCall{std::move(id), "files_make_edits", "t-" + id, std::move(arguments)};
}

// One round of edit calls of every ending: several changes (a path written with a backslash, with
// blanks), a change and a failure, only failures, a call that failed whole and one that was stopped.
std::vector<EditResult> changed_files_round() {
  const Json released = {{"previous_file_reads_no_longer_needed", Json::array({" /src/old.ts ", "", "b.ts"})}};
  const CompletedChange edit{"edit", " src\\a.ts", false, "one();\r\n", "two();\n", 40, 7};
  const CompletedChange create{"create", "/src/n.ts", true, "", "x\ny\n", 4};
  const CompletedChange odd{" Edit ", "c.ts", false, "", "z", 1};
  const ApplyFailure missing{"no_match", " /src/b.ts ", "gone"};
  return {build_edit_result({}, call("c1", released), {edit, create, odd}, {}),
          build_edit_result({}, call("c2", Json::object()), {create}, {missing}),
          build_edit_result({}, call("c3", released), {}, {missing, missing}),
          edit_write_failed_result(call("c4", Json::object()), " /src/w.ts ", "disk full"),
          edit_stopped_result(call("c5", Json::object()), "stopped by the user")};
}

std::vector<ToolResult> built_round() {
  std::vector<ToolResult> results;
  for (const EditResult& result : changed_files_round()) results.push_back(result.outcome());
  return results;
}

std::vector<ToolResult> read_back(const std::vector<ToolResult>& results) {
  return tool_results_from_json(tool_results_json(results));
}

TEST(EditChangedFiles, TheBuiltResultAndItsJsonReadBackHoldOneView) {
  const std::vector<ToolResult> built = built_round();
  const std::vector<ToolResult> again = read_back(built);
  ASSERT_EQ(built.size(), again.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    const ChangedFiles* kept = built[i].answer_as<ChangedFiles>();
    ASSERT_NE(kept, nullptr) << built[i].id;
    EXPECT_EQ(result_changed_files(built[i]), *kept) << built[i].id;
    ASSERT_NE(again[i].answer_as<ChangedFiles>(), nullptr) << built[i].id;
    EXPECT_EQ(result_changed_files(again[i]), *kept) << built[i].id;
    EXPECT_EQ(result_outcome(built[i]), result_outcome(again[i])) << built[i].id;
    EXPECT_EQ(built[i].has_error(), again[i].has_error()) << built[i].id;
    // Read back a second time, it is still the same result with the same view.
    const ToolResult twice = tool_result_from_json(tool_result_json(again[i]));
    EXPECT_EQ(tool_result_json(twice), tool_result_json(built[i])) << built[i].id;
    EXPECT_EQ(result_changed_files(twice), *kept) << built[i].id;
  }
  const ChangedFiles first = result_changed_files(built[0]);
  EXPECT_EQ(first.changes, (std::vector<ChangedFile>{{" src\\a.ts", std::nullopt, "edit"},
                                                      {"/src/n.ts", std::nullopt, "create"},
                                                      {"c.ts", std::nullopt, "Edit"}}));
  EXPECT_EQ(first.released_reads, (std::vector<std::string>{"/src/old.ts", "b.ts"}));
  // A call that changed nothing releases nothing, whatever its arguments said.
  EXPECT_EQ(result_changed_files(built[2]), ChangedFiles{});
}

TEST(EditChangedFiles, EveryReaderAnswersTheSameForTheBuiltRoundAndTheOneReadBack) {
  const std::vector<ToolResult> built = built_round();
  const std::vector<ToolResult> again = read_back(built);
  EXPECT_EQ(wire::collect_touched_paths(built), wire::collect_touched_paths(again));
  EXPECT_EQ(wire::collect_touched_paths(built),
            (std::vector<std::string>{"/src/a.ts", "/src/n.ts", "/c.ts", "/src/b.ts", "/src/w.ts"}));
  EXPECT_EQ(wire::collect_mutated_result_paths(built), wire::collect_mutated_result_paths(again));
  EXPECT_EQ(wire::collect_mutated_result_paths(built), (std::vector<std::string>{"/src/a.ts", "/src/n.ts", "/c.ts"}));
  EXPECT_EQ(wire::collect_emitted_mutation_paths(built), wire::collect_emitted_mutation_paths(again));
  EXPECT_EQ(wire::collect_emitted_mutation_paths(built), (std::vector<std::string>{"/src/old.ts", "/b.ts"}));
  EXPECT_EQ(edit_changed_paths(built), edit_changed_paths(again));
  EXPECT_EQ(edit_changed_paths(built), (std::vector<std::string>{"/src/a.ts", "/src/n.ts", "/c.ts"}));
  EXPECT_TRUE(round_created_or_edited(built));
  EXPECT_TRUE(round_created_or_edited(again));
  // Only the failed and the stopped calls: nothing created or edited.
  const std::vector<ToolResult> failed(built.begin() + 2, built.end());
  EXPECT_FALSE(round_created_or_edited(failed));
  EXPECT_FALSE(round_created_or_edited(read_back(failed)));

  // The write confirmation the seats give them is the same, and so is every byte of the results after.
  wire::InspectSeat seat;
  seat.status = "complete";
  seat.blocks = {records::SealedBlock{.path = "/src/a.ts", .complete_file = true, .total_lines = 3},
                 records::SealedBlock{.path = "src/n.ts", .total_lines = 2}};
  std::vector<ToolResult> confirmed = built;
  std::vector<ToolResult> confirmed_again = again;
  attach_confirmation_write_facts(confirmed, edit_changed_paths(built), {&seat, 1});
  attach_confirmation_write_facts(confirmed_again, edit_changed_paths(again), {&seat, 1});
  ASSERT_TRUE(confirmed[0].confirmation.has_value());
  EXPECT_EQ(confirmed[0].confirmation->facts, (std::vector<WriteFact>{{"/src/a.ts", 3}, {"/src/n.ts", 2}}));
  EXPECT_EQ(tool_results_json(confirmed), tool_results_json(confirmed_again));
}

// A result read in that names no changed files changed none, and one that names them under the older
// spelling changed those; a result of another tool that keeps an answer changed none either.
TEST(EditChangedFiles, AResultReadInIsReadAsOneRecordOfItsMembers) {
  const ToolResult plain = tool_result_from_json(Json{{"wireKind", "mutation"}, {"error", "no"}});
  EXPECT_EQ(result_changed_files(plain), ChangedFiles{});
  EXPECT_TRUE(plain.has_error());
  const ToolResult older = tool_result_from_json(Json{
      {"wireKind", "mutation"},
      {"completed_changes", Json::array({{{"file_path", "x.ts"}, {"old_content", ""}}, 3})},
      {"previous_file_reads_no_longer_needed", Json::array({" y.ts ", 4, " "})}});
  const ChangedFiles read = result_changed_files(older);
  EXPECT_EQ(read.changes,
            (std::vector<ChangedFile>{{std::nullopt, "x.ts", "edit"}, {std::nullopt, std::nullopt, "create"}}));
  EXPECT_EQ(read.released_reads, std::vector<std::string>{"y.ts"});
  EXPECT_FALSE(older.has_error());
  ToolResult other = tool_result_head(call("q1", Json::object()), "inspect");
  other.body = Json{{"completedChanges", Json::array({{{"path", "never.ts"}}})}};
  other.answer = make_tool_answer(ResultOutcome{});
  EXPECT_EQ(result_changed_files(other), ChangedFiles{});
}

}  // namespace
}  // namespace quorvex::tools::edit
