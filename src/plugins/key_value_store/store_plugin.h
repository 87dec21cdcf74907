#pragma once
// The key-value store plugin ("store"): JSON files in the shell's data
// folder, named by the page ("gateway.json"), each opened once and addressed
// by a resource id.
//
// Commands (arguments → answer):
//   load {path, options?}        → rid (the open store's rid when already loaded)
//   get_store {path}             → rid, or null when not loaded
//   set {rid, key, value}        → null
//   get {rid, key}               → [value, exists]   (value null when missing)
//   has / delete {rid, key}      → bool
//   clear / reset / reload / save {rid} → null
//   keys / values / entries / length {rid}
// options: {"defaults": {...}, "autoSave": bool | number}; autoSave is on by
// default and writes the file after every change (no delay).

#include <filesystem>
#include <memory>
#include <optional>

#include "shell/plugin.h"

namespace quorvex::plugins {

// `data_dir`: the folder holding the store files; by default the shell's
// app_data_dir(), looked up when the plugin starts.
std::unique_ptr<shell::Plugin> make_store_plugin_in(std::optional<std::filesystem::path> data_dir);

}  // namespace quorvex::plugins
