#include "ports/data_dirs.h"

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "support/text.h"

namespace quorvex::ports {
namespace {

// The variable's value when it exists and is valid UTF-8; an empty value
// counts as set.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// The first set variable joined with the product folder, else HOME joined
// with `home_subfolders` and the product folder.
Result<std::filesystem::path> folder_from(std::initializer_list<const char*> variables,
                                          std::initializer_list<const char*> home_subfolders) {
  for (const char* name : variables) {
    if (auto value = env_value(name)) return std::filesystem::path(*value) / kProductFolderName;
  }
  auto home = env_value("HOME");
  if (!home) return Err("environment variable not found");
  std::filesystem::path folder(*home);
  for (const char* part : home_subfolders) folder /= part;
  return folder / kProductFolderName;
}

// The variable when it holds an absolute path, else HOME joined with `home_subfolders`.
Result<std::filesystem::path> absolute_or_home(const char* variable,
                                               std::initializer_list<const char*> home_subfolders) {
  if (auto value = env_value(variable); value && std::filesystem::path(*value).is_absolute()) {
    return std::filesystem::path(*value);
  }
  auto home = env_value("HOME");
  if (!home || home->empty()) return Err(std::string("neither ") + variable + " nor HOME is set");
  std::filesystem::path folder(*home);
  for (const char* part : home_subfolders) folder /= part;
  return folder;
}

}  // namespace

Result<std::filesystem::path> app_cache_dir() {
  return folder_from({"LOCALAPPDATA", "APPDATA", "XDG_CACHE_HOME"}, {".cache"});
}

Result<std::filesystem::path> app_data_dir() {
  return folder_from({"APPDATA", "LOCALAPPDATA", "XDG_DATA_HOME"}, {".local", "share"});
}

Result<std::filesystem::path> cli_config_dir() {
  return folder_from({"APPDATA", "XDG_CONFIG_HOME"}, {".config"});
}

Result<std::filesystem::path> desktop_data_home() {
  return absolute_or_home("XDG_DATA_HOME", {".local", "share"});
}

Result<std::filesystem::path> desktop_config_home() {
  return absolute_or_home("XDG_CONFIG_HOME", {".config"});
}

std::optional<std::filesystem::path> user_runtime_dir() {
  auto value = env_value("XDG_RUNTIME_DIR");
  if (!value || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace quorvex::ports
