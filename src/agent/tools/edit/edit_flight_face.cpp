#include "agent/tools/edit/edit_flight_face.h"

#include <algorithm>

#include "agent/tools/shared/face_paths/face_paths.h"

namespace quorvex::tools {

namespace {

// {"path": <as given>, "stage": stage} per path.
std::vector<Json> flight_files_json(const std::vector<std::string>& paths, const std::string& stage) {
  std::vector<Json> out;
  for (const std::string& path : paths) out.push_back(Json{{"path", path}, {"stage", stage}});
  return out;
}

std::string_view flight_verb(std::uint64_t create_count, std::uint64_t edit_count) {
  if (create_count == 0) return "apply";
  return edit_count == 0 ? "create" : "mixed";
}

}  // namespace

std::string_view flight_file_stage(std::string_view status, std::uint64_t create_count,
                                   std::uint64_t edit_count) {
  if (status == "running") return edit_count == 0 && create_count > 0 ? "creating" : "applying";
  if (status == "error") return "failed";
  if (status == "stopped") return "stopped";
  return "applied";
}

Json paint_edit_flight_face(std::string_view flight_id, std::uint64_t create_count,
                                std::uint64_t edit_count, const std::vector<std::string>& paths,
                                std::string_view status, std::uint64_t completed_count,
                                std::int64_t streamed_bytes) {
  std::vector<std::string> nominated;
  merge_face_paths(nominated, paths);
  const std::string stage(flight_file_stage(status, create_count, edit_count));
  std::vector<Json> files = flight_files_json(nominated, stage);
  const std::uint64_t file_count = files.size();
  const std::uint64_t change_sum =
      create_count > UINT64_MAX - edit_count ? UINT64_MAX : create_count + edit_count;
  const std::uint64_t target_count = std::max<std::uint64_t>(std::max(change_sum, file_count), 1);

  Json face = Json::object();
  face["mutationFlightId"] = std::string(flight_id);
  face["status"] = std::string(status);
  face["targetCount"] = target_count;
  face["changeCount"] = target_count;
  face["completedCount"] = completed_count;
  face["fileCount"] = file_count;
  face["files"] = std::move(files);
  face["nominatedPaths"] = std::move(nominated);
  face["streamedBytes"] = streamed_bytes >= 1 ? streamed_bytes : std::int64_t{0};
  face["createCount"] = create_count;
  face["editCount"] = edit_count;
  face["verb"] = std::string(flight_verb(create_count, edit_count));
  return face;
}

}  // namespace quorvex::tools
