// The process plugin: lets the page end or relaunch the application.

#include "plugins/plugin_command.h"
#include "plugins/plugins.h"
#include "shell/app.h"

namespace quorvex::plugins {
namespace {

constexpr std::string_view kProcessPageScript = R"JS((function () {
  var q = window.__QUORVEX__;
  if (!q || !q.core) return;
  function invoke(cmd, args) { return q.core.invoke('plugin:process|' + cmd, args || {}); }
  q.process = Object.freeze({
    exit: function (code) { return invoke('exit', { code: code === undefined ? 0 : code }); },
    relaunch: function () { return invoke('restart', {}); }
  });
})();
)JS";

class ProcessPlugin final : public shell::Plugin {
 public:
  std::string_view name() const override { return "process"; }
  std::string page_script() const override { return std::string(kProcessPageScript); }

  void invoke(std::string_view command, shell::InvokeCall& call) override {
    if (command != "exit" && command != "restart") {
      reject_unknown_command(call, name(), command);
      return;
    }
    if (call.app == nullptr) {
      reject(call, "the application is not running");
      return;
    }
    if (command == "restart") {
      // A program that is not there to start is told now, with the app still running.
      if (Status possible = call.app->restart_possible(); !possible.ok()) {
        reject(call, possible.error());
        return;
      }
      // Answer first: the page may not be around to hear it afterwards.
      resolve_json(call, Json(nullptr));
      call.app->restart();
      return;
    }
    const Json& args = call_args(call);
    int code = 0;
    if (args.is_object() && args.contains("code") && !args["code"].is_null()) {
      if (!args["code"].is_number_integer()) {
        reject(call, "invalid type for key code");
        return;
      }
      code = args["code"].get<int>();
    }
    resolve_json(call, Json(nullptr));
    call.app->exit(code);
  }
};

}  // namespace

std::unique_ptr<shell::Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace quorvex::plugins
