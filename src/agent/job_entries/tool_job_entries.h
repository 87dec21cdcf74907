#pragma once
// The job entries a research or analysis call records (one per query) and the labels its tool-call face
// shows while it runs and its receipt carries when it ends.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools {

// One job entry: the trimmed question, the trimmed answer when not blank; a non-blank error is kept
// trimmed and makes the status "failed". Its description writes the entry as the faces and receipts
// carry it: {id, question, query, status, answer?, summary?, error?}, query the question and summary the
// answer (records::to_json_value).
struct ToolJobEntry {
  std::string id;
  std::string question;
  std::string status;
  std::optional<std::string> answer;
  std::optional<std::string> error;
  bool operator==(const ToolJobEntry&) const = default;
};
const records::RecordDescription<ToolJobEntry>& describe(records::Tag<ToolJobEntry>);

ToolJobEntry tool_job_entry(std::string_view id, std::string_view question, std::string_view status,
                            const std::optional<std::string>& answer, const std::optional<std::string>& error);

// One "completed" entry per query, with ids "{call id}:{index}" and the same answer on each.
std::vector<ToolJobEntry> completed_tool_jobs(std::string_view call_id, std::span<const std::string> queries,
                                              std::string_view answer);

// The label of a running call's face; `count` is the number of job entries the face knows.
std::string tool_face_progress_label(ToolKind kind, std::size_t count);

// The label of a finished call's receipt.
std::string tool_progress_label(ToolKind kind, std::span<const std::string> queries, std::size_t job_count);

}  // namespace quorvex::tools
