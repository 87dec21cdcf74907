#pragma once
// The receipt lines of one tool call that this module builds or rewrites: the research and Glimmerod
// lines, the paths a call's lines seat, the narrowing of those lines to the paths that stay seated, and the
// note a salvaged file write gets when its transport was cut off mid-write.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/receipts/receipt_line.h"
#include "records/description.h"

namespace quorvex::tools::wire {

// The note a create or edit gets when its arguments were salvaged by closing an open string.
inline constexpr std::string_view kTransportTruncationNote =
    "Previous create/edit had a transport truncation mid-write. Host closed the open field and saved what "
    "arrived. Review and edit as needed to finalize.";

// What of a web or workspace research result its receipt shows. Read loosely: a member that is missing
// or of another JSON type reads as empty.
struct ResearchReceiptResult {
  std::vector<std::string> queries;  // "queries": the list's texts, trimmed, blank ones left out
  std::string query;                 // trimmed
  std::string content;               // trimmed
  std::string display_result;        // "displayResult", trimmed
};
const records::RecordDescription<ResearchReceiptResult>& describe(records::Tag<ResearchReceiptResult>);

// What of an analysis result its receipt shows, read as loosely.
struct AnalysisReceiptResult {
  std::string overview_path;               // "overviewPath", trimmed
  std::string path;                        // trimmed
  std::optional<std::uint64_t> file_count;  // "fileCount" when a non-negative integer
  std::string content;                     // trimmed
  std::string display_result;              // "displayResult", trimmed
};
const records::RecordDescription<AnalysisReceiptResult>& describe(records::Tag<AnalysisReceiptResult>);

// The queries (else the query) with the content (else the displayed result) shown; NothingToReport
// when no query is named.
ReceiptLine research_receipt_line(const ResearchReceiptResult& result);

// The overview path (else the path, else "_glimmerod_blueprints/OVERVIEW.md"), the file count, and the
// content (else the displayed result) shown.
ReceiptLine rerireda_receipt_line(const AnalysisReceiptResult& result);

// The normalised paths of the created, edited, read and terminal-inspected lines, each once; none when empty.
std::optional<std::vector<std::string>> collect_tool_call_paths(const std::vector<ReceiptLine>& lines);

// Keeps in the path lines, file checks and toolchain lines only what belongs to the kept paths (toolchains
// by the languages of the kept paths); other lines stay as they are.
void drop_paths_from_tool_calls(std::vector<ReceiptLine>& lines, const std::vector<std::string>& kept_paths);

// One provider tool call after validation: its id and whether its file-write arguments were salvaged by
// closing a string the transport cut off.
struct SalvagedCallMark {
  std::string call_id;
  bool transport_truncated = false;
};

// Appends the truncation note, once, to the lines of each flagged call that created or edited a file.
void attach_truncation_notes(std::map<std::string, std::vector<ReceiptLine>>& lines_by_call,
                             const std::vector<SalvagedCallMark>& calls);

}  // namespace quorvex::tools::wire
