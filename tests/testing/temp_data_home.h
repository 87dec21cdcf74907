#pragma once
// A temporary folder the application's per-user folders point into while it lives: HOME at
// <path>/home, the XDG data, cache and configuration folders at <path>/data, <path>/cache and
// <path>/config, and the Windows variables unset. The variables are restored when it goes.

#include <filesystem>

#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::testing {

class TempDataHome {
 public:
  TempDataHome() {
    env_.set("HOME", (path() / "home").string());
    env_.set("XDG_DATA_HOME", (path() / "data").string());
    env_.set("XDG_CACHE_HOME", (path() / "cache").string());
    env_.set("XDG_CONFIG_HOME", (path() / "config").string());
    for (const char* name : {"APPDATA", "LOCALAPPDATA"}) env_.set(name, std::nullopt);
  }

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  EnvGuard env_;
};

}  // namespace quorvex::testing
