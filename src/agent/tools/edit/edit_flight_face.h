#pragma once
// The edit flight face: how the window shows one file-edit call as a group of file changes, with
// its verb (apply, create, mixed), its counts and one entry per file with the stage all its files share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The stage of every file of a flight: while "running", "creating" for a pure create and "applying"
// otherwise; "failed" for "error"; "stopped" for "stopped"; "applied" for any other status.
std::string_view flight_file_stage(std::string_view status, std::uint64_t create_count,
                                   std::uint64_t edit_count);

// {mutationFlightId, status, targetCount, changeCount, completedCount, fileCount, files [{path, stage}],
//  nominatedPaths, streamedBytes, createCount, editCount, verb}. The paths are merged (merge_face_paths);
// the target count is the larger of create + edit count and the file count, at least 1; a streamed
// byte count below 1 shows as 0.
Json paint_edit_flight_face(std::string_view flight_id, std::uint64_t create_count,
                                std::uint64_t edit_count, const std::vector<std::string>& paths,
                                std::string_view status, std::uint64_t completed_count,
                                std::int64_t streamed_bytes);

}  // namespace quorvex::tools
