// Folding tool results into CURRENT VERSIONS: sealing an inspected path, the canonical block, the paths a
// round's mutations changed, and the deferred blocks of inspect and terminal results.

#include "agent/current_versions/deposit_folding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using wire::InspectSeat;

InspectSeat seat(std::string path, std::string status, std::optional<std::int64_t> lines = std::nullopt,
                 std::vector<Json> blocks = {}) {
  InspectSeat out;
  out.path = std::move(path);
  out.status = std::move(status);
  if (lines) {
    out.appended_start = 1;
    out.appended_end = lines;
    out.total_lines = lines;
    out.covered_end = lines;
  }
  // Each block written as its sealed form, as the seal holds it.
  for (const Json& block : blocks) out.blocks.push_back(read_sealed_block(block).value());
  return out;
}

// The block as deposited when sealed: its sealed form written.
std::optional<Json> canonical_current_versions_block(const Json& block) {
  std::optional<records::SealedBlock> sealed = read_sealed_block(block);
  if (!sealed) return std::nullopt;
  return records::to_json_value(*sealed);
}

TEST(CurrentVersionsFolding, CanonicalBlocks) {
  EXPECT_EQ(canonical_current_versions_block(Json{{"sourceFile", "a\\b.md"},
                                                  {"text", "x\r\ny"},
                                                  {"start", 3.5},
                                                  {"end", 4},
                                                  {"total_lines", 9},
                                                  {"content_fingerprint", " fp "},
                                                  {"lane", "full_file_chunks"},
                                                  {"start_line", 8}}),
            (Json{{"id", "/a/b.md#3"},
                  {"path", "/a/b.md"},
                  {"content", "x\ny"},
                  {"completeFile", false},
                  {"start", 3},
                  {"end", 4},
                  {"totalLines", 9},
                  {"contentFingerprint", "fp"}}));
  EXPECT_EQ(canonical_current_versions_block(Json{{"path", "a"}, {"start_line", 8}, {"contentFingerprint", " "}}),
            (Json{{"id", "/a#8"}, {"path", "/a"}, {"content", ""}, {"completeFile", false}}));
  EXPECT_EQ(canonical_current_versions_block(Json{{"path", "/"}}), std::nullopt);
}

TEST(CurrentVersionsFolding, SealsAnInspectedPath) {
  const Json complete_coverage = {{"/done.ts", {{"complete", true}}}};
  const struct {
    const char* name;
    std::string path;
    std::vector<Json> blocks;
    std::optional<Json> coverage;
    std::optional<Json> inspection;
    InspectSeat expected;
  } cases[] = {
      {"complete in the coverage map", "done.ts", {Json{{"path", "done.ts"}, {"completeFile", true}, {"content", "new"}}},
       complete_coverage, std::nullopt, seat("/done.ts", "complete")},
      {"complete under a key of another form", "\\done.ts", {}, Json{{"done.ts", {{"complete", true}}}},
       std::nullopt, seat("/done.ts", "complete")},
      {"incomplete coverage reads", "a.md",
       {Json{{"path", "a.md"}, {"start", 1}, {"end", 1}, {"content", "one"}}},
       Json{{"/a.md", {{"complete", false}}}}, std::nullopt,
       seat("/a.md", "complete", 1,
            {Json{{"id", "/a.md"}, {"path", "/a.md"}, {"content", "one"}, {"completeFile", true}, {"start", 1},
                  {"end", 1}, {"totalLines", 1}}})},
      {"ranged chunks are joined into the whole file", "src/a.ts",
       {Json{{"path", "src/a.ts"}, {"start", 201}, {"end", 350}, {"totalLines", 350}, {"content", "tail"}},
        Json{{"path", "other.ts"}, {"start", 1}, {"end", 2}, {"content", "other"}},
        Json{{"sourceFile", "/src/a.ts"}, {"start", 1}, {"end", 200}, {"content", "head\r\n"},
             {"contentFingerprint", " c_1:5 "}}},
       std::nullopt, std::nullopt,
       seat("/src/a.ts", "complete", 350,
            {Json{{"id", "/src/a.ts"}, {"path", "/src/a.ts"}, {"content", "head\n\ntail"}, {"completeFile", true},
                  {"start", 1}, {"end", 350}, {"totalLines", 350}, {"contentFingerprint", "c_1:5"}}})},
      {"without a line count the joined pieces count", "b.py",
       {Json{{"path", "b.py"}, {"start", 1}, {"end", 2}, {"content", "a\nb"}},
        Json{{"path", "b.py"}, {"start", 3}, {"end", 3}, {"content", "c\n"}}},
       std::nullopt, std::nullopt,
       seat("/b.py", "complete", 4,
            {Json{{"id", "/b.py"}, {"path", "/b.py"}, {"content", "a\nb\nc\n"}, {"completeFile", true}, {"start", 1},
                  {"end", 4}, {"totalLines", 4}}})},
      {"a full-file chunk without numbers comes first", "c.py",
       {Json{{"path", "c.py"}, {"start", 2}, {"end", 2}, {"content", "two"}},
        Json{{"path", "c.py"}, {"lane", "full_file_chunks"}, {"content", "one"}}},
       std::nullopt, std::nullopt,
       seat("/c.py", "complete", 2,
            {Json{{"id", "/c.py"}, {"path", "/c.py"}, {"content", "one\ntwo"}, {"completeFile", true}, {"start", 1},
                  {"end", 2}, {"totalLines", 2}}})},
      {"a complete-file block is sealed as it is", "d.ts",
       {Json{{"path", "d.ts"}, {"start", 1}, {"end", 1}, {"content", "ranged"}},
        Json{{"path", "d.ts"}, {"complete_file", true}, {"content", "whole"}, {"totalLines", 7}, {"kind", "k"}}},
       std::nullopt, std::nullopt,
       seat("/d.ts", "complete", 7,
            {Json{{"id", "/d.ts"}, {"path", "/d.ts"}, {"content", "whole"}, {"completeFile", true},
                  {"totalLines", 7}}})},
      {"a start without an end is no material", "e.ts",
       {Json{{"path", "e.ts"}, {"start", 1}, {"content", "x"}}}, std::nullopt, std::nullopt,
       seat("/e.ts", "complete")},
      {"empty bodies seal nothing", "f.ts", {Json{{"path", "f.ts"}, {"completeFile", false}, {"kind", "full_file_chunk"},
                                                 {"content", ""}}},
       std::nullopt, Json{{"status", "miss"}}, seat("/f.ts", "missing")},
      {"no such file", "g.ts", {}, std::nullopt, Json{{"status", "ok"}, {"reason", " NO_SUCH_FILE "}},
       seat("/g.ts", "missing")},
      {"zero matches", "g.ts", {}, std::nullopt, Json{{"reason", "zero_matches"}}, seat("/g.ts", "empty")},
      {"a directory", "g", {}, std::nullopt, Json{{"status", "miss"}, {"reason", "is_directory"}},
       seat("/g", "directory")},
      {"a directory by its short reason", "g", {}, std::nullopt, Json{{"reason", "Directory"}}, seat("/g", "directory")},
      {"a miss of another reason", "g", {}, std::nullopt, Json{{"status", "Miss"}, {"reason", "other"}},
       seat("/g", "missing")},
      {"no inspection at all", "g", {}, std::nullopt, std::nullopt, seat("/g", "missing")},
      {"found and too large to read whole", "h.bin", {}, std::nullopt,
       Json{{"status", " OK "}, {"found", true}, {"byte_count", 500}}, seat("/h.bin", "oversized")},
      {"found with no size", "h.bin", {}, std::nullopt, Json{{"status", "ok"}, {"found", true}, {"byte_count", 0}},
       seat("/h.bin", "missing")},
      {"a size that is no integer", "h.bin", {}, std::nullopt,
       Json{{"status", "ok"}, {"found", true}, {"byte_count", 5.5}}, seat("/h.bin", "missing")},
      {"a size without the file found", "h.bin", {}, std::nullopt,
       Json{{"status", "ok"}, {"found", "yes"}, {"byte_count", 500}}, seat("/h.bin", "missing")},
      {"an inspection that is no object", "h.bin", {}, std::nullopt, Json("ok"), seat("/h.bin", "missing")},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(update_current_versions(each.path, each.blocks, each.coverage, each.inspection), each.expected)
        << each.name;
  }
}

TEST(CurrentVersionsFolding, ChangedPathsOfMutations) {
  const std::vector<ToolResult> round = tool_results_from_json({
      {{"wireKind", " mutation "},
       {"completedChanges",
        {{{"path", "src/a.ts"}, {"file_path", "src\\a.ts"}}, {{"file_path", "b.ts"}}, {{"path", 4}}}}},
      {{"wireKind", "mutation"}, {"error", "failed"}, {"completed_changes", {{{"path", "/c.ts"}}}}},
      {{"wireKind", "mutation"}, {"completedChanges", "x"}, {"completed_changes", {{{"path", "skipped"}}}}},
      {{"wireKind", "inspect"}, {"completedChanges", {{{"path", "d.ts"}}}}}});
  EXPECT_EQ(edit_changed_paths(round), (std::vector<std::string>{"/src/a.ts", "/b.ts", "/c.ts"}));
  EXPECT_TRUE(edit_changed_paths({}).empty());
}

TEST(CurrentVersionsFolding, DepositsDeferredBlocks) {
  const Json block_a = {{"path", "a.ts"}, {"completeFile", true}, {"content", "a"}};
  const Json block_b = {{"path", "b.ts"}, {"completeFile", true}, {"content", "b"}};
  const std::vector<ToolResult> round =
      tool_results_from_json({{{"wireKind", " inspect "}, {"deferredDepositBlocks", {block_a}}},
                              {{"wireKind", "mutation"}, {"deferredDepositBlocks", {block_b}}},
                              {{"wireKind", "terminal"}, {"deferredDepositBlocks", {block_b}}},
                              {{"wireKind", "terminal"}, {"deferredDepositBlocks", "x"}}});
  records::CurrentVersionsDeposit deposit;
  deposit_deferred_blocks(deposit, round);
  EXPECT_EQ(collect_current_versions_paths(deposit), (std::vector<std::string>{"/a.ts", "/b.ts"}));

  const Json rendered = {{"renderedContent", "old"}};
  records::CurrentVersionsDeposit untouched = read_current_versions_deposit(rendered).value();
  deposit_deferred_blocks(untouched,
                          tool_results_from_json({{{"wireKind", "mutation"}, {"deferredDepositBlocks", {block_a}}}}));
  EXPECT_EQ(write_current_versions_deposit(untouched), rendered);
}

TEST(CurrentVersionsFolding, ARoundCreatedOrEditedFiles) {
  const auto round = [](Json result) { return std::vector<ToolResult>{tool_result_from_json(std::move(result))}; };
  const struct {
    const char* name;
    std::vector<ToolResult> round;
    bool changed;
  } cases[] = {
      {"an edit", round({{"wireKind", "mutation"}, {"completedChanges", {{{"kind", "edit"}}}}}), true},
      {"a create by default", round({{"wireKind", " mutation "}, {"completed_changes", {{{"path", "a"}}}}}), true},
      {"an edit by its old content",
       round({{"wireKind", "mutation"}, {"completedChanges", {{{"old_content", ""}}}}}), true},
      {"a failed mutation",
       round({{"wireKind", "mutation"}, {"error", "no"}, {"completedChanges", {{{"kind", "edit"}}}}}), false},
      {"a blank error is none",
       round({{"wireKind", "mutation"}, {"error", " "}, {"completedChanges", {{{"kind", "edit"}}}}}), true},
      {"a delete", round({{"wireKind", "mutation"}, {"completedChanges", {{{"kind", "delete"}}}}}), false},
      {"no changes", round({{"wireKind", "mutation"}, {"completedChanges", Json::array()}}), false},
      {"another kind", round({{"wireKind", "inspect"}, {"completedChanges", {{{"kind", "edit"}}}}}), false},
  };
  for (const auto& each : cases) EXPECT_EQ(round_created_or_edited(each.round), each.changed) << each.name;
}

}  // namespace
}  // namespace quorvex::tools
