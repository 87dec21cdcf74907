#pragma once
// The deep-link plugin ("deep-link"): the deep links the process was started
// with, and those later starts hand over, which reach every window as the
// event "deep-link://new-url" with the list of addresses.
//
// Commands: get_current {} → the start links, or null when there were none.
// When it starts the plugin registers the desktop's URL handler (a failure is
// reported and otherwise ignored) and listens for links from later starts.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/deep_link/desktop_registration.h"
#include "shell/plugin.h"
#include "support/json.h"

namespace quorvex::plugins {

inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

struct DeepLinkPluginOptions {
  std::vector<std::string> schemes;            // lower-case
  std::vector<std::string> process_args;       // without the program path
  std::filesystem::path executable;            // what the desktop entry starts
  std::optional<deep_link::RegistrationPaths> registration;  // nullopt: no registration
  std::optional<std::filesystem::path> socket_path;          // nullopt: no listener
};

std::unique_ptr<shell::Plugin> make_deep_link_plugin_with(DeepLinkPluginOptions options);

// The schemes of the deep-link settings ({"desktop": {"schemes": ["quorvex"]}});
// none when the settings are refused (which is reported).
std::vector<std::string> deep_link_schemes_or_none(const Json& settings);

// The plugin for the settings' schemes and the process arguments (without the
// program path), whose deep links become its current links. It registers the
// program `registration` names (else the running executable) as the URL
// handler at `registration` and listens at `socket_path`; either may be absent.
std::unique_ptr<shell::Plugin> make_deep_link_plugin(const Json& settings,
                                                     std::vector<std::string> process_args,
                                                     std::optional<deep_link::RegistrationPaths> registration,
                                                     std::optional<std::filesystem::path> socket_path);

}  // namespace quorvex::plugins
