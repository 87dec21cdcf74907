#pragma once
// A temporary folder that holds the application's per-user folders for one test: the folders
// (ports::AppPaths) and the start environment (app::StartEnvironment) point into it, laid out as
// a start with HOME=<path>/home and the XDG data, cache and configuration folders at <path>/data,
// <path>/cache and <path>/config would find them. The process environment is left alone: the
// test hands these to the code it drives.

#include <filesystem>

#include "app/start_environment.h"
#include "ports/app_paths.h"
#include "testing/temp_dir.h"

namespace quorvex::testing {

class TempDataHome {
 public:
  TempDataHome();
  // The folder made in `base` (which must exist) rather than the system's temporary folder: a jail test
  // keeps its home out of /tmp, where every jailed command sees a /tmp of its chat's own.
  explicit TempDataHome(const std::filesystem::path& base);

  const std::filesystem::path& path() const { return dir_.path(); }
  // data <path>/data/Quorvex, cache <path>/cache/Quorvex, configuration <path>/config/Quorvex,
  // home <path>/home, shell <path>/data/dev.quorvex.desktop.
  const ports::AppPaths& app_paths() const { return start_.paths; }
  // The same folders, the desktop's folders <path>/data and <path>/config, default settings.
  const app::StartEnvironment& start_environment() const { return start_; }

 private:
  TempDir dir_;
  app::StartEnvironment start_;
};

}  // namespace quorvex::testing
