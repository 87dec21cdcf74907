#include "brain/thread_job_ids.h"

#include "brain/store_helpers.h"

namespace quorvex::brain {

std::optional<std::string> roduzazed_job_id_from_metadata(const std::optional<std::string>& metadata_json) {
  if (!metadata_json) return std::nullopt;
  auto metadata = parse_json_string(*metadata_json);
  if (!metadata) return std::nullopt;
  return roduzazed_job_id_of(*metadata);
}

std::optional<std::string> roduzazed_job_id_of(const Json& metadata) {
  return non_blank_trimmed(json_member(metadata, "roduzazedJobId"));
}

Result<std::optional<std::string>> load_thread_roduzazed_job_id(sqlite::Connection& connection,
                                                                std::string_view thread_id) {
  auto stmt = connection.prepare("SELECT metadata_json FROM threads WHERE id = ?");
  if (!stmt.ok()) return Err(stmt);
  if (auto bound = stmt->bind(1, thread_id); !bound.ok()) return Err(bound);
  auto row = stmt->step();
  if (!row.ok()) return Err(row);
  if (!*row) return std::optional<std::string>();
  return roduzazed_job_id_from_metadata(stmt->column_optional_text(0));
}

}  // namespace quorvex::brain
