#pragma once
// A fresh application data folder for tests that write the bindings file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "state/chat_lane_persist.h"
#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::lanes {

class LaneDataHome {
 public:
  LaneDataHome() {
    env_.set("APPDATA", std::nullopt);
    env_.set("LOCALAPPDATA", std::nullopt);
    env_.set("XDG_DATA_HOME", (dir_.path() / "data").string());
    env_.set("XDG_CACHE_HOME", (dir_.path() / "cache").string());
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path bindings_file() const { return dir_.path() / "data" / "Quorvex" / "ChatLanes" / "bindings.json"; }
  bool bindings_file_exists() const { return std::filesystem::exists(bindings_file()); }
  // What the next start would restore.
  state::PersistedLanes restored() const { return state::load_chat_lane_state(); }
  void remove_bindings_file() const { std::filesystem::remove(bindings_file()); }

 private:
  testing::TempDir dir_;
  testing::EnvGuard env_;
};

}  // namespace quorvex::lanes
