#pragma once
// The change summary of a tool round: for each tool result a short list of items (what the call created,
// edited, read into CURRENT VERSIONS, ran or researched), rendered as one-line texts such as
// "✓ Edited: src/app.ts" wherever a round is shown or replayed compactly; and the items and texts of
// terminal and inspect results, from what the summary reads of them (ChangeSummaryFacts). The items of
// file-edit and inspect results are their receipt lines (receipts/receipt_summary.h).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "agent/core/round/file_seat.h"
#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

namespace quorvex::tools {

// The line of one item; empty for a kind with an empty list, for "nothing to report", a failed run, query
// paths and the checks and toolchains of writes (those are shown apart). A detail shows under its line when
// its level is above 0. Terminal seated paths that are among the CURRENT VERSIONS paths (both normalised)
// are marked " (In CURRENT VERSIONS above)". A run's result is the address it brought up.
std::string render_change_summary(const RoundSummaryItem& item, const std::vector<std::string>& current_versions);
// The non-empty lines of the items joined by "\n".
std::string render_change_summary_lines(const std::vector<RoundSummaryItem>& items,
                                        const std::vector<std::string>& current_versions);
// The lines of one call's items ("" for a call not in the map).
std::string render_change_summary_for_call(std::string_view call_id,
                                           const std::map<std::string, std::vector<RoundSummaryItem>>& items,
                                           const std::vector<std::string>& current_versions);

// One entry of a result's "inspectSeats": the seat (wire::read_inspect_seat; an entry that is no object
// gives the empty seat), whether its trimmed "status" is "complete" and whether "hasBlocks" is true.
// Only ever read; written back as its path, status and flag.
struct SummarySeat {
  wire::InspectSeat seat;
  bool complete = false;
  bool has_blocks = false;
  bool operator==(const SummarySeat&) const = default;
};

// What the change summary reads of a terminal or inspect result. Read with the record engine
// (read_tool_input_or_empty, as results may be no object); no member ever fails the read.
struct ChangeSummaryFacts {
  std::string sanitized_command;  // "sanitizedCommand", "command" and "terminalVerb" trimmed ("" for no text)
  std::string command;
  std::string terminal_verb;
  bool query_fold = false;           // "queryFold" is the flag true
  std::vector<std::string> queries;  // the texts of "queries" trimmed, blank ones left out
  std::vector<SummarySeat> inspect_seats;  // every element of "inspectSeats"
  std::vector<std::string> inspect_paths;  // the texts of "inspectPaths" trimmed, blank ones left out
  // Per element of "deferredDepositBlocks" and of "depositBlocks", the path it names: the first of
  // "path", "sourceFile" and "sourceFilePath" present, when a text that is not blank once trimmed
  // (trimmed); none for other elements.
  std::vector<std::optional<std::string>> deferred_deposit_blocks;
  std::vector<std::optional<std::string>> deposit_blocks;
  bool operator==(const ChangeSummaryFacts&) const = default;
};
const records::RecordDescription<ChangeSummaryFacts>& describe(records::Tag<ChangeSummaryFacts>);

// What the change summary reads of a result: the record its answer keeps, else its members read so, with
// the seats it holds (ToolResult::seats: the round's, or those it was read in with) laid over it (its seats,
// when it lists them, in place of "inspectSeats", its deferred blocks, when any or listed, in place of
// "deferredDepositBlocks") and the blocks of a hand-off it was read in with (ToolResult::handoff) in place of
// "depositBlocks", the same as read from the result's JSON object. A result that holds neither is read of its
// kept record in place; they are laid over a copy. It points into the result or holds what it
// laid: it outlives neither.
class ChangeSummaryFactsOf {
 public:
  explicit ChangeSummaryFactsOf(const ToolResult& result);
  ChangeSummaryFactsOf(const ChangeSummaryFactsOf&) = delete;
  ChangeSummaryFactsOf& operator=(const ChangeSummaryFactsOf&) = delete;

  const ChangeSummaryFacts& operator*() const { return *facts_; }
  const ChangeSummaryFacts* operator->() const { return facts_; }

 private:
  std::optional<ChangeSummaryFacts> laid_;
  const ChangeSummaryFacts* facts_ = nullptr;
};
// One seat report as an entry of "inspectSeats" reads.
SummarySeat summary_seat_of(const ResultSeat& seat);

// A Ran item (when there is a command: the sanitized one, else the command; its address and whether it
// still runs from `run`) and at most one TerminalSeatedPaths item.
std::vector<RoundSummaryItem> summarize_terminal_result(const ChangeSummaryFacts& result,
                                                        const TerminalResultFacts& run);
// "✓ Sent terminal input", "✓ Read terminal", "✓ Stopped `<command>`" or "✓ Stopped terminal" by the
// terminal verb; nothing for another verb.
std::optional<std::string> terminal_control_verb_line(const ChangeSummaryFacts& result);

// "Result: 1 match for "q1", "q2"." when the query fold is on and there are queries.
std::optional<std::string> render_query_fold_line(const ChangeSummaryFacts& result);
// No seat is complete.
bool inspect_has_no_complete_seat(const ChangeSummaryFacts& result);

// The inspect text that carries the file bodies inline: the query fold line, the deposit text (the
// result's rendered deposit blocks, when not blank) and the seats' notes, joined by blank lines;
// "Inspect produced no file body." when there is nothing.
std::string inline_inspect_text(const ChangeSummaryFacts& result, const std::optional<std::string>& deposit_text);
// The inspect text when the bodies went into CURRENT VERSIONS: the query fold line, the paths read into
// CURRENT VERSIONS (of the complete seats with blocks, else of the deferred deposit blocks, else, when
// there are none of those, of the deposit blocks), the notes of empty complete seats and of the other
// seats, joined by blank lines; "Inspect failed: no typed seat outcomes." when there is nothing.
std::string current_versions_inspect_text(const ChangeSummaryFacts& result);

}  // namespace quorvex::tools
