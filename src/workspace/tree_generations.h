#pragma once
// The workspace tree generations: one counter per workspace, keyed by the root as text with
// forward slashes (support/watch_key.h). A window reads it now and then; a value other than the one
// it read before tells it that the workspace's file tree changed and is to be fetched again. The
// watcher's start sets it to 1; every handled batch of disk changes and every file or folder the
// app creates, deletes or moves raises it. The application owns one map and hands it to whoever
// changes or reads the counters.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/named_mutex.h"

namespace quorvex::workspace {

class TreeGenerations {
 public:
  TreeGenerations();
  TreeGenerations(const TreeGenerations&) = delete;
  TreeGenerations& operator=(const TreeGenerations&) = delete;

  void set(const std::filesystem::path& root, std::uint64_t generation);
  // Raises the counter by one (a missing one counts from 0; the largest value stays).
  void note_write(const std::filesystem::path& root);
  // 0 for a workspace without a counter.
  std::uint64_t get(const std::filesystem::path& root);

 private:
  NamedMutex<std::map<std::string, std::uint64_t>> counters_;
};

}  // namespace quorvex::workspace
