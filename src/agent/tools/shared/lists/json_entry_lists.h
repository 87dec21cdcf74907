#pragma once
// The entries of a research tool call's live face, one per query, in order: the running job entries and
// the progress items shown beside them.

#include <string>
#include <vector>

#include "agent/job_entries/tool_job_entries.h"
#include "records/description.h"

namespace quorvex::tools {

// One progress item of a running research call: {"query", "status"}.
struct FaceQuestionProgress {
  std::string query;
  std::string status;
  bool operator==(const FaceQuestionProgress&) const = default;
};
const records::RecordDescription<FaceQuestionProgress>& describe(records::Tag<FaceQuestionProgress>);

// A running entry per query: id "<prefix>:<n>" (n counted from 0), the query as given as its question,
// status "running".
std::vector<ToolJobEntry> face_query_jobs(const std::vector<std::string>& queries, const std::string& prefix);
// {query: the entry's question, status: "running"} per entry.
std::vector<FaceQuestionProgress> face_question_progress(const std::vector<ToolJobEntry>& jobs);

}  // namespace quorvex::tools
