#include "testing/temp_data_home.h"

#include "app/app_context.h"
#include "ports/data_dirs.h"

namespace quorvex::testing {

TempDataHome::TempDataHome() : TempDataHome(std::filesystem::temp_directory_path()) {}

TempDataHome::TempDataHome(const std::filesystem::path& base) : dir_(base) {
  start_.paths.data = path() / "data" / ports::kProductFolderName;
  start_.paths.cache = path() / "cache" / ports::kProductFolderName;
  start_.paths.config = path() / "config" / ports::kProductFolderName;
  start_.paths.home = path() / "home";
  start_.paths.shell = path() / "data" / app::kBundleIdentifier;
  start_.desktop_data_home = path() / "data";
  start_.desktop_config_home = path() / "config";
}

}  // namespace quorvex::testing
