#include "agent/tools/shared/lists/json_entry_lists.h"

#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {

std::vector<Json> face_query_jobs_json(const std::vector<std::string>& queries, const std::string& prefix) {
  std::vector<Json> out;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    out.push_back(Json{{"id", prefix + ":" + std::to_string(i)},
                       {"question", queries[i]},
                       {"query", queries[i]},
                       {"status", "running"}});
  }
  return out;
}

std::vector<Json> face_question_progress_json(const std::vector<Json>& values) {
  std::vector<Json> out;
  for (const Json& value : values) {
    std::string query;
    if (value.is_object()) {
      if (auto it = value.find("question"); it != value.end() && it->is_string())
        query = it->get<std::string>();
    }
    out.push_back(Json{{"query", std::move(query)}, {"status", "running"}});
  }
  return out;
}

std::vector<Json> texts_to_json_strings(const std::vector<std::string>& texts) {
  return std::vector<Json>(texts.begin(), texts.end());
}

std::vector<Json> concat_seat_values(const std::vector<std::pair<std::string, Json>>& sorted,
                                     const std::vector<Json>& rest) {
  std::vector<Json> out;
  out.reserve(sorted.size() + rest.size());
  for (const auto& entry : sorted) out.push_back(entry.second);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace quorvex::tools
