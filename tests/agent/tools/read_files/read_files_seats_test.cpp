// A read's result as the round seats it: the seats are records on the result, its body keeps only the
// read's own members, and every reader after the round (its receipt lines, whether it failed, the text the
// model reads, the restated call, the CURRENT VERSIONS deposit, the fingerprints sent with its message)
// reads the same from the records as from the result's JSON object read back.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"
#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_folding.h"
#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/current_versions/round_file_seats.h"
#include "agent/current_versions/round_seating.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/receipt_summary.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/read_files/read_files_receipt_lines.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/read_files/read_files_tool.h"
#include "agent/tools/read_files/workspace_tool_fixture.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using records::CurrentVersionsDeposit;

class ReadFilesSeats : public WorkspaceToolTest {
 protected:
  ReadFilesSeats() : lanes_(bound(), app_paths()) {}

  // The round's seating after a tool round, into a deposit kept across rounds.
  void seat(std::vector<ToolResult>& round, std::optional<CurrentVersionsDeposit>& deposit,
            const std::string& chat = "chat-1") {
    const wire::InspectContext context{workspace_paths_read(services()), lanes_, chat};
    std::optional<Json> coverage;
    if (deposit) coverage = merge_current_versions_entries(*deposit);
    wire::emit_inspect_seats(context, round, deposit, coverage, false);
  }

 private:
  lanes::PersistedLanes bound() const {
    lanes::PersistedLanes persisted;
    persisted.bindings["chat-1"] = binding();
    return persisted;
  }
  lanes::ChatLaneHost lanes_;
};

ToolCall read_call(const std::string& id, const std::vector<std::string>& paths) {
  return ToolCall{.id = id, .name = "workspace_read_files", .arguments = Json{{"paths", paths}}};
}

// A read that went through, as its arm leaves it.
ToolResult read_result(const std::string& id, const std::vector<std::string>& paths) {
  ToolResult result = tool_result_head(read_call(id, paths), "inspect");
  ReadFilesResult answer{paths};
  result.body = records::to_json_value(answer);
  result.answer = make_tool_answer(std::move(answer), SeatPaths{paths});
  return result;
}

// What the readers after the round take of one result.
struct ReadOfResult {
  std::vector<RoundSummaryItem> receipt_lines;
  bool failed_without_error = false;
  bool receipt_status = false;
  std::vector<std::vector<std::string>> message_texts;  // [inline bodies][paths already seated]
  std::optional<Json> fingerprints;
  std::optional<std::string> deposit_text;
  std::string restated_arguments;
  bool operator==(const ReadOfResult&) const = default;
};

ReadOfResult read_of(const ToolResult& result) {
  ReadOfResult read;
  read.receipt_lines = read_files_receipt_lines(result, false);
  read.failed_without_error = read_files_result_failed(result);
  read.receipt_status = wire::tool_receipt_status(result);
  for (bool inline_bodies : {false, true}) {
    std::vector<std::string> texts;
    for (const std::vector<std::string>& seated : {std::vector<std::string>{}, std::vector<std::string>{"/src/a.ts"}}) {
      texts.push_back(render_tool_message_text(result, seated, inline_bodies));
    }
    read.message_texts.push_back(std::move(texts));
  }
  read.fingerprints = wire::collect_block_fingerprints(result);
  read.deposit_text = wire::collect_result_deposit_blocks(result);
  read.restated_arguments = read_files_tool_family().restated_call(result, result.name).arguments;
  return read;
}

void expect_read_alike(const std::vector<ToolResult>& round, const std::string& when) {
  for (const ToolResult& result : round) {
    SCOPED_TRACE(when + " " + result.id);
    const ToolResult back = tool_result_from_json(tool_result_json(result));
    // Read back, it holds the seats the round gave it as the round held them (none when it gave none or
    // gave blocks alone: those are read of its members), and writes them back as they were.
    if (back.seats) EXPECT_EQ(*back.seats, *result.seats);
    if (result.seats && !result.seats->seats.empty()) EXPECT_TRUE(back.seats.has_value());
    EXPECT_EQ(tool_result_json(back), tool_result_json(result));
    EXPECT_EQ(read_of(result), read_of(back));
    EXPECT_EQ(inspect_receipt_result(result), inspect_receipt_result(back));
    EXPECT_EQ(wire::build_tool_receipt_summary(result), wire::build_tool_receipt_summary(back));
  }
  // The deposit takes the same deferred blocks either way.
  std::vector<ToolResult> backs;
  for (const ToolResult& result : round) backs.push_back(tool_result_from_json(tool_result_json(result)));
  CurrentVersionsDeposit kept;
  CurrentVersionsDeposit read;
  deposit_deferred_blocks(kept, round);
  deposit_deferred_blocks(read, backs);
  EXPECT_EQ(merge_current_versions_entries(kept), merge_current_versions_entries(read)) << when;
}

TEST_F(ReadFilesSeats, TheReadersReadTheSeatsTheRoundKeptOverSeveralRounds) {
  write(workspace() / "src" / "a.ts", "export const a = 1;\n");
  write(workspace() / "style.css", "p { color: red; }\n");
  write(workspace() / "empty.ts", "");
  std::optional<CurrentVersionsDeposit> deposit = CurrentVersionsDeposit();

  // A first round reads two files, a missing one and a folder, an empty file; a failed read names its error.
  std::vector<ToolResult> first = {read_result("r1", {"src/a.ts", "style.css"}),
                                   read_result("r2", {"gone.ts", "src"}), read_result("r5", {"empty.ts"}),
                                   build_read_files_failure_result(read_call("r3", {"../out.ts"}),
                                                                   "Path cannot escape the workspace: `../out.ts`")};
  seat(first, deposit);
  for (const ToolResult& result : first) {
    ASSERT_TRUE(result.seats) << result.id;
    // The body keeps the read's own members; the seats are written where the result leaves.
    EXPECT_FALSE(result.body.contains("inspectSeats")) << result.id;
    EXPECT_FALSE(result.body.contains("deferredDepositBlocks")) << result.id;
    EXPECT_TRUE(tool_result_json(result).contains("inspectSeats")) << result.id;
  }
  ASSERT_EQ(first[0].seats->seats.size(), 2u);
  EXPECT_EQ(first[0].seats->seats[0].status, "complete");
  EXPECT_EQ(first[0].seats->deferred_blocks.size(), 2u);
  EXPECT_EQ(first[0].answer_as<ReadFilesResult>()->paths, (std::vector<std::string>{"src/a.ts", "style.css"}));
  EXPECT_EQ(read_files_receipt_lines(first[0], false),
            (std::vector<RoundSummaryItem>{summary::ReadIntoCurrentVersions{{"/src/a.ts", "/style.css"}}}));
  EXPECT_TRUE(read_files_result_failed(first[1]));
  expect_read_alike(first, "first round");

  // The next round reads a file the deposit already holds whole and one it does not.
  write(workspace() / "b.ts", "b\n");
  std::vector<ToolResult> second = {read_result("r4", {"src/a.ts", "b.ts"})};
  seat(second, deposit);
  ASSERT_TRUE(second[0].seats);
  expect_read_alike(second, "second round");

  // The model reads a file read into CURRENT VERSIONS as there.
  const std::string text = render_tool_message_text(second[0], {}, false);
  EXPECT_NE(text.find("/b.ts"), std::string::npos) << text;

  // Seated twice, the second seating's seats hold; its deferred blocks stay when it defers none.
  std::vector<ToolResult> again = {first[0]};
  wire::seat_failed_inspection(again, {"src/a.ts", "style.css"});
  EXPECT_EQ(again[0].seats->seats[0].status, "failed");
  EXPECT_EQ(again[0].seats->deferred_blocks, first[0].seats->deferred_blocks);
  expect_read_alike(again, "seated again");
}

}  // namespace
}  // namespace quorvex::tools
