// The seats and deferred blocks written into a round's asking results, the preparation of seated blocks,
// and the fingerprint map of a result's blocks.

#include "agent/current_versions/round_file_seats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/file_view/giant_base64.h"
#include "records/record_json.h"

namespace quorvex::tools::wire {
namespace {

// A test round's results, read from their JSON objects.
std::vector<ToolResult> results_of(const Json& objects) {
  return tool_results_from_json(objects.get<std::vector<Json>>());
}

// The reports as the results list them.
using records::SealedBlock;

// A block as its sealed form writes it.
Json json_of(const SealedBlock& block) { return records::to_json_value(block); }

std::vector<Json> written(const std::vector<SeatReport>& reports) {
  std::vector<Json> out;
  for (const SeatReport& report : reports) out.push_back(write_seat_report(report));
  return out;
}

// The members a result is written with where it leaves the turn, without its head.
Json written_members(const ToolResult& result) {
  Json out = tool_result_json(result);
  for (const char* key : {"emittedArguments", "id", "name", "transportToolCallId", "wireKind"}) out.erase(key);
  return out;
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(InspectSeats, WhichResultsAsk) {
  struct Case {
    Json result;
    bool asks;
  };
  const Case cases[] = {
      {{{"wireKind", "inspect"}}, true},
      {{{"wireKind", "terminal"}, {"inspectPaths", Json::array({" ", 3, " a.ts "})}}, true},
      {{{"wireKind", "mutation"}, {"inspectPaths", Json::array({"a.ts"})}}, true},
      {{{"wireKind", "mutation"}, {"inspectPaths", Json::array({" ", 3})}}, false},
      {{{"wireKind", " terminal "}, {"inspectPaths", Json::array({"a.ts"})}}, false},
      {{{"wireKind", "query"}, {"inspectPaths", Json::array({"a.ts"})}}, false},
      {Json::array(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_wants_inspect_seats(tool_result_from_json(c.result)), c.asks) << c.result.dump();
  }
}

TEST(InspectSeats, SeatObjects) {
  InspectSeat seat;
  seat.appended_start = 1;
  seat.appended_end = 20;
  seat.total_lines = 20;
  seat.path = "src\\a.ts";
  seat.status = "complete";
  seat.blocks = {SealedBlock{.content = "x", .content_fingerprint = " c_1:1 "}};
  EXPECT_EQ(write_seat_report(report_inspect_seat(seat)), (Json{{"path", "/src/a.ts"},
                                             {"status", "complete"},
                                             {"hasBlocks", true},
                                             {"appendedStart", 1},
                                             {"appendedEnd", 20},
                                             {"totalLines", 20},
                                             {"coveredEnd", nullptr},
                                             {"contentFingerprint", "c_1:1"}}));
  seat.blocks = {SealedBlock{.content_fingerprint = " "}};
  EXPECT_FALSE(write_seat_report(report_inspect_seat(seat)).contains("contentFingerprint"));
  seat.blocks = {SealedBlock{.content = "x"}};
  EXPECT_FALSE(write_seat_report(report_inspect_seat(seat)).contains("contentFingerprint"));
  seat.blocks.clear();
  EXPECT_EQ(write_seat_report(report_inspect_seat(seat))["hasBlocks"], false);
  EXPECT_EQ(write_seat_report(report_failed_seat(" b.ts")),
            (Json{{"path", "/b.ts"}, {"status", "failed"}, {"hasBlocks", false}}));
}

TEST(InspectSeats, SeatListsOfSeveralPaths) {
  EXPECT_EQ(written(report_failed_seats({"\\src\\a.ts"})),
            (std::vector<Json>{{{"path", "/src/a.ts"}, {"status", "failed"}, {"hasBlocks", false}}}));

  InspectSeat partial;
  partial.path = "src\\b.ts";
  partial.status = "partial";
  partial.appended_start = 1;
  partial.appended_end = 0;
  partial.total_lines = 40;
  partial.blocks = {SealedBlock{.content_fingerprint = "  fp1 "}};
  InspectSeat blank_print;
  blank_print.path = "c.ts";
  blank_print.status = "complete";
  blank_print.blocks = {SealedBlock{.content_fingerprint = "  "}, SealedBlock{.content_fingerprint = "second"}};
  InspectSeat wrong_type;
  wrong_type.path = "d.ts";
  wrong_type.status = "complete";
  wrong_type.blocks = {SealedBlock{.path = "d.ts"}};
  InspectSeat no_blocks;
  no_blocks.path = "e.ts";
  no_blocks.status = "empty";

  const std::vector<Json> seats = written(report_inspect_seats({partial, blank_print, wrong_type, no_blocks}));
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(seats[0], (Json{{"path", "/src/b.ts"},
                            {"status", "partial"},
                            {"hasBlocks", true},
                            {"appendedStart", 1},
                            {"appendedEnd", 0},
                            {"totalLines", 40},
                            {"coveredEnd", nullptr},
                            {"contentFingerprint", "fp1"}}));
  EXPECT_FALSE(seats[1].contains("contentFingerprint"));
  EXPECT_FALSE(seats[2].contains("contentFingerprint"));
  EXPECT_FALSE(seats[3]["hasBlocks"].get<bool>());
  EXPECT_TRUE(seats[3]["appendedStart"].is_null());
  EXPECT_TRUE(report_inspect_seats({}).empty());
}

TEST(InspectSeats, AnnotatesAskingResults) {
  std::vector<ToolResult> round =
      results_of(Json::array({{{"wireKind", "mutation"}, {"inspectPaths", Json::array({" src/a.ts "})}},
                              {{"wireKind", "terminal"},
                               {"inspectPaths", Json::array({"src/a.ts", "c.CSS", "b.ts", "a.css"})},
                               {"inspectSeats", Json::array({"stale"})}},
                              {{"wireKind", "inspect"}},
                              {{"wireKind", "query"}, {"inspectPaths", Json::array({"src/a.ts"})}}}));
  const std::vector<SeatReport> reports = report_failed_seats({"src/a.ts", "b.ts", "elsewhere.ts"});
  const std::vector<Json> seats = written(reports);
  const SealedBlock small_css{.path = "a.css", .content = std::string(10, 'a')};
  const SealedBlock script{.path = "b.ts", .content = "b"};
  const SealedBlock large_css{.path = "c.CSS", .content = std::string(500, 'c')};
  const SealedBlock by_lines{.path = "src/a.ts", .total_lines = 3};
  annotate_inspect_results(round, reports, {small_css, script, large_css, by_lines});

  const std::vector<Json> results = tool_results_json(round);
  EXPECT_EQ(results[0]["inspectSeats"], Json::array({seats[0]}));
  EXPECT_EQ(results[0]["deferredDepositBlocks"], Json::array({json_of(by_lines)}));
  EXPECT_EQ(results[1]["inspectSeats"], Json::array({seats[0], seats[1]}));
  EXPECT_EQ(results[1]["deferredDepositBlocks"],
            Json::array({json_of(large_css), json_of(small_css), json_of(script), json_of(by_lines)}));
  EXPECT_FALSE(results[2].contains("inspectSeats"));  // an inspect result without paths of its own
  EXPECT_FALSE(results[3].contains("inspectSeats"));

  std::vector<ToolResult> nothing_deferred =
      results_of(Json::array({{{"wireKind", "terminal"}, {"inspectPaths", {"z.ts"}}}}));
  annotate_inspect_results(nothing_deferred, reports, {script});
  EXPECT_EQ(tool_result_json(nothing_deferred[0])["inspectSeats"], Json::array());
  EXPECT_FALSE(tool_result_json(nothing_deferred[0]).contains("deferredDepositBlocks"));
}

// A result read in with seat members of any shape and seated again by the round lists the round's seats;
// its deferred blocks are the round's when it gives some, else those it came with, as they came.
TEST(InspectSeats, AResultReadInWithSeatsOfAnyShapeIsSeatedAgain) {
  const std::vector<SeatReport> reports = report_failed_seats({"z.ts"});
  const SealedBlock block{.path = "z.ts", .content = "z"};
  const Json other = {{"path", "y.ts"}, {"content", "y"}};
  struct Case {
    const char* what;
    Json members;      // what it came with besides its paths
    Json kept_blocks;  // its deferred blocks when the round gives none (null: none written)
  };
  const Case cases[] = {
      {"no seats", Json::object(), nullptr},
      {"a run's paths", {{"inspectSeats", {"z.ts"}}}, nullptr},
      {"an empty seat list", {{"inspectSeats", Json::array()}}, nullptr},
      {"blocks alone", {{"deferredDepositBlocks", {other}}}, Json::array({other})},
      {"an empty list of blocks alone", {{"deferredDepositBlocks", Json::array()}}, Json::array()},
      {"paths and blocks", {{"inspectSeats", {"z.ts"}}, {"deferredDepositBlocks", {other}}}, Json::array({other})},
      {"blocks that are no list", {{"deferredDepositBlocks", "x"}}, "x"},
  };
  for (const Case& each : cases) {
    for (const bool deferred : {false, true}) {
      Json object = {{"wireKind", "terminal"}, {"inspectPaths", {"z.ts"}}};
      object.update(each.members);
      std::vector<ToolResult> round = results_of(Json::array({object}));
      annotate_inspect_results(round, reports, deferred ? std::vector<SealedBlock>{block} : std::vector<SealedBlock>{});
      const Json members = tool_result_json(round[0]);
      const std::string what = std::string(each.what) + (deferred ? " (blocks deferred)" : "");
      EXPECT_EQ(members.at("inspectSeats"), Json::array({written(reports)[0]})) << what;
      const Json expected_blocks = deferred ? Json::array({json_of(block)}) : each.kept_blocks;
      EXPECT_EQ(members.value("deferredDepositBlocks", Json()), expected_blocks) << what;
      // Read in again, it is written the same.
      EXPECT_EQ(tool_result_json(tool_result_from_json(members)), members) << what;
      if (!each.members.contains("deferredDepositBlocks") || each.members["deferredDepositBlocks"].is_array()) {
        EXPECT_EQ(tool_result_from_json(members), round[0]) << what;  // no member is left shadowed
      }
    }
  }
}

TEST(InspectSeats, PreparesBlocks) {
  SealedBlock plain{.path = "a.ts", .content = "const a = 1;\n", .content_fingerprint = "c_12345678:13"};
  prepare_seat_block(plain);
  EXPECT_EQ(plain.content, "const a = 1;\n");
  EXPECT_EQ(plain.content_fingerprint, "c_12345678:13");

  SealedBlock word{.path = "a.ts", .content = "abc", .content_fingerprint = "fingerprint"};
  prepare_seat_block(word);
  EXPECT_EQ(word.content_fingerprint, "c_1a47e90b:3");

  SealedBlock exact{.path = "big.txt", .content = numbered_lines(8000)};
  prepare_seat_block(exact);
  EXPECT_EQ(exact.content, numbered_lines(8000));

  SealedBlock over{.path = "big.txt", .content = numbered_lines(8001)};
  prepare_seat_block(over);
  std::string expected = numbered_lines(8000);
  expected.pop_back();
  expected +=
      "\n\nbig.txt is 8001 lines; lines 1-8000 shown above. To read lines 8001-8001, run: sed -n '8001,$p' "
      "big.txt \u2014 sed bypasses inspect; cat would re-dump the whole file.";
  EXPECT_EQ(over.content, expected);
  // The whole block: its range says which lines it shows, of how many.
  EXPECT_EQ(json_of(over), (Json{{"id", ""},
                                 {"path", "big.txt"},
                                 {"content", expected},
                                 {"completeFile", false},
                                 {"contentFingerprint", over.content_fingerprint},
                                 {"start", 1},
                                 {"end", 8000},
                                 {"totalLines", 8001}}));
  EXPECT_TRUE(over.content_fingerprint.starts_with("c_"));

  // What the block shows decides, not the file's length: a few lines of a long file are never cut.
  SealedBlock short_of_total{.path = "p", .content = numbered_lines(20), .total_lines = 9000};
  prepare_seat_block(short_of_total);
  EXPECT_EQ(short_of_total.content, numbered_lines(20));
  EXPECT_FALSE(short_of_total.end.has_value());
  SealedBlock range{.path = "p", .content = numbered_lines(101), .start = 8100, .end = 8200, .total_lines = 9000};
  prepare_seat_block(range);
  EXPECT_EQ(range.content, numbered_lines(101));
  EXPECT_EQ(range.end, 8200);
  // A range longer than the limit is cut at the limit from its own first line.
  SealedBlock long_range{.path = "p", .content = numbered_lines(8500), .start = 100, .total_lines = 9000};
  prepare_seat_block(long_range);
  const std::string cut = long_range.content;
  EXPECT_NE(cut.find("\n\np is 9000 lines; lines 100-8099 shown above. To read lines 8100-8599, run: sed -n "
                     "'8100,8599p' p \u2014"),
            std::string::npos)
      << cut.substr(cut.find("\n\n"));
  EXPECT_EQ(long_range.start, 100);
  EXPECT_EQ(long_range.end, 8099);
  SealedBlock tail{.path = "p", .content = numbered_lines(8901), .start = 100, .total_lines = 9000};
  prepare_seat_block(tail);
  EXPECT_NE(tail.content.find("lines 100-8099 shown above. To read lines 8100-9000, run: sed -n '8100,$p' p"),
            std::string::npos);

  SealedBlock base64{.path = "i.css",
                     .content = "a{background:url(data:image/png;base64," + std::string(300, 'A') + ")}"};
  prepare_seat_block(base64);
  EXPECT_EQ(base64.content, "a{background:url(data:image/png;base64,[giant base64])}");

  for (SealedBlock untouched : {SealedBlock{.content_fingerprint = "none"}, SealedBlock{.path = "a"}}) {
    const SealedBlock before = untouched;
    prepare_seat_block(untouched);
    EXPECT_EQ(untouched, before);
  }
}

TEST(InspectSeats, BlockFingerprints) {
  // The blocks of a hand-off, as the hand-off writes them.
  const HandoffDeposit handoff{{Json{{"path", "src\\b.ts"}, {"contentFingerprint", " X "}},
                                Json{{"path", "c.ts"}, {"contentFingerprint", " "}, {"content_fingerprint", "Z"}},
                                Json{{"path", " "}, {"contentFingerprint", "Q"}}}};
  Json result = {
      {"deferredDepositBlocks", Json::array({{{"path", "a.ts"}, {"contentFingerprint", "W"}}})},
      {"resultFileBlocks", Json::array({{{"sourceFile", "/src/b.ts"}, {"content_fingerprint", "Y"}}})},
  };
  write_handoff_deposit(handoff, result);
  EXPECT_EQ(collect_block_fingerprints(tool_result_from_json(result)), (Json{{"/a.ts", "W"}, {"/src/b.ts", "Y"}}));
  // Without the written files' blocks the hand-off's fingerprint of a path stands.
  result.erase("resultFileBlocks");
  EXPECT_EQ(collect_block_fingerprints(tool_result_from_json(result)),
            (Json{{"/a.ts", "W"}, {"/src/b.ts", "X"}}));
  ToolResult built;
  built.handoff = HandoffDeposit{{Json{{"path", "a"}}}};
  EXPECT_EQ(collect_block_fingerprints(built), std::nullopt);
  built.handoff->blocks.push_back(Json{{"sourceFile", "a"}, {"contentFingerprint", "c_1:1"}});
  EXPECT_EQ(collect_block_fingerprints(built), (Json{{"/a", "c_1:1"}}));
  EXPECT_EQ(collect_block_fingerprints(tool_result_from_json(tool_result_json(built))), (Json{{"/a", "c_1:1"}}));
}

TEST(InspectSeats, RoundRequestPaths) {
  const std::vector<ToolResult> round =
      results_of(Json::array({{{"wireKind", "mutation"}, {"inspectPaths", Json::array({" src/a.ts ", 4, " "})}},
                              {{"wireKind", "terminal"}, {"inspectPaths", Json::array({"src/a.ts", "\\b.ts"})}},
                              {{"wireKind", "query"}, {"inspectPaths", Json::array({"q.ts"})}}}));
  const std::vector<std::string> inspect = collect_round_inspect_paths(round);
  EXPECT_EQ(inspect, (std::vector<std::string>{"src/a.ts", "\\b.ts"}));
  EXPECT_EQ(inspect_request_paths(inspect, {"/src/c.ts", "src/a.ts"}),
            (std::vector<std::string>{"src/a.ts", "\\b.ts", "/src/c.ts"}));
  EXPECT_TRUE(collect_round_inspect_paths({}).empty());
  EXPECT_TRUE(collect_round_inspect_paths(tool_results_from_json(std::vector<Json>{Json("x")})).empty());
}

TEST(InspectSeats, WrittenSeatsAreKeptExactly) {
  const std::string block =
      R"({"completeFile":true,"content":"one\ntwo","contentFingerprint":"c_1:2","end":2,"id":"/a.md","path":"/a.md",)"
      R"("start":1,"totalLines":2})";
  const SealedBlock sealed{.id = "/a.md",
                           .path = "/a.md",
                           .content = "one\ntwo",
                           .complete_file = true,
                           .start = 1,
                           .end = 2,
                           .total_lines = 2,
                           .content_fingerprint = "c_1:2"};
  ASSERT_EQ(json_of(sealed).dump(), block);
  InspectSeat read;
  read.path = "/a.md";
  read.status = "complete";
  read.appended_start = 1;
  read.appended_end = 2;
  read.total_lines = 2;
  read.covered_end = 2;
  read.blocks = {sealed};
  InspectSeat missing;
  missing.path = "b.md";
  missing.status = "missing";
  InspectOutcome outcome;
  outcome.blocks = {sealed};
  outcome.seats = {read, missing};
  std::vector<ToolResult> round =
      results_of(Json::array({{{"wireKind", "terminal"}, {"inspectPaths", Json::array({"a.md", "b.md"})}}}));
  seat_inspect_outcome(round, outcome, {"a.md", "b.md"}, {});
  EXPECT_EQ(written_members(round[0]).dump(),
            R"({"deferredDepositBlocks":[)" + block +
                R"(],"inspectPaths":["a.md","b.md"],"inspectSeats":[{"appendedEnd":2,"appendedStart":1,)"
                R"("contentFingerprint":"c_1:2","coveredEnd":2,"hasBlocks":true,"path":"/a.md","status":"complete",)"
                R"("totalLines":2},{"appendedEnd":null,"appendedStart":null,"coveredEnd":null,"hasBlocks":false,)"
                R"("path":"/b.md","status":"missing","totalLines":null}]})");

  std::vector<ToolResult> failed =
      results_of(Json::array({{{"wireKind", "mutation"}, {"inspectPaths", Json::array({"x.md"})}}}));
  seat_failed_inspection(failed, {"x.md"});
  EXPECT_EQ(written_members(failed[0]).dump(),
            R"({"inspectPaths":["x.md"],"inspectSeats":[{"hasBlocks":false,"path":"/x.md","status":"failed"}]})");
}

TEST(InspectSeats, SeatsAnOutcome) {
  std::vector<ToolResult> round =
      results_of(Json::array({{{"wireKind", "mutation"},
                               {"inspectPaths", Json::array({" src/a.ts "})},
                               {"completedChanges", Json::array({{{"path", "src/b.ts"}}})}},
                              {{"wireKind", "terminal"}, {"inspectPaths", Json::array({"src/a.ts"})}}}));
  InspectSeat seat_a;
  seat_a.path = "src/a.ts";
  seat_a.status = "complete";
  seat_a.blocks = {SealedBlock{.path = "src/a.ts", .content = "a"}};
  InspectSeat seat_b;
  seat_b.path = "src/b.ts";
  seat_b.status = "complete";
  InspectOutcome outcome;
  outcome.blocks = {SealedBlock{.path = "src/a.ts", .content = "a"}, SealedBlock{.path = "/src/b.ts", .content = "b"}};
  outcome.seats = {seat_a, seat_b};
  seat_inspect_outcome(round, outcome, {" src/a.ts "}, {"/src/b.ts"});

  EXPECT_EQ(outcome.blocks[0].content_fingerprint, "c_e40c292c:1");
  EXPECT_EQ(outcome.seats[0].blocks[0].content_fingerprint, "c_e40c292c:1");
  for (const Json& result : tool_results_json(round)) {
    ASSERT_EQ(result["inspectSeats"].size(), 1u) << result.dump();
    EXPECT_EQ(result["inspectSeats"][0]["path"], "/src/a.ts");
    EXPECT_EQ(result["inspectSeats"][0]["contentFingerprint"], "c_e40c292c:1");
    // The changed file is read but never deferred.
    EXPECT_EQ(result["deferredDepositBlocks"], Json::array({json_of(outcome.blocks[0])})) << result.dump();
  }

  std::vector<ToolResult> failed =
      results_of(Json::array({{{"wireKind", "terminal"}, {"inspectPaths", Json::array({"x.ts", "y.ts"})}}}));
  seat_failed_inspection(failed, {"x.ts", "y.ts"});
  EXPECT_EQ(tool_result_json(failed[0])["inspectSeats"],
            Json::array({write_seat_report(report_failed_seat("x.ts")), write_seat_report(report_failed_seat("y.ts"))}));
  EXPECT_FALSE(tool_result_json(failed[0]).contains("deferredDepositBlocks"));

  std::vector<ToolResult> untouched =
      results_of(Json::array({{{"wireKind", "terminal"}, {"inspectPaths", Json::array({"x.ts"})}}}));
  const std::vector<ToolResult> before = untouched;
  InspectOutcome changed_only;
  changed_only.blocks = {SealedBlock{.path = "z.ts", .content = "z"}};
  seat_inspect_outcome(untouched, changed_only, {}, {"z.ts"});
  EXPECT_EQ(tool_results_json(untouched), tool_results_json(before));
  EXPECT_FALSE(changed_only.blocks[0].content_fingerprint.empty());
}

}  // namespace
}  // namespace quorvex::tools::wire
