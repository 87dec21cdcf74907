#pragma once
// What is read of and done to the receipt lines of one tool call: the paths its lines seat, the narrowing of
// those lines to the paths that stay seated, and the note a salvaged file write gets when its transport was
// cut off mid-write.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/receipts/receipt_line.h"

namespace quorvex::tools::wire {

// The note a create or edit gets when its arguments were salvaged by closing an open string.
inline constexpr std::string_view kTransportTruncationNote =
    "Previous create/edit had a transport truncation mid-write. Host closed the open field and saved what "
    "arrived. Review and edit as needed to finalize.";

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

// Whether the call's lines hold the truncation note.
bool holds_truncation_note(const std::map<std::string, std::vector<ReceiptLine>>& lines_by_call,
                           const std::string& call_id);

}  // namespace quorvex::tools::wire
