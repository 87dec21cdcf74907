#pragma once
// The receipt lines of a read result: the files it read into the current versions.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// One seat of a read's result: its trimmed "status" ("" when none) and its "path" when a text.
struct InspectReceiptSeat {
  std::string status;
  std::optional<std::string> path;
  bool operator==(const InspectReceiptSeat&) const = default;
};
const records::RecordDescription<InspectReceiptSeat>& describe(records::Tag<InspectReceiptSeat>);

// The seats of a read's result ("inspectSeats"; none when missing or not a list, an item that is not an
// object an empty seat).
struct InspectReceiptResult {
  std::vector<InspectReceiptSeat> seats;
  bool operator==(const InspectReceiptResult&) const = default;
};
const records::RecordDescription<InspectReceiptResult>& describe(records::Tag<InspectReceiptResult>);

// The seat reports of a read's result: those it holds (the round's, or those it was read in with), an entry
// that is no report left out.
InspectReceiptResult inspect_receipt_result(const ToolResult& result);

// One ReadIntoCurrentVersions line with the sorted distinct normalised paths of the complete seats; one
// NothingToReport line when there are none.
std::vector<RoundSummaryItem> inspect_receipt_lines(const InspectReceiptResult& result);

// The receipt lines of a read result: inspect_receipt_lines of its seats, or NothingToReport when it failed.
std::vector<RoundSummaryItem> read_files_receipt_lines(const ToolResult& result, bool failed);

// Whether a read's result without an error counts as failed: when none of its seats is complete.
bool read_files_result_failed(const ToolResult& result);

}  // namespace quorvex::tools
