#pragma once
// The running application: windows, the page bridge, events, managed state,
// plugins and the asynchronous runtime. One instance per process in window
// mode (and one per test host).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/hand_off.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"
#include "shell/backend.h"
#include "shell/bridge_script.h"
#include "shell/invoke_call.h"
#include "shell/permissions/permission_table.h"
#include "shell/plugin.h"
#include "shell/state_registry.h"
#include "shell/window_config.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::shell {

struct AppIdentity {
  std::string product_name = "Quorvex";
  std::string identifier;  // bundle identifier; names the shell's data folder
  std::string version;
  // The platform's per-user data folder the shell's data folder is made in ($XDG_DATA_HOME, else
  // ~/.local/share on Linux), as the start-up found it; empty when it is unknown.
  std::filesystem::path data_home;
  // What every window's page is told of Remote Control's addresses (none unless the settings name them).
  bridge::RemoteControlAddresses remote_control;
  // The maker's analytics service ("https://host[:port]") every window's page reports its lifecycle
  // events to; none: the page sends none.
  std::optional<std::string> analytics_url;
};

enum class RunEvent { Ready, ExitRequested, Exit };

class App {
 public:
  App(std::unique_ptr<shell::Backend> backend, AppIdentity identity,
      runtime::RuntimeOptions runtime_options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppIdentity& identity() const { return identity_; }
  StateRegistry& state() { return state_; }
  runtime::Runtime& runtime() { return *runtime_; }
  // Owns every task that answers a command call; shutdown cancels and awaits them.
  runtime::TaskGroup& call_tasks() { return *call_tasks_; }
  // Runs the bodies of synchronous commands off the main thread, one at a
  // time in the order the calls came, so their answers keep that order.
  const runtime::SerialExecutor& call_lane() const { return *call_lane_; }
  shell::Backend& backend() { return *backend_; }

  // ---- building (before run) ----
  void add_plugin(std::unique_ptr<Plugin> plugin);
  void set_invoke_handler(InvokeHandler handler);
  void set_menu_handler(std::function<void(App&, const std::string& id)> handler);
  void set_setup_hook(std::function<Status(App&)> hook);
  void set_run_event_handler(std::function<void(App&, RunEvent)> handler);
  void set_window_event_handler(const std::string& label,
                                std::function<void(App&, shell::WindowEventKind)> handler);

  // Runs the event loop with the given windows created at start; returns the
  // exit code. The setup hook runs once the loop is ready; a setup hook error
  // is fatal.
  int run(const std::vector<WindowConfig>& startup_windows);

  // ---- windows ----
  Status create_window(const WindowConfig& config);
  std::vector<std::string> window_labels() const;
  bool has_window(const std::string& label) const;

  // ---- commands ----
  // Routes one call: "plugin:<name>|<cmd>" to the plugin (after the
  // permission check), anything else to the invoke handler; a call nobody
  // takes is rejected with "Command <name> not found", one the permission
  // table does not grant with "Command <name> not allowed by ACL".
  void dispatch(InvokeCall call);

  // A message posted by a document of a window through the bridge ({"id","cmd","args"}).
  void on_page_message(const PageSender& sender, const std::string& message);

  // ---- events ----
  // Emit to all windows, or addressed to one window (every window still
  // receives it; the page filters). A failed emit is reported, never thrown.
  Status emit(const std::string& event, const Json& payload);
  Status emit_to(const std::string& label, const std::string& event, const Json& payload);

  // ---- platform services ----
  void run_on_main_thread(std::function<void()> work);
  // Runs work on the main thread and waits for its result (runs inline when
  // already on the main thread). It blocks the caller: never from a runtime
  // worker (a task awaits run_on_main_thread_async instead).
  template <class F>
  auto run_on_main_thread_sync(F work) -> decltype(work());
  // Runs work on the main thread and resumes the awaiting task with its
  // result, holding no thread meanwhile; nullopt when the main loop dropped
  // the work unrun (it had ended).
  template <class F>
  auto run_on_main_thread_async(F work) -> runtime::Task<std::optional<decltype(work())>>;

  // The shell's own data folder: the identity's data_home joined with the
  // identifier.
  Result<std::filesystem::path> app_data_dir() const;

  // Asks the application to end: the run-event handler sees ExitRequested on
  // the main thread (once per process), then the event loop stops and run()
  // returns `code`. Callable from any thread; the request is queued on the
  // loop, so work already under way (the setup hook, the Ready event) ends first.
  void exit(int code);
  // Ends the application like exit(0), marked as a restart: whoever runs the App starts the
  // program again once run() has returned and the App is destroyed (app/relaunch.h), so the new
  // instance never overlaps the old one.
  void restart();
  bool restart_requested() const;
  // Whether a restart can start the program again, as the check set_restart_check gave says (its
  // error says why not); without one, it cannot.
  Status restart_possible() const;
  void set_restart_check(std::function<Status()> check);

  // The full script injected into the page of window `label`: the bridge
  // (which carries the label), then each plugin's script. create_window hands
  // it to the backend; a plugin added later applies to windows created later.
  std::string page_scripts_for(const std::string& label) const;
  // The same for a page whose window label is unknown (the label reads "").
  std::string page_scripts() const;

 private:
  void finish_exit(int code);  // main thread: ExitRequested (once), then the loop stops

  AppIdentity identity_;
  std::unique_ptr<shell::Backend> backend_;
  std::unique_ptr<runtime::Runtime> runtime_;
  std::unique_ptr<runtime::TaskGroup> call_tasks_;
  std::optional<runtime::SerialExecutor> call_lane_;  // goes before the runtime whose pool it runs on
  StateRegistry state_;
  // Which plugin commands the pages may call, built with the application and never changed.
  const permissions::PermissionTable permissions_;
  struct Handlers;
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace quorvex::shell

#include "shell/app_inl.h"
