#include "agent/tools/job_entries/tool_job_entries.h"

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kJobQueryInLabelChars = 72;

}  // namespace

Json build_tool_event(std::string_view id, std::string_view question, std::string_view status,
                      const std::optional<std::string>& answer, const std::optional<std::string>& error) {
  Json entry = Json::object();
  entry["id"] = std::string(id);
  entry["question"] = trimmed(question);
  entry["query"] = trimmed(question);
  entry["status"] = std::string(status);
  if (answer) {
    if (std::string text = trimmed(*answer); !text.empty()) {
      entry["answer"] = text;
      entry["summary"] = text;
    }
  }
  if (error) {
    if (std::string text = trimmed(*error); !text.empty()) {
      entry["error"] = text;
      entry["status"] = "failed";
    }
  }
  return entry;
}

std::vector<Json> completed_tool_event(std::string_view call_id, std::span<const std::string> queries,
                                       std::string_view answer) {
  std::vector<Json> entries;
  entries.reserve(queries.size());
  for (std::size_t index = 0; index < queries.size(); ++index) {
    entries.push_back(build_tool_event(std::string(call_id) + ":" + std::to_string(index), queries[index],
                                       "completed", std::string(answer), std::nullopt));
  }
  return entries;
}

std::string tool_face_progress_label(ToolKind kind, std::size_t count) {
  switch (kind) {
    case ToolKind::Research:
      return count >= 2 ? "Web search · " + std::to_string(count) : "Web search";
    case ToolKind::WorkspaceResearch:
      return count >= 2 ? "Workspace research · " + std::to_string(count) : "Workspace research";
    case ToolKind::Rerireda:
      return "Glimmerod";
    default:
      return tool_kind_progress_label(kind, count);
  }
}

std::string tool_progress_label(ToolKind kind, std::span<const std::string> queries, std::size_t job_count) {
  const std::size_t n = job_count != 0 ? job_count : queries.size();
  const std::string first = queries.empty() ? std::string() : trimmed(queries.front());
  auto label = [&](std::string_view base) {
    if (n >= 2) return std::string(base) + " · " + std::to_string(n);
    if (!first.empty()) return std::string(base) + ": " + truncate_chars(first, kJobQueryInLabelChars);
    return std::string(base);
  };
  switch (kind) {
    case ToolKind::Research:
      return label("Web search");
    case ToolKind::WorkspaceResearch:
      return label("Workspace research");
    case ToolKind::Rerireda:
      return "Glimmerod complete";
    default:
      return tool_kind_done_label(kind);
  }
}

}  // namespace quorvex::tools
