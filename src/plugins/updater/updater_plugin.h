#pragma once
// The updater plugin ("updater"). Network and disk work runs off the calling
// thread (the application's blocking pool).
//
// Commands (arguments → answer):
//   check {headers?, timeout?}               → null, or {rid, currentVersion, version, date, body}
//   download {rid, headers?, timeout?}       → null once the package is fetched and its signature verified
//   install {rid}                            → null once the downloaded package replaced the executable
//   download_and_install {rid, headers?, timeout?} → both
// headers: [[name, value], ...] or {name: value}; timeout: milliseconds.

#include <functional>
#include <memory>

#include "plugins/updater/updater.h"
#include "shell/plugin.h"

namespace quorvex::plugins {

struct UpdaterPluginOptions {
  updater::UpdaterSettings settings;
  updater::UpdaterEnvironment environment;
  // Runs blocking work somewhere else; empty: the application's blocking pool.
  std::function<void(std::function<void()>)> run_blocking;
};

std::unique_ptr<shell::Plugin> make_updater_plugin_with(UpdaterPluginOptions options);

}  // namespace quorvex::plugins
