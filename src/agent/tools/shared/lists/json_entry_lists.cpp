#include "agent/tools/shared/lists/json_entry_lists.h"

namespace quorvex::tools {

const records::RecordDescription<FaceQuestionProgress>& describe(records::Tag<FaceQuestionProgress>) {
  static const auto description = records::RecordDescription<FaceQuestionProgress>("FaceQuestionProgress")
                                      .required("query", &FaceQuestionProgress::query)
                                      .required("status", &FaceQuestionProgress::status);
  return description;
}

std::vector<ToolJobEntry> face_query_jobs(const std::vector<std::string>& queries, const std::string& prefix) {
  std::vector<ToolJobEntry> out;
  out.reserve(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    out.push_back(ToolJobEntry{prefix + ":" + std::to_string(i), queries[i], "running", std::nullopt, std::nullopt});
  }
  return out;
}

std::vector<FaceQuestionProgress> face_question_progress(const std::vector<ToolJobEntry>& jobs) {
  std::vector<FaceQuestionProgress> out;
  out.reserve(jobs.size());
  for (const ToolJobEntry& job : jobs) out.push_back(FaceQuestionProgress{job.question, "running"});
  return out;
}

}  // namespace quorvex::tools
