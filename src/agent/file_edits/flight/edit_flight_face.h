#pragma once
// The edit flight face: how the window shows one file-edit call as a group of file changes, with
// its verb (apply, create, mixed), its counts and one entry per file with the stage all its files share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// The stage of every file of a flight: while "running", "creating" for a pure create and "applying"
// otherwise; "failed" for "error"; "stopped" for "stopped"; "applied" for any other status.
std::string_view flight_file_stage(std::string_view status, std::uint64_t create_count,
                                   std::uint64_t edit_count);

// One file of a flight: its path as given and its stage.
struct EditFlightFile {
  std::string path;
  std::string stage;
};
const records::RecordDescription<EditFlightFile>& describe(records::Tag<EditFlightFile>);

// How many of a call's changes applied, of how many, when some did and some did not.
struct EditFlightPartial {
  std::uint64_t completed = 0;
  std::uint64_t target_count = 0;
};
const records::RecordDescription<EditFlightPartial>& describe(records::Tag<EditFlightPartial>);

// The face of one edit call, written {mutationFlightId, status, targetCount, changeCount,
// completedCount, fileCount, files [{path, stage}], nominatedPaths, streamedBytes, createCount,
// editCount, verb}, and for a call that applied in part its `partial` {completed, targetCount} and
// `failedPaths` (the paths whose changes failed).
struct EditFlightFace {
  std::string flight_id;
  std::string status;
  std::uint64_t target_count = 1;
  std::uint64_t change_count = 1;  // the target count
  std::uint64_t completed_count = 0;
  std::uint64_t file_count = 0;  // of `files`
  std::vector<EditFlightFile> files;
  std::vector<std::string> nominated_paths;
  std::int64_t streamed_bytes = 0;
  std::uint64_t create_count = 0;
  std::uint64_t edit_count = 0;
  std::string verb;  // "apply", "create" or "mixed"
  std::optional<EditFlightPartial> partial;
  std::optional<std::vector<std::string>> failed_paths;
};
const records::RecordDescription<EditFlightFace>& describe(records::Tag<EditFlightFace>);

// The paths are merged (merge_face_paths); the target count is the larger of create + edit count
// and the file count, at least 1; a streamed byte count below 1 shows as 0.
EditFlightFace edit_flight_face(std::string_view flight_id, std::uint64_t create_count, std::uint64_t edit_count,
                                const std::vector<std::string>& paths, std::string_view status,
                                std::uint64_t completed_count, std::int64_t streamed_bytes);

}  // namespace quorvex::tools
