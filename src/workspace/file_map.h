#pragma once
// Snapshots of a folder's text files and what changed between two of them: the change counts of a
// Roduzazed job's folder (its disk pulse) and the short block of lines naming the files created,
// edited and deleted while the job ran.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// What a scan read of each file, with the file's status then, so that the next scan of the folder reads
// again only what may have changed: a file whose device, inode, size, modification and change times are
// those it had is taken as read, when its change time was before the scan that read it began (a write
// within the clock's tick of that scan, which the times could not tell apart, is read anew). Not shared
// between threads; one scan at a time.
class FileTextKeep {
 public:
  // The file's text as read_map_text gives it, from the keep when its status stands.
  std::optional<std::string> text_of(const std::filesystem::path& file);
  // A scan begins: what the last scan did not meet is forgotten at its end.
  void begin_scan();
  void end_scan();

 private:
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Kept {
    Stamp stamp;
    bool settled = false;  // changed before the scan that read it began
    std::optional<std::string> text;
  };
  std::unordered_map<std::string, Kept> kept_;  // by the file's path as walked
  std::unordered_map<std::string, Kept> met_;   // this scan's
  std::int64_t began_ns_ = 0;
};

// The text files of the trimmed root (empty when it names no folder): ignored entries and links are
// skipped, folders entered with their own ".gitignore" rules, files over 2 MiB, with a NUL byte or not
// UTF-8 left out. Errors of the walk are dropped. With a keep, files whose status stands since its last
// scan are not read again.
FileMap scan_workspace_file_map(std::string_view root, FileTextKeep* keep = nullptr);

// Walks one folder into the map, `prefix` its path relative to the scanned root ("" for the root).
// Fails with the system's text when the folder cannot be listed or an entry cannot be read; what was
// taken stays in the map.
Status walk_workspace_dir(const std::filesystem::path& folder, std::string_view prefix, WorkspaceIgnore& ignore,
                          FileMap& map, FileTextKeep* keep = nullptr);

// Created, edited and deleted files of the root against the baseline, with the changed line counts.
records::stored::DiskPulse measure_disk_pulse(std::string_view root, const FileMap& baseline,
                                              FileTextKeep* keep = nullptr);

// "Created (n)", "Edited (n)", "Deleted (n)" headers with "- <path>" lines, at most `limit` paths in
// all, then "(<k> more paths not listed)"; kNothingChangedOnDisk when nothing changed. Paths holding
// the trimmed `exclude` text are left out.
std::string render_file_change_lines(std::string_view root, const FileMap& baseline, std::string_view exclude,
                                     std::size_t limit);

}  // namespace quorvex::workspace
