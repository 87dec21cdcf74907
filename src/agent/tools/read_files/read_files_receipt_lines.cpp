#include "agent/tools/read_files/read_files_receipt_lines.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "paths/path_forms.h"
#include "records/loose_readers.h"

namespace quorvex::tools {

const records::RecordDescription<InspectReceiptSeat>& describe(records::Tag<InspectReceiptSeat>) {
  using R = InspectReceiptSeat;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("InspectReceiptSeat")
                                      .field("status", &R::status, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .field("path", &R::path, Presence::kDefaulted, read_text_or_none);
  return description;
}

const records::RecordDescription<InspectReceiptResult>& describe(records::Tag<InspectReceiptResult>) {
  using R = InspectReceiptResult;
  static const auto description = records::RecordDescription<R>("InspectReceiptResult")
                                      .field("inspectSeats", &R::seats, records::Presence::kDefaulted,
                                             records::read_records_of_list<InspectReceiptSeat>);
  return description;
}

InspectReceiptResult inspect_receipt_result(const ToolResult& result) {
  InspectReceiptResult read;
  if (!result.seats) return read;
  for (const ResultSeat& seat : result.seats->seats) {
    if (!seat.is_report) continue;
    std::optional<std::string> path = seat.names_path ? std::optional<std::string>(seat.path) : std::nullopt;
    read.seats.push_back({trimmed(seat.status), std::move(path)});
  }
  return read;
}

std::vector<RoundSummaryItem> inspect_receipt_lines(const InspectReceiptResult& result) {
  std::vector<std::string> paths;
  for (const InspectReceiptSeat& seat : result.seats) {
    if (seat.status != "complete" || !seat.path) continue;
    std::string path = paths::rooted_path_form_or_empty(*seat.path);
    if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
    paths.push_back(std::move(path));
  }
  if (paths.empty()) return {summary::NothingToReport{}};
  std::sort(paths.begin(), paths.end());
  return {summary::ReadIntoCurrentVersions{std::move(paths)}};
}

std::vector<RoundSummaryItem> read_files_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return inspect_receipt_lines(inspect_receipt_result(result));
}

bool read_files_result_failed(const ToolResult& result) {
  return inspect_has_no_complete_seat(*ChangeSummaryFactsOf(result));
}

}  // namespace quorvex::tools
