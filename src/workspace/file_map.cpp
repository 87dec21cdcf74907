#include "workspace/file_map.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "support/line_diff.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

std::uint32_t saturating_add(std::uint32_t total, std::size_t more) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kMax, static_cast<std::uint64_t>(total) + more));
}

// The file's text when it is a regular file of at most 2 MiB (links followed), without NUL bytes and UTF-8.
std::optional<std::string> read_map_text(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > kFileMapMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return std::nullopt;
  if (bytes.find('\0') != std::string::npos || !is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

FileMap current_map(std::string_view root) { return scan_workspace_file_map(root); }

// The coarse wall clock, the one the kernel stamps files' times with.
std::int64_t coarse_now_ns() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return 0;
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

struct ChangedKeys {
  std::vector<std::string> created;
  std::vector<std::string> edited;
  std::vector<std::string> deleted;
};

ChangedKeys changed_keys(const FileMap& current, const FileMap& baseline, std::string_view filter) {
  ChangedKeys keys;
  auto kept = [filter](const std::string& key) {
    return filter.empty() || key.find(filter) == std::string::npos;
  };
  for (const auto& [key, text] : current) {
    if (!kept(key)) continue;
    const auto before = baseline.find(key);
    if (before == baseline.end()) {
      keys.created.push_back(key);
    } else if (before->second != text) {
      keys.edited.push_back(key);
    }
  }
  for (const auto& [key, text] : baseline) {
    if (kept(key) && !current.contains(key)) keys.deleted.push_back(key);
  }
  for (auto* list : {&keys.created, &keys.edited, &keys.deleted}) std::sort(list->begin(), list->end());
  return keys;
}

}  // namespace

void FileTextKeep::begin_scan() {
  met_.clear();
  began_ns_ = coarse_now_ns();
}

void FileTextKeep::end_scan() {
  kept_ = std::move(met_);
  met_.clear();
}

std::optional<std::string> FileTextKeep::text_of(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  const Stamp stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                    static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
  const std::string key = file.string();
  if (auto found = kept_.find(key); found != kept_.end() && found->second.settled && found->second.stamp == stamp) {
    auto& kept = met_[key];
    kept = std::move(found->second);
    kept_.erase(found);
    return kept.text;
  }
  Kept kept{stamp, began_ns_ != 0 && stamp.changed_ns < began_ns_, read_map_text(file)};
  // Changed meanwhile: read anew next time as well.
  if (struct stat after {}; ::stat(file.c_str(), &after) != 0 || nanoseconds(after.st_ctim) != stamp.changed_ns ||
                            static_cast<std::int64_t>(after.st_size) != stamp.size)
    kept.settled = false;
  std::optional<std::string> text = kept.text;
  met_[key] = std::move(kept);
  return text;
}

Status walk_workspace_dir(const fs::path& folder, std::string_view prefix, WorkspaceIgnore& ignore, FileMap& map,
                          FileTextKeep* keep) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return Err(error.message());
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return Err(error.message());
    const fs::path& entry = it->path();
    const std::string name = to_valid_utf8(entry.filename().string());
    const std::string relative = prefix.empty() ? name : std::string(prefix) + "/" + name;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0) continue;
    const bool is_link = S_ISLNK(info.st_mode);
    const bool is_folder = !is_link && S_ISDIR(info.st_mode);
    if (is_ignored_rel_path(ignore, relative, is_folder)) continue;
    if (is_link) continue;
    if (is_folder) {
      const std::size_t levels = ignore.levels.size();
      add_gitignore_dir(ignore, entry, relative);
      (void)walk_workspace_dir(entry, relative, ignore, map, keep);
      ignore.levels.resize(std::max<std::size_t>(levels, 1));
      continue;
    }
    if (auto text = keep ? keep->text_of(entry) : read_map_text(entry)) map["/" + relative] = std::move(*text);
  }
  if (error) return Err(error.message());
  return {};
}

FileMap scan_workspace_file_map(std::string_view root, FileTextKeep* keep) {
  const fs::path folder(trimmed(root));
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return {};
  WorkspaceIgnore ignore = load_workspace_ignore(folder);
  FileMap map;
  if (keep) keep->begin_scan();
  (void)walk_workspace_dir(folder, "", ignore, map, keep);
  if (keep) keep->end_scan();
  return map;
}

records::stored::DiskPulse measure_disk_pulse(std::string_view root, const FileMap& baseline, FileTextKeep* keep) {
  const FileMap current = scan_workspace_file_map(root, keep);
  records::stored::DiskPulse pulse;
  auto add_lines = [&pulse](std::string_view before, std::string_view after) {
    const support::ChangedLines lines = support::count_changed_lines(before, after);
    pulse.added_lines = saturating_add(pulse.added_lines, lines.added);
    pulse.removed_lines = saturating_add(pulse.removed_lines, lines.removed);
  };
  for (const auto& [key, text] : current) {
    const auto before = baseline.find(key);
    if (before == baseline.end()) {
      ++pulse.created;
      add_lines("", text);
    } else if (before->second != text) {
      ++pulse.edited;
      add_lines(before->second, text);
    }
  }
  for (const auto& [key, text] : baseline) {
    if (current.contains(key)) continue;
    ++pulse.deleted;
    add_lines(text, "");
  }
  pulse.files = pulse.created + pulse.edited + pulse.deleted;
  pulse.has_activity = pulse.files != 0 || pulse.added_lines != 0 || pulse.removed_lines != 0;
  return pulse;
}

std::string render_file_change_lines(std::string_view root, const FileMap& baseline, std::string_view exclude,
                                     std::size_t limit) {
  const ChangedKeys keys = changed_keys(current_map(root), baseline, trim_white_space(exclude));
  const std::size_t total = keys.created.size() + keys.edited.size() + keys.deleted.size();
  if (total == 0) return std::string(kNothingChangedOnDisk);
  std::vector<std::string> lines;
  std::size_t listed = 0;
  const std::pair<const char*, const std::vector<std::string>*> groups[] = {
      {"Created", &keys.created}, {"Edited", &keys.edited}, {"Deleted", &keys.deleted}};
  for (const auto& [label, paths] : groups) {
    if (paths->empty() || listed >= limit) continue;
    lines.push_back(std::string(label) + " (" + std::to_string(paths->size()) + ")");
    for (const std::string& path : *paths) {
      if (listed >= limit) break;
      lines.push_back("- " + path);
      ++listed;
    }
  }
  if (listed < total) lines.push_back("(" + std::to_string(total - listed) + " more paths not listed)");
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

}  // namespace quorvex::workspace
