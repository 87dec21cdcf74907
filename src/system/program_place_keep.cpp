#include "system/program_place_keep.h"

#include <utility>

#include "system/program_search.h"

namespace quorvex::system {

ProgramStamp ProgramPlaceKeep::stamp(const std::filesystem::path& path) const {
  return program_stamp(path, now_ ? now_() : std::chrono::system_clock::now());
}

std::optional<std::filesystem::path> ProgramPlaceKeep::find(std::string_view name, std::string_view search_path,
                                                            const std::vector<std::filesystem::path>& agent_writable) {
  std::optional<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
  }
  if (kept && kept->name == name && kept->search_path == search_path && kept->agent_writable == agent_writable &&
      stamp(kept->found) == kept->stamp) {
    return kept->found;
  }
  const WritableFolders writable(agent_writable);
  std::optional<std::filesystem::path> found = find_program_outside(name, search_path, writable);
  if (!found) return found;
  // The stamp kept is one the file had on both sides of a look that found it outside the writable
  // folders: a link retargeted meanwhile is not kept.
  ProgramStamp found_stamp = stamp(*found);
  const bool outside = !writable.hold(*found);
  const bool unchanged = stamp(*found) == found_stamp;
  std::lock_guard lock(mutex_);
  if (found_stamp.settled && outside && unchanged) {
    kept_ = Kept{std::string(name), std::string(search_path), agent_writable, *found, std::move(found_stamp)};
  } else {
    kept_.reset();
  }
  return found;
}

}  // namespace quorvex::system
