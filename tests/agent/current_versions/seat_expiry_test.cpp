// The paths a tool round touched and the countdown that unseats file bodies left untouched.

#include "agent/current_versions/seat_expiry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex::tools::wire {
namespace {

using Paths = std::vector<std::string>;

TEST(SeatExpiry, TouchedPaths) {
  const std::vector<ToolResult> results = tool_results_from_json(
      {{{"wireKind", "terminal"}, {"inspectPaths", Json::array({" /src/a.ts ", " ", 7, "b.ts"})}},
       {{"wireKind", "mutation"},
        {"completedChanges", Json::array({{{"path", "src\\a.ts"}}, {{"path", "c.ts"}}, {{"path", 1}}})}},
       "not an object",
       {{"wireKind", "inspect"}, {"completedChanges", Json::array({{{"path", "/"}}, {{"path", "B.ts"}}})}}});
  EXPECT_EQ(collect_touched_paths(results), (std::vector<std::string>{"/src/a.ts", "/b.ts", "/c.ts", "/B.ts"}));
  EXPECT_TRUE(collect_touched_paths({}).empty());
}

TEST(MutatedResultPaths, ReadTheKindsThatTouchFiles) {
  const Json output = Json::parse(R"({"results":[
      {"wireKind":" mutation ","completedChanges":[{"path":" src\\a.ts"},{"kind":"edit"},{"path":7},{"path":"/src/a.ts"}],
       "inspectPaths":["ignored.ts"]},
      {"wireKind":"inspect","inspectPaths":["b.ts",3,"  "]},
      {"wireKind":"terminal","inspectPaths":["c.ts"]},
      {"wireKind":"query","inspectPaths":["d.ts"]},
      {"inspectPaths":["e.ts"]}]})");
  EXPECT_EQ(collect_mutated_result_paths(tool_results_from_json(output["results"].get<std::vector<Json>>())),
            (Paths{"/src/a.ts", "/b.ts", "/c.ts"}));
  EXPECT_TRUE(collect_mutated_result_paths({}).empty());
}

TEST(EmittedMutationPaths, ComeFromMutationsThatChangedSomething) {
  const Json output = Json::parse(R"({"results":[
      {"wireKind":"mutation","completedChanges":[],"previous_file_reads_no_longer_needed":["x.ts"]},
      {"wireKind":"mutation","completedChanges":[{"path":"a.ts"}],"previous_file_reads_no_longer_needed":[" b.ts ","",4],
       "emittedArguments":{"previous_file_reads_no_longer_needed":["never.ts"]}},
      {"wireKind":"mutation","completedChanges":[{"path":"a.ts"}],"previous_file_reads_no_longer_needed":["  "],
       "emittedArguments":{"previous_file_reads_no_longer_needed":["/b.ts","c.ts"]}},
      {"wireKind":"inspect","completedChanges":[{"path":"a.ts"}],"previous_file_reads_no_longer_needed":["z.ts"]}]})");
  EXPECT_EQ(collect_emitted_mutation_paths(tool_results_from_json(output["results"].get<std::vector<Json>>())),
            (Paths{"/b.ts", "/c.ts"}));
}

TEST(SeatExpiry, CountdownAcrossRounds) {
  SeatCountdown countdown;
  // A seated path nobody touches: 2 then 1 in the first round, out in the second.
  EXPECT_TRUE(expire_seat_countdowns(countdown, {"/a"}, {}).empty());
  EXPECT_EQ(countdown.at("/a"), 1);
  EXPECT_EQ(expire_seat_countdowns(countdown, {"/a"}, {}), std::vector<std::string>{"/a"});
  EXPECT_EQ(countdown.count("/a"), 0u);

  // A path touched in every round never expires.
  SeatCountdown busy;
  for (int round = 0; round < 5; ++round) EXPECT_TRUE(expire_seat_countdowns(busy, {"/b"}, {"/b"}).empty());
  EXPECT_EQ(busy.at("/b"), 2);

  // Count 1, touched again: back to 2.
  SeatCountdown again = {{"/c", 1}};
  EXPECT_TRUE(expire_seat_countdowns(again, {"/c"}, {"/c"}).empty());
  EXPECT_EQ(again.at("/c"), 2);

  // No longer seated and not touched: dropped without being returned.
  SeatCountdown gone = {{"/d", 1}, {"/e", 2}};
  EXPECT_TRUE(expire_seat_countdowns(gone, {}, {}).empty());
  EXPECT_TRUE(gone.empty());

  // Touched but not seated: kept at 2; count 0 of a seated path expires.
  SeatCountdown mixed = {{"/f", 0}};
  auto expired = expire_seat_countdowns(mixed, {"/f"}, {"/g"});
  EXPECT_EQ(expired, std::vector<std::string>{"/f"});
  EXPECT_EQ(mixed.count("/g"), 0u);  // the turn itself sets touched paths to 2 before it counts down
  EXPECT_EQ(mixed.count("/f"), 0u);
}

}  // namespace
}  // namespace quorvex::tools::wire
