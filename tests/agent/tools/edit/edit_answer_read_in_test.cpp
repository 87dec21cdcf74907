// An edit result that comes in as JSON is given its typed answer where it comes in, read of its members
// once; every reader after the arm then reads that answer. A result made of members alone (no answer) is
// read the same way, so both roads answer alike, and each reads the members as they are written.

#include "agent/tools/edit/edit_answer_read_in.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/changed_files.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/receipts/tool_result_labels.h"
#include "agent/tools/edit/edit_message_text.h"
#include "agent/tools/edit/edit_receipt_lines.h"
#include "agent/tools/edit/edit_restated_call.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "testing/tool_result_roads.h"

namespace quorvex::tools {
namespace {

using testing::tool_result_roads;
using testing::ToolResultRoads;

Json create(std::string path, Json bytes = 4) {
  return {{"kind", "create"}, {"path", std::move(path)}, {"new_content", "abcd"}, {"content_bytes", std::move(bytes)}};
}

TEST(EditAnswerReadIn, AResultReadInKeepsTheAnswerItsMembersReadInto) {
  const Json members = {{"completedChanges", Json::array({create(" src/a.ts ")})},
                        {"inspectPaths", Json::array({" src/b.ts ", 3})},
                        {"previous_file_reads_no_longer_needed", Json::array({" r.ts "})},
                        {"error", " partly "}};
  const ToolResultRoads roads = tool_result_roads("files_create_new", "mutation", members);
  const edit::EditAnswer* answer = roads.read_in.answer_as<edit::EditAnswer>();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(*answer, edit::read_edit_answer(members));
  ASSERT_EQ(answer->completed_changes.size(), 1u);
  EXPECT_EQ(answer->completed_changes[0].path, " src/a.ts ");
  EXPECT_EQ(answer->completed_changes[0].bytes_written, 4u);
  EXPECT_EQ(answer->inspect_paths, std::vector<std::string>{" src/b.ts "});
  EXPECT_EQ(answer->error, " partly ");
  // The views the readers below the tools take are its members read as those readers read them.
  ASSERT_NE(roads.read_in.answer_as<ResultOutcome>(), nullptr);
  EXPECT_EQ(*roads.read_in.answer_as<ResultOutcome>(), read_result_outcome(members));
  ASSERT_NE(roads.read_in.answer_as<ChangedFiles>(), nullptr);
  EXPECT_EQ(*roads.read_in.answer_as<ChangedFiles>(), read_changed_files(members));
  EXPECT_EQ(result_changed_files(roads.read_in), result_changed_files(roads.members_only));
  ASSERT_NE(roads.read_in.answer_as<SeatPaths>(), nullptr);
  EXPECT_EQ(roads.read_in.answer_as<SeatPaths>()->paths, std::vector<std::string>{" src/b.ts "});
  // A kind no tool reads an answer of keeps none.
  EXPECT_EQ(tool_result_roads("x", "custom_kind", members).read_in.answer, nullptr);
  // Read back out, it is the same result.
  EXPECT_EQ(tool_result_json(roads.read_in), tool_result_json(tool_result_from_json(tool_result_json(roads.read_in))));
}

// Members as a hand, an older build or a door may write them: each reader reads them as written, on both
// roads.
TEST(EditAnswerReadIn, EveryReaderReadsTheMembersAsWrittenOnBothRoads) {
  const struct Case {
    const char* what;
    Json changes;
    bool failed;
    std::vector<RoundSummaryItem> lines;
    std::optional<std::string> wire;
    bool created;
  } cases[] = {
      {"items that are no objects are changes that name no file", Json::array({3, "a.ts"}), false, {},
       std::nullopt, false},
      {"a list that is no list changed nothing", Json("a.ts"), true, {}, std::nullopt, false},
      {"the content byte count comes before bytes written",
       Json::array({Json{{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 0}, {"bytes_written", 5}},
                    Json{{"kind", "create"}, {"path", "b.ts"}, {"bytes_written", 5}}}),
       false, {summary::Created{{"b.ts"}}}, "\u2713 Created: b.ts\n\nb.ts \u2014 created", true},
      {"a count below zero or of another type writes no create",
       Json::array({create("a.ts", -2), create("b.ts", "4"), create("c.ts", 2.5)}), false, {}, std::nullopt, false},
      {"a padded kind is read trimmed",
       Json::array({Json{{"kind", " create "}, {"path", " a.ts "}, {"new_content", "x\r\ny"}, {"content_bytes", 3}}}),
       false, {summary::Created{{"a.ts"}}}, "\u2713 Created: a.ts\n\na.ts \u2014 created \u00b7 2 lines", true},
      {"start stands in for a missing start line, a start line below one for none",
       Json::array({Json{{"path", "a.ts"}, {"old_content", "a\nb"}, {"new_content", "a\nB"}, {"start", 3}},
                    Json{{"path", "b.ts"}, {"old_content", "c"}, {"new_content", "C"}, {"start_line", 0}, {"start", 9}}}),
       false, {summary::Edited{{"a.ts", "b.ts"}}},
       "\u2713 Edited: a.ts, b.ts\n\n```diff\n--- a.ts\n+++ a.ts\n@@ -4,1 +4,1 @@\n-b\n+B\n```\n\n"
       "```diff\n--- b.ts\n+++ b.ts\n@@ -1,1 +1,1 @@\n-c\n+C\n```",
       false},
  };
  for (const Case& c : cases) {
    const ToolResultRoads roads = tool_result_roads("files_make_edits", "mutation", Json{{"completedChanges", c.changes}});
    for (const ToolResult* result : {&roads.read_in, &roads.members_only}) {
      const std::string road = result == &roads.read_in ? " (read in)" : " (members only)";
      EXPECT_EQ(edit_result_failed(*result), c.failed) << c.what << road;
      EXPECT_EQ(edit_receipt_lines(*result, false), c.lines) << c.what << road;
      EXPECT_EQ(wire::mint_file_edit_wire(*result, {}), c.wire) << c.what << road;
      EXPECT_EQ(wire::results_mutated_files({result, 1}, {"create"}), c.created) << c.what << road;
    }
    EXPECT_EQ(wire::mint_file_edit_wire(Json{{"completedChanges", c.changes}}, {}), c.wire) << c.what;
  }
}

// A create is restated with the first path and content its changes wrote, as written; the texts a mutation
// result carries read its failures, checks and toolchains trimmed; the header says "Created" only when every
// change's kind is exactly "create".
TEST(EditAnswerReadIn, TheRestatementAndTheTextsReadTheMembersAsWritten) {
  const Json members = {
      {"completedChanges", Json::array({Json{{"path", "  "}, {"kind", " create "}, {"new_content", ""}},
                                        Json{{"path", " b.ts "}, {"kind", "create"}, {"new_content", "x\r\n"},
                                             {"content_bytes", 3}}})},
      {"applyFailures", Json::array({Json{{"message", "  gone  "}}, "not an object", Json{{"code", " no_match "}}})},
      {"architectureFileChecks",
       Json::array({Json{{"path", " b.ts "}, {"kind", "json_parse"}, {"status", "failed"}, {"detail", " bad "}}})},
      {"architectureToolchains",
       Json::array({Json{{"language", " node "}, {"binaries", Json::array({Json{{"name", " node "}}})}}})},
      {"resultFileBlocks", Json::array({Json{{"path", "b.ts"}, {"content", "x"}, {"totalLines", 1}}})},
  };
  const ToolResultRoads roads = tool_result_roads("files_create_new", "mutation", members);
  for (const ToolResult* result : {&roads.read_in, &roads.members_only}) {
    EXPECT_EQ(file_edit_receipt_details("files_create_new", *result), (Json{{"path", "b.ts"}, {"content", "x\r\n"}}));
    const std::vector<std::string> none;
    const std::optional<std::string> text = edit_message_text(*result, ToolMessageContext{false, none, true});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("Edited Successfully.", 0), 0u) << *text;
    EXPECT_NE(text->find("gone\n\nno_match"), std::string::npos) << *text;
    EXPECT_NE(text->find("b.ts \u2014 json_parse: failed\nbad"), std::string::npos) << *text;
    EXPECT_NE(text->find("node"), std::string::npos) << *text;
    const std::vector<RoundSummaryItem> lines = edit_receipt_lines(*result, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], RoundSummaryItem(summary::Created{{"b.ts"}}));
  }
}

}  // namespace
}  // namespace quorvex::tools
