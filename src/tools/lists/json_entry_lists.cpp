#include "tools/lists/json_entry_lists.h"

#include "support/text.h"
#include "tools/tool_wire_text.h"

namespace quorvex::tools {

namespace {

Json line_number(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

std::optional<std::string> first_block_fingerprint(const std::vector<Json>& blocks) {
  if (blocks.empty() || !blocks.front().is_object()) return std::nullopt;
  const Json& block = blocks.front();
  auto it = block.find("contentFingerprint");
  if (it == block.end()) it = block.find("content_fingerprint");
  if (it == block.end() || !it->is_string()) return std::nullopt;
  std::string fingerprint = trimmed(it->get_ref<const std::string&>());
  if (fingerprint.empty()) return std::nullopt;
  return fingerprint;
}

}  // namespace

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

std::vector<Json> mutation_flight_paths_json(const std::vector<std::string>& paths,
                                             const std::string& stage) {
  std::vector<Json> out;
  for (const std::string& path : paths) out.push_back(Json{{"path", path}, {"stage", stage}});
  return out;
}

std::vector<Json> failed_inspect_seats_json(const std::vector<std::string>& paths) {
  std::vector<Json> out;
  for (const std::string& path : paths) {
    out.push_back(Json{{"path", normalize_rel_path(path)}, {"status", "failed"}, {"hasBlocks", false}});
  }
  return out;
}

std::vector<Json> inspect_seats_json(const std::vector<InspectedFileResult>& results) {
  std::vector<Json> out;
  for (const InspectedFileResult& result : results) {
    Json seat{{"path", normalize_rel_path(result.path)},
              {"status", result.status},
              {"hasBlocks", !result.blocks.empty()},
              {"appendedStart", line_number(result.appended_start)},
              {"appendedEnd", line_number(result.appended_end)},
              {"totalLines", line_number(result.total_lines)},
              {"coveredEnd", line_number(result.covered_end)}};
    if (auto fingerprint = first_block_fingerprint(result.blocks)) seat["contentFingerprint"] = *fingerprint;
    out.push_back(std::move(seat));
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
