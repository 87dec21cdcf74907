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

// The deep-link plugin takes its folders from start-up: deep_link/deep_link_plugin.h.

std::unique_ptr<shell::Plugin> make_process_plugin();
std::unique_ptr<shell::Plugin> make_store_plugin();

// settings: {"endpoints": [...], "pubkey": "...", "dangerousInsecureTransportProtocol": bool, ...}
std::unique_ptr<shell::Plugin> make_updater_plugin(const Json& settings, std::string current_version);

}  // namespace quorvex::plugins
