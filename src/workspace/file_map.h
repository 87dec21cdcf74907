#pragma once
// Snapshots of a folder's text files and what changed between two of them: the change counts of a
// Roduzazed job's folder (its disk pulse) and the short block of lines naming the files created,
// edited and deleted while the job ran.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/stored/disk_pulse.h"
#include "support/result.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {

// "/<relative path>" ("/" between components) -> the file's whole text.
using FileMap = std::unordered_map<std::string, std::string>;

inline constexpr std::uint64_t kFileMapMaxFileBytes = 2 * 1024 * 1024;
inline constexpr std::string_view kNothingChangedOnDisk =
    "Nothing else changed on disk this run. The receipt is the work.";

// The text files of the trimmed root (empty when it names no folder): ignored entries and links are
// skipped, folders entered with their own ".gitignore" rules, files over 2 MiB, with a NUL byte or not
// UTF-8 left out. Errors of the walk are dropped.
FileMap scan_workspace_file_map(std::string_view root);

// Walks one folder into the map, `prefix` its path relative to the scanned root ("" for the root).
// Fails with the system's text when the folder cannot be listed or an entry cannot be read; what was
// taken stays in the map.
Status walk_workspace_dir(const std::filesystem::path& folder, std::string_view prefix, WorkspaceIgnore& ignore,
                          FileMap& map);

// Created, edited and deleted files of the root against the baseline, with the changed line counts.
records::stored::DiskPulse measure_disk_pulse(std::string_view root, const FileMap& baseline);

// "Created (n)", "Edited (n)", "Deleted (n)" headers with "- <path>" lines, at most `limit` paths in
// all, then "(<k> more paths not listed)"; kNothingChangedOnDisk when nothing changed. Paths holding
// the trimmed `exclude` text are left out.
std::string render_file_change_lines(std::string_view root, const FileMap& baseline, std::string_view exclude,
                                     std::size_t limit);

}  // namespace quorvex::workspace
