// The CURRENT VERSIONS sections chosen from a result's blocks, on each road a result takes to the text the
// model reads: its JSON object (collect_deposit_blocks), the result read in from that object, and the result
// a round built, whose deferred blocks are its seats', whose written files' blocks its confirmation's and
// whose hand-off's blocks its own (collect_result_deposit_blocks, which the edit's and the read's message texts call).

#include "agent/current_versions/result_deposit_blocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {
namespace {

// The result the round builds with the same blocks: "deferredDepositBlocks" in its seats when a list with
// a block (the round leaves none otherwise), "resultFileBlocks" in its confirmation when a list, and the
// blocks of a hand-off as it holds them.
ToolResult built_with_blocks(const std::string& wire_kind, Json members, const std::optional<HandoffDeposit>& handoff) {
  ToolResult result;
  result.id = "c1";
  result.wire_kind = wire_kind;
  if (auto deferred = members.find("deferredDepositBlocks"); deferred != members.end() && deferred->is_array()) {
    ResultSeats& seats = result.seats.emplace();
    seats.deferred_blocks = read_deposit_blocks(deferred->get<std::vector<Json>>());
    members.erase(deferred);
  }
  if (auto written = members.find("resultFileBlocks"); written != members.end() && written->is_array()) {
    result.confirmation.emplace().file_blocks = read_deposit_blocks(written->get<std::vector<Json>>());
    members.erase(written);
  }
  result.body = std::move(members);
  result.handoff = handoff;
  return result;
}

TEST(ResultDepositBlocks, BlockChoiceOnEveryRoad) {
  const Json a = {{"path", "a.ts"}, {"content", "A"}};
  const Json b = {{"path", "b.ts"}, {"content", "B"}};
  const Json c = {{"path", "c.ts"}, {"content", "C"}};
  const std::string section_a = "###### FILE\nsourceFile: /a.ts\n```ts\nA\n```\n###### END FILE";
  const std::string section_c = "###### FILE\nsourceFile: /c.ts\n```ts\nC\n```\n###### END FILE";
  struct Case {
    Json members;
    std::optional<HandoffDeposit> handoff;  // the blocks of a hand-off the result carries
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"deferredDepositBlocks", {a}}, {"resultFileBlocks", {c}}}, HandoffDeposit{{b}}, section_a},
      {{{"deferredDepositBlocks", Json::array()}, {"resultFileBlocks", {c}}}, HandoffDeposit{}, section_c},
      {{{"resultFileBlocks", {c}}}, HandoffDeposit{{b}}, "###### FILE\nsourceFile: /b.ts\n```ts\nB\n```\n###### END FILE"},
      {{{"resultFileBlocks", Json::array()}}, std::nullopt, std::nullopt},
      {Json::object(), HandoffDeposit{}, std::nullopt},
      {Json::object(), HandoffDeposit{{a, Json{{"path", " / "}}, c}}, section_a + "\n\n" + section_c},
      {Json::object(), HandoffDeposit{{Json{{"path", 3}}}}, std::nullopt},
      {Json::object(), std::nullopt, std::nullopt},
  };
  for (const Case& each : cases) {
    for (const char* wire_kind : {"mutation", "inspect"}) {
      Json object = each.members;
      if (each.handoff) write_handoff_deposit(*each.handoff, object);
      object["wireKind"] = wire_kind;
      const std::string what = object.dump();
      EXPECT_EQ(collect_deposit_blocks(object), each.expected) << what;
      EXPECT_EQ(collect_result_deposit_blocks(tool_result_from_json(object)), each.expected) << what;
      const ToolResult built = built_with_blocks(wire_kind, each.members, each.handoff);
      EXPECT_EQ(collect_result_deposit_blocks(built), each.expected) << what;
      // Where the built result leaves the turn, its object reads the same again.
      EXPECT_EQ(collect_deposit_blocks(tool_result_json(built)), each.expected) << what;
    }
  }
  EXPECT_EQ(collect_deposit_blocks(Json::array({a})), std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools::wire
