// The file seats of a tool round, read through the real workspace read of a chat bound to a real temporary
// workspace: one inspection for every asking result and every changed file, the deposit kept in step.

#include "agent/current_versions/round_seating.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/read_files/workspace_tool_fixture.h"

namespace quorvex::tools::wire {
namespace {

using Paths = std::vector<std::string>;
using records::CurrentVersionsDeposit;

class EmitInspectSeats : public WorkspaceToolTest {
 protected:
  EmitInspectSeats() : lanes_(bound(), app_paths()) {}

  void emit(std::vector<ToolResult>& round, std::optional<CurrentVersionsDeposit>& deposit,
            const std::optional<Json>& snapshot = std::nullopt, bool keep = false,
            const std::string& chat = "chat-1") {
    const InspectContext context{workspace_paths_read(services()), lanes_, chat};
    emit_inspect_seats(context, round, deposit, snapshot, keep);
  }

 private:
  lanes::PersistedLanes bound() const {
    lanes::PersistedLanes persisted;
    persisted.bindings["chat-1"] = binding();
    return persisted;
  }
  lanes::ChatLaneHost lanes_;
};

std::vector<ToolResult> asking_round() {
  return tool_results_from_json({{{"wireKind", "mutation"},
                                  {"inspectPaths", {" src/a.ts "}},
                                  {"completedChanges", {{{"path", "b.ts"}, {"kind", "edit"}}}}},
                                 {{"wireKind", "terminal"}, {"inspectPaths", {"src/a.ts", "style.css"}}},
                                 {{"wireKind", "inspect"}, {"inspectPaths", {"gone.ts"}}},
                                 {{"wireKind", "query"}, {"inspectPaths", {"src/a.ts"}}}});
}

Paths seat_paths(const ToolResult& result) {
  Paths out;
  for (const Json& seat : tool_result_json(result).value("inspectSeats", Json::array())) {
    out.push_back(seat["path"].get<std::string>() + " " + seat["status"].get<std::string>());
  }
  return out;
}

Paths deferred_paths(const ToolResult& result) {
  Paths out;
  for (const Json& block : tool_result_json(result).value("deferredDepositBlocks", Json::array())) out.push_back(block["path"]);
  return out;
}

TEST_F(EmitInspectSeats, SeatsEveryAskingResultFromOneInspection) {
  write(workspace() / "src" / "a.ts", "a\n");
  write(workspace() / "b.ts", "b\n");
  write(workspace() / "style.css", "p {}\n");
  std::vector<ToolResult> round = asking_round();
  std::optional<CurrentVersionsDeposit> deposit;
  emit(round, deposit);

  const std::vector<Json> results = tool_results_json(round);
  EXPECT_EQ(seat_paths(round[0]), (Paths{"/src/a.ts complete"}));
  EXPECT_EQ(deferred_paths(round[0]), (Paths{"/src/a.ts"}));
  EXPECT_EQ(seat_paths(round[1]), (Paths{"/src/a.ts complete", "/style.css complete"}));
  EXPECT_EQ(deferred_paths(round[1]), (Paths{"/style.css", "/src/a.ts"}));
  EXPECT_EQ(seat_paths(round[2]), (Paths{"/gone.ts missing"}));
  EXPECT_FALSE(results[2].contains("deferredDepositBlocks"));
  EXPECT_FALSE(results[3].contains("inspectSeats"));
  EXPECT_TRUE(results[0]["inspectSeats"][0]["hasBlocks"].get<bool>());
  EXPECT_EQ(results[0]["inspectSeats"][0]["appendedEnd"], 1);

  // The changed file is read into the deposit but deferred to no result.
  ASSERT_TRUE(deposit);
  EXPECT_EQ(collect_current_versions_paths(*deposit), (Paths{"/src/a.ts", "/style.css", "/b.ts"}));
  // The mutation learns what the file it wrote holds now; no other result does.
  EXPECT_EQ(results[0]["confirmationWriteFacts"], (Json{{{"path", "/b.ts"}, {"totalLines", 1}}}));
  ASSERT_EQ(results[0]["resultFileBlocks"].size(), 1u);
  EXPECT_EQ(read_block_source_path(results[0]["resultFileBlocks"][0]), "/b.ts");
  EXPECT_EQ(results[0]["resultFileBlocks"][0]["content"], "b");
  EXPECT_FALSE(results[1].contains("confirmationWriteFacts"));

  // Read again with the deposit's coverage: the files it holds whole are not read, nothing is deferred.
  std::vector<ToolResult> again = asking_round();
  emit(again, deposit, merge_current_versions_entries(*deposit));
  EXPECT_EQ(seat_paths(again[0]), (Paths{"/src/a.ts complete"}));
  EXPECT_FALSE(tool_result_json(again[0]).contains("deferredDepositBlocks"));
  EXPECT_FALSE(tool_result_json(again[0])["inspectSeats"][0]["hasBlocks"].get<bool>());
}

TEST_F(EmitInspectSeats, KeepingTheDepositAddsNothing) {
  write(workspace() / "src" / "a.ts", "a\n");
  std::vector<ToolResult> round = asking_round();
  std::optional<CurrentVersionsDeposit> deposit = CurrentVersionsDeposit();
  emit(round, deposit, std::nullopt, true);
  EXPECT_FALSE(deposit);  // left without paths, it is cleared
  EXPECT_EQ(deferred_paths(round[0]), (Paths{"/src/a.ts"}));

  std::optional<CurrentVersionsDeposit> absent;
  std::vector<ToolResult> again = asking_round();
  emit(again, absent, std::nullopt, true);
  EXPECT_FALSE(absent);
}

TEST_F(EmitInspectSeats, AFailedInspectionSeatsFailures) {
  CurrentVersionsDeposit deposit;
  upsert_current_versions_entries(
      deposit, read_deposit_blocks({Json{{"path", "b.ts"}, {"completeFile", true}, {"content", "stale"}},
                                    Json{{"path", "c.ts"}, {"completeFile", true}, {"content", "c"}}}));
  std::optional<CurrentVersionsDeposit> held = deposit;
  std::vector<ToolResult> round = asking_round();
  emit(round, held, std::nullopt, false, "nobody");
  ASSERT_TRUE(held);
  EXPECT_EQ(collect_current_versions_paths(*held), (Paths{"/c.ts"}));
  EXPECT_EQ(tool_result_json(round[1])["inspectSeats"],
            (Json{{{"path", "/src/a.ts"}, {"status", "failed"}, {"hasBlocks", false}},
                  {{"path", "/style.css"}, {"status", "failed"}, {"hasBlocks", false}}}));
  EXPECT_FALSE(tool_result_json(round[0]).contains("confirmationWriteFacts"));
  EXPECT_FALSE(tool_result_json(round[0]).contains("resultFileBlocks"));
}

TEST_F(EmitInspectSeats, ARoundThatAsksNothingIsLeftAlone) {
  const std::vector<ToolResult> quiet =
      tool_results_from_json({{{"wireKind", "terminal"}, {"inspectPaths", {" "}}}, {{"wireKind", "mutation"}}});
  for (const std::vector<ToolResult>& start :
       {quiet, std::vector<ToolResult>{}, tool_results_from_json(std::vector<Json>{Json("x")})}) {
    std::vector<ToolResult> round = start;
    std::optional<CurrentVersionsDeposit> deposit = read_current_versions_deposit(Json{{"entries", Json::array()}});
    emit(round, deposit, std::nullopt, false, "nobody");
    EXPECT_EQ(tool_results_json(round), tool_results_json(start));
    EXPECT_EQ(write_current_versions_deposit(deposit), (Json{{"entries", Json::array()}}));
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
