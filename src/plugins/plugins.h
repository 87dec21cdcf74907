#pragma once
// The shell plugins the application registers: deep link, process,
// key-value store and updater. Each takes its settings object as the
// application context carries it.

#include <memory>
#include <string>
#include <vector>

#include "shell/plugin.h"
#include "support/json.h"

namespace quorvex::plugins {

// settings: {"desktop": {"schemes": ["quorvex"]}}. process_args: the process
// arguments without the program path; deep links among them become the
// plugin's current links.
std::unique_ptr<shell::Plugin> make_deep_link_plugin(const Json& settings, std::vector<std::string> process_args);

// In window mode, before the shell is built: when the arguments carry deep
// links and another instance is running, hands the links to it and returns
// true (this process should then exit 0).
bool forward_deep_links_to_running_instance(const std::vector<std::string>& process_args, const Json& settings);

std::unique_ptr<shell::Plugin> make_process_plugin();
std::unique_ptr<shell::Plugin> make_store_plugin();

// settings: {"endpoints": [...], "pubkey": "...", "dangerousInsecureTransportProtocol": bool, ...}
std::unique_ptr<shell::Plugin> make_updater_plugin(const Json& settings, std::string current_version);

}  // namespace quorvex::plugins
