#pragma once
// A fresh application data folder for tests that write the bindings file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lanes/chat_lane_persist.h"
#include "testing/temp_data_home.h"

namespace quorvex::lanes {

class LaneDataHome {
 public:
  const std::filesystem::path& root() const { return home_.path(); }
  std::filesystem::path bindings_file() const { return root() / "data" / "Quorvex" / "ChatLanes" / "bindings.json"; }
  bool bindings_file_exists() const { return std::filesystem::exists(bindings_file()); }
  // What the next start would restore.
  lanes::PersistedLanes restored() const { return lanes::load_chat_lane_state(app_paths()); }
  // The application's folders in the data home, for the lanes under test.
  const ports::AppPaths& app_paths() const { return home_.app_paths(); }
  void remove_bindings_file() const { std::filesystem::remove(bindings_file()); }
  // A real folder under the data home (made when missing), by its canonical path: chats bind real folders.
  std::string folder(const std::string& name) const {
    const auto made = std::filesystem::canonical(root()) / name;
    std::filesystem::create_directories(made);
    return made.string();
  }

 private:
  testing::TempDataHome home_;
};

}  // namespace quorvex::lanes
