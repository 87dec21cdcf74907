#pragma once
// A shell plugin: a named module whose commands the page calls as
// "plugin:<name>|<command>" and whose page interface is a script that
// attaches itself to the bridge object.

#include <string>
#include <string_view>

#include "shell/invoke_call.h"
#include "support/result.h"

namespace quorvex::shell {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;  // "store", "deep-link", "process", "updater"

  // Script run in every page after the bridge script; attaches the plugin's
  // page interface to window.__QUORVEX__ (may be empty).
  virtual std::string page_script() const { return {}; }

  // Called once the application runs (before the setup hook).
  virtual Status start(App& app) { (void)app; return {}; }

  // Handles one command of this plugin; answers the call exactly once.
  // Unknown commands answer "Command plugin:<name>|<command> not found".
  virtual void invoke(std::string_view command, InvokeCall& call) = 0;
};

}  // namespace quorvex::shell
