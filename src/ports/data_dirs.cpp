#include "ports/data_dirs.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/text.h"

namespace quorvex::ports {
namespace {

// The first set variable joined with the product folder, else HOME joined
// with `home_subfolders` and the product folder.
Result<std::filesystem::path> folder_from(const EnvironmentVariables& env,
                                          std::initializer_list<const char*> variables,
                                          std::initializer_list<const char*> home_subfolders) {
  for (const char* name : variables) {
    if (auto value = env.get(name)) return std::filesystem::path(*value) / kProductFolderName;
  }
  auto home = env.get("HOME");
  if (!home) return Err(kFolderUnknownError);
  std::filesystem::path folder(*home);
  for (const char* part : home_subfolders) folder /= part;
  return folder / kProductFolderName;
}

// The variable when it holds an absolute path, else HOME joined with `home_subfolders`.
Result<std::filesystem::path> absolute_or_home(const EnvironmentVariables& env, const char* variable,
                                               std::initializer_list<const char*> home_subfolders) {
  if (auto value = env.get(variable); value && std::filesystem::path(*value).is_absolute()) {
    return std::filesystem::path(*value);
  }
  auto home = env.get("HOME");
  if (!home || home->empty()) return Err(std::string("neither ") + variable + " nor HOME is set");
  std::filesystem::path folder(*home);
  for (const char* part : home_subfolders) folder /= part;
  return folder;
}

std::filesystem::path or_empty(const Result<std::filesystem::path>& folder) {
  return folder.ok() ? *folder : std::filesystem::path();
}

std::optional<std::string> non_blank(const EnvironmentVariables& env, const char* name) {
  auto value = env.get(name);
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

// The files git reads as the user's own configuration, and the attributes file it reads by default,
// as git finds them from the environment; the ones of both places when the variable and the home name
// different ones (a terminal of the user's may not have the variable the app was started with).
void add_git_user_files(const EnvironmentVariables& env, AppPaths& paths) {
  std::vector<std::filesystem::path> configs;
  std::vector<std::filesystem::path> attributes;
  auto absolute = [&](const char* name) -> std::optional<std::filesystem::path> {
    auto value = env.get(name);
    if (!value || value->empty() || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
    return std::filesystem::path(*value).lexically_normal();
  };
  if (!paths.home.empty()) {
    configs.push_back(paths.home / ".gitconfig");
    configs.push_back(paths.home / ".config" / "git" / "config");
    attributes.push_back(paths.home / ".config" / "git" / "attributes");
  }
  if (auto config_home = absolute("XDG_CONFIG_HOME")) {
    configs.push_back(*config_home / "git" / "config");
    attributes.push_back(*config_home / "git" / "attributes");
  }
  if (auto global = absolute("GIT_CONFIG_GLOBAL")) configs.push_back(*global);
  configs.emplace_back("/etc/gitconfig");
  if (auto system = absolute("GIT_CONFIG_SYSTEM")) configs.push_back(*system);
  for (auto* list : {&configs, &attributes}) {
    for (std::filesystem::path& each : *list) {
      if (std::find(paths.git_configs.begin(), paths.git_configs.end(), each) != paths.git_configs.end()) continue;
      if (std::find(paths.git_attributes.begin(), paths.git_attributes.end(), each) != paths.git_attributes.end()) continue;
      (list == &configs ? paths.git_configs : paths.git_attributes).push_back(std::move(each));
    }
  }
}

}  // namespace

Result<std::filesystem::path> app_cache_dir(const EnvironmentVariables& env) {
  return folder_from(env, {"LOCALAPPDATA", "APPDATA", "XDG_CACHE_HOME"}, {".cache"});
}

Result<std::filesystem::path> app_data_dir(const EnvironmentVariables& env) {
  return folder_from(env, {"APPDATA", "LOCALAPPDATA", "XDG_DATA_HOME"}, {".local", "share"});
}

Result<std::filesystem::path> cli_config_dir(const EnvironmentVariables& env) {
  return folder_from(env, {"APPDATA", "XDG_CONFIG_HOME"}, {".config"});
}

Result<std::filesystem::path> desktop_data_home(const EnvironmentVariables& env) {
  return absolute_or_home(env, "XDG_DATA_HOME", {".local", "share"});
}

Result<std::filesystem::path> desktop_config_home(const EnvironmentVariables& env) {
  return absolute_or_home(env, "XDG_CONFIG_HOME", {".config"});
}

std::optional<std::filesystem::path> user_runtime_dir(const EnvironmentVariables& env) {
  auto value = env.get("XDG_RUNTIME_DIR");
  if (!value || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
  return std::filesystem::path(*value);
}

AppPaths app_paths_from(const EnvironmentVariables& env) {
  AppPaths paths;
  paths.data = or_empty(app_data_dir(env));
  paths.cache = or_empty(app_cache_dir(env));
  paths.config = or_empty(cli_config_dir(env));
  paths.home = env.get("HOME").value_or("");
  add_git_user_files(env, paths);
  return paths;
}

AppSettings app_settings_from(const EnvironmentVariables& env) {
  AppSettings settings;
  settings.search_path = env.get("PATH");
  settings.terminal = non_blank(env, "TERMINAL");
  settings.openrouter_url = non_blank(env, "QUORVEX_OPENROUTER_URL");
  settings.house_base_url = non_blank(env, "QUORVEX_HOUSE_BASE_URL");
  settings.owner_catalog_host = non_blank(env, "QUORVEX_OWNER_CATALOG_HOST");
  settings.update_endpoint = env.get("QUORVEX_UPDATE_ENDPOINT");
  settings.update_public_key = non_blank(env, "QUORVEX_UPDATE_PUBLIC_KEY");
  settings.analytics_url = non_blank(env, "QUORVEX_ANALYTICS_URL");
  settings.referral_url = non_blank(env, "QUORVEX_REFERRAL_URL");
  settings.remote_broker_url = non_blank(env, "QUORVEX_REMOTE_BROKER_URL");
  settings.remote_registry_url = non_blank(env, "QUORVEX_REMOTE_REGISTRY_URL");
  settings.remote_page_url = non_blank(env, "QUORVEX_REMOTE_PAGE_URL");
  settings.glimmerod_url = non_blank(env, "QUORVEX_GLIMMEROD_URL");
  settings.whiteboard_url = non_blank(env, "QUORVEX_WHITEBOARD_URL");
  settings.duckduckgo_url = non_blank(env, "QUORVEX_DUCKDUCKGO_URL");
  settings.mcp_builder = non_blank(env, "QUORVEX_MCP_BUILDER");
  settings.provider_stall_ms = non_blank(env, "QUORVEX_PROVIDER_STALL_MS");
  settings.provider_reply_limit_bytes = non_blank(env, "QUORVEX_PROVIDER_REPLY_LIMIT_BYTES");
  settings.provider_reply_limit_ms = non_blank(env, "QUORVEX_PROVIDER_REPLY_LIMIT_MS");
  settings.agent_browser_headless = non_blank(env, "QUORVEX_AGENT_BROWSER_HEADLESS");
  settings.peer_ports = non_blank(env, "QUORVEX_PEER_PORTS");
  settings.web_service_url = non_blank(env, "QUORVEX_WEB_SERVICE_URL");
  settings.download_page_url = non_blank(env, "QUORVEX_DOWNLOAD_PAGE_URL");
  settings.gateway_time_scale = non_blank(env, "QUORVEX_GATEWAY_TIME_SCALE");
  settings.audio_time_scale = non_blank(env, "QUORVEX_AUDIO_TIME_SCALE");
  return settings;
}

}  // namespace quorvex::ports
