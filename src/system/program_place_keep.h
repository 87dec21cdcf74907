#pragma once
// Where a program was found outside the folders an agent may write, kept while its file stands as it
// stood: the next search for the same name on the same search path, with the same folders writable,
// answers the kept path without walking the search path again. A file replaced, moved or gone there,
// another search path or another set of writable folders (a folder bound since) looks again; a found
// file whose times have not settled is not kept. Safe from any thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/program_stamp.h"

namespace quorvex::system {

class ProgramPlaceKeep {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // `now` tells when a found file's times have settled (the system's clock unless given).
  explicit ProgramPlaceKeep(Clock now = {}) : now_(std::move(now)) {}

  // find_program_outside's answer, the kept one while it holds.
  std::optional<std::filesystem::path> find(std::string_view name, std::string_view search_path,
                                            const std::vector<std::filesystem::path>& agent_writable);

 private:
  struct Kept {
    std::string name;
    std::string search_path;
    std::vector<std::filesystem::path> agent_writable;
    std::filesystem::path found;
    ProgramStamp stamp;
  };
  ProgramStamp stamp(const std::filesystem::path& path) const;

  Clock now_;
  std::mutex mutex_;
  std::optional<Kept> kept_;
};

}  // namespace quorvex::system
