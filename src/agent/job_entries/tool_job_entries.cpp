#include "agent/job_entries/tool_job_entries.h"

#include <utility>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kJobQueryInLabelChars = 72;

}  // namespace

ToolJobEntry tool_job_entry(std::string_view id, std::string_view question, std::string_view status,
                            const std::optional<std::string>& answer, const std::optional<std::string>& error) {
  ToolJobEntry entry{std::string(id), trimmed(question), std::string(status), std::nullopt, std::nullopt};
  if (answer) {
    if (std::string text = trimmed(*answer); !text.empty()) entry.answer = std::move(text);
  }
  if (error) {
    if (std::string text = trimmed(*error); !text.empty()) {
      entry.error = std::move(text);
      entry.status = "failed";
    }
  }
  return entry;
}

const records::RecordDescription<ToolJobEntry>& describe(records::Tag<ToolJobEntry>) {
  using R = ToolJobEntry;
  static const auto description = records::RecordDescription<R>("ToolJobEntry")
                                      .required("id", &R::id)
                                      .required("question", &R::question)
                                      .required("query", &R::question)
                                      .required("status", &R::status)
                                      .optional("answer", &R::answer)
                                      .omit_when_absent()
                                      .optional("summary", &R::answer)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

std::vector<ToolJobEntry> completed_tool_jobs(std::string_view call_id, std::span<const std::string> queries,
                                              std::string_view answer) {
  std::vector<ToolJobEntry> entries;
  entries.reserve(queries.size());
  for (std::size_t index = 0; index < queries.size(); ++index) {
    entries.push_back(tool_job_entry(std::string(call_id) + ":" + std::to_string(index), queries[index],
                                     "completed", std::string(answer), std::nullopt));
  }
  return entries;
}

std::string tool_face_progress_label(ToolKind kind, std::size_t count) { return tool_kind_progress_label(kind, count); }

std::string tool_progress_label(ToolKind kind, std::span<const std::string> queries, std::size_t job_count) {
  const std::size_t n = job_count != 0 ? job_count : queries.size();
  const std::string first = queries.empty() ? std::string() : trimmed(queries.front());
  auto label = [&](std::string_view base) {
    if (n >= 2) return std::string(base) + " · " + std::to_string(n);
    if (!first.empty()) return std::string(base) + ": " + truncate_chars(first, kJobQueryInLabelChars);
    return std::string(base);
  };
  // A family that counts its jobs names them or its first query; any other says it is done.
  const ToolKindLabels& labels = tool_kind_labels(kind);
  return labels.progress_counts_jobs ? label(labels.progress) : tool_kind_done_label(kind);
}

}  // namespace quorvex::tools
