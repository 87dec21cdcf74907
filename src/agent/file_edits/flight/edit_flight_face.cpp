#include "agent/file_edits/flight/edit_flight_face.h"

#include <algorithm>

#include "agent/core/arguments/face_paths.h"
#include "records/record_json.h"

namespace quorvex::tools {

namespace {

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

const records::RecordDescription<EditFlightFile>& describe(records::Tag<EditFlightFile>) {
  using R = EditFlightFile;
  static const auto description =
      records::RecordDescription<R>("EditFlightFile").required("path", &R::path).required("stage", &R::stage);
  return description;
}

EditFlightFace edit_flight_face(std::string_view flight_id, std::uint64_t create_count, std::uint64_t edit_count,
                                const std::vector<std::string>& paths, std::string_view status,
                                std::uint64_t completed_count, std::int64_t streamed_bytes) {
  EditFlightFace face;
  merge_face_paths(face.nominated_paths, paths);
  const std::string stage(flight_file_stage(status, create_count, edit_count));
  for (const std::string& path : face.nominated_paths) face.files.push_back(EditFlightFile{path, stage});
  face.file_count = face.files.size();
  const std::uint64_t change_sum =
      create_count > UINT64_MAX - edit_count ? UINT64_MAX : create_count + edit_count;
  face.flight_id = std::string(flight_id);
  face.status = std::string(status);
  face.target_count = std::max<std::uint64_t>(std::max(change_sum, face.file_count), 1);
  face.change_count = face.target_count;
  face.completed_count = completed_count;
  face.streamed_bytes = streamed_bytes >= 1 ? streamed_bytes : std::int64_t{0};
  face.create_count = create_count;
  face.edit_count = edit_count;
  face.verb = std::string(flight_verb(create_count, edit_count));
  return face;
}

const records::RecordDescription<EditFlightPartial>& describe(records::Tag<EditFlightPartial>) {
  using R = EditFlightPartial;
  static const auto description = records::RecordDescription<R>("EditFlightPartial")
                                      .required("completed", &R::completed)
                                      .required("targetCount", &R::target_count);
  return description;
}

const records::RecordDescription<EditFlightFace>& describe(records::Tag<EditFlightFace>) {
  using R = EditFlightFace;
  static const auto description = records::RecordDescription<R>("EditFlightFace")
                                      .required("mutationFlightId", &R::flight_id)
                                      .required("status", &R::status)
                                      .required("targetCount", &R::target_count)
                                      .required("changeCount", &R::change_count)
                                      .required("completedCount", &R::completed_count)
                                      .required("fileCount", &R::file_count)
                                      .required("files", &R::files)
                                      .required("nominatedPaths", &R::nominated_paths)
                                      .required("streamedBytes", &R::streamed_bytes)
                                      .required("createCount", &R::create_count)
                                      .required("editCount", &R::edit_count)
                                      .required("verb", &R::verb)
                                      .optional("partial", &R::partial)
                                      .omit_when_absent()
                                      .optional("failedPaths", &R::failed_paths)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::tools
