#include "shell/app.h"

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <variant>

#include "shell/bridge_protocol.h"
#include "shell/bridge_script.h"
#include "shell/permissions/application_permissions.h"
#include "support/diag.h"
#include "support/fatal.h"
#include "support/json_dump.h"
#include "support/text.h"

namespace quorvex::shell {

using WindowEventHandler = std::function<void(App&, shell::WindowEventKind)>;

struct App::Handlers {
  mutable std::mutex mutex;
  InvokeHandler invoke;
  std::function<void(App&, const std::string&)> menu;
  std::function<Status(App&)> setup;
  std::function<void(App&, RunEvent)> run_event;
  std::map<std::string, WindowEventHandler> window_events;
  std::vector<std::shared_ptr<Plugin>> plugins;
  bool started = false;         // the loop is ready and plugins have been started
  bool exit_requested = false;  // ExitRequested has been delivered (main thread only)
  std::atomic<bool> restart{false};
  std::function<Status()> restart_check;  // whether a restart can start the program again
};

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::string not_found(const std::string& key) { return "Command " + key + " not found"; }

// A JSON member of an object argument, or nullptr.
const Json* member(const InvokeArgs& args, const char* key) {
  const Json* object = std::get_if<Json>(&args);
  if (object == nullptr || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

Result<std::string> string_arg(const InvokeArgs& args, const char* key, const char* command) {
  const Json* value = member(args, key);
  if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    return Err(std::string("invalid args `") + key + "` for command `" + command + "`: expected a non-empty string");
  }
  return value->get<std::string>();
}

permissions::PermissionTable built_permission_table() {
  auto table = permissions::application_permission_table();
  if (!table.ok()) fatal("the permission table cannot be built: " + table.error());
  return std::move(*table);
}

}  // namespace

App::App(std::unique_ptr<shell::Backend> backend, AppIdentity identity, runtime::RuntimeOptions runtime_options)
    : identity_(std::move(identity)),
      backend_(std::move(backend)),
      runtime_(std::make_unique<runtime::Runtime>(runtime_options)),
      call_tasks_(std::make_unique<runtime::TaskGroup>(*runtime_, "command calls")),
      call_lane_(runtime_->serial_executor()),
      permissions_(built_permission_table()),
      handlers_(std::make_unique<Handlers>()) {
  if (!backend_) fatal("the application needs a window backend");
}

App::~App() {
  // Tasks may hold the App by reference: stop them before anything else goes.
  runtime_->shutdown();
  call_tasks_.reset();
  call_lane_.reset();
  handlers_.reset();
  // The managed states hold the runtime's executors (strands on its blocking pool, timers on its
  // workers), whose destruction reaches into the runtime's contexts: they go while those still exist.
  state_.clear();
  runtime_.reset();
  backend_.reset();
}

// ---- building ----

void App::add_plugin(std::unique_ptr<Plugin> plugin) {
  if (!plugin) return;
  std::shared_ptr<Plugin> shared(std::move(plugin));
  bool start_now = false;
  {
    std::lock_guard<std::mutex> lock(handlers_->mutex);
    for (const auto& existing : handlers_->plugins) {
      if (existing->name() == shared->name()) {
        diag::line(diag::kDesktop, "plugin " + std::string(shared->name()) + " is already registered; the second is ignored");
        return;
      }
    }
    handlers_->plugins.push_back(shared);
    start_now = handlers_->started;
  }
  if (start_now) {
    auto started = shared->start(*this);
    if (!started.ok()) {
      diag::line(diag::kDesktop, "plugin " + std::string(shared->name()) + " failed to start: " + started.error());
    }
  }
}

void App::set_invoke_handler(InvokeHandler handler) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  handlers_->invoke = std::move(handler);
}

void App::set_menu_handler(std::function<void(App&, const std::string& id)> handler) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  handlers_->menu = std::move(handler);
}

void App::set_setup_hook(std::function<Status(App&)> hook) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  handlers_->setup = std::move(hook);
}

void App::set_run_event_handler(std::function<void(App&, RunEvent)> handler) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  handlers_->run_event = std::move(handler);
}

void App::set_window_event_handler(const std::string& label,
                                   std::function<void(App&, shell::WindowEventKind)> handler) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  if (handler) {
    handlers_->window_events[label] = std::move(handler);
  } else {
    handlers_->window_events.erase(label);
  }
}

// ---- running ----

namespace {

template <class F>
F copy_under(std::mutex& mutex, const F& f) {
  std::lock_guard<std::mutex> lock(mutex);
  return f;
}

}  // namespace

int App::run(const std::vector<WindowConfig>& startup_windows) {
  shell::BackendCallbacks callbacks;
  callbacks.on_page_message = [this](PageSender sender, std::string message) { on_page_message(sender, message); };
  callbacks.on_menu = [this](const std::string& menu_id) {
    auto handler = copy_under(handlers_->mutex, handlers_->menu);
    if (handler) handler(*this, menu_id);
  };
  callbacks.on_window_event = [this](const std::string& label, shell::WindowEventKind kind) {
    WindowEventHandler handler;
    {
      std::lock_guard<std::mutex> lock(handlers_->mutex);
      auto it = handlers_->window_events.find(label);
      if (it != handlers_->window_events.end()) {
        handler = it->second;
        // A destroyed window's label may be reused by a later window.
        if (kind == shell::WindowEventKind::Destroyed) handlers_->window_events.erase(it);
      }
    }
    if (handler) handler(*this, kind);
  };
  // The platform asks on the main thread and may stop its loop right after
  // this returns: the clean-up runs now, not queued behind other work.
  callbacks.on_exit_requested = [this] { finish_exit(0); };
  backend_->set_callbacks(std::move(callbacks));

  int code = backend_->run([this, &startup_windows] {
    std::vector<std::shared_ptr<Plugin>> plugins;
    {
      std::lock_guard<std::mutex> lock(handlers_->mutex);
      handlers_->started = true;
      plugins = handlers_->plugins;
    }
    for (const auto& plugin : plugins) {
      auto started = plugin->start(*this);
      if (!started.ok()) {
        diag::line(diag::kDesktop, "plugin " + std::string(plugin->name()) + " failed to start: " + started.error());
      }
    }
    for (const auto& window : startup_windows) {
      auto created = create_window(window);
      if (!created.ok()) fatal("error while creating window " + window.label + ": " + created.error());
    }
    auto setup = copy_under(handlers_->mutex, handlers_->setup);
    if (setup) {
      auto result = setup(*this);
      if (!result.ok()) fatal("error while running setup hook: " + result.error());
    }
    auto on_run_event = copy_under(handlers_->mutex, handlers_->run_event);
    if (on_run_event) on_run_event(*this, RunEvent::Ready);
  });

  auto on_run_event = copy_under(handlers_->mutex, handlers_->run_event);
  if (on_run_event) on_run_event(*this, RunEvent::Exit);
  runtime_->shutdown();
  return code;
}

void App::exit(int code) {
  backend_->run_on_main_thread([this, code] { finish_exit(code); });
}

void App::finish_exit(int code) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(handlers_->mutex);
    first = !handlers_->exit_requested;
    handlers_->exit_requested = true;
  }
  if (first) {
    auto on_run_event = copy_under(handlers_->mutex, handlers_->run_event);
    if (on_run_event) on_run_event(*this, RunEvent::ExitRequested);
  }
  backend_->request_exit(code);
}

void App::restart() {
  handlers_->restart = true;
  exit(0);
}

bool App::restart_requested() const { return handlers_->restart.load(); }

Status App::restart_possible() const {
  auto check = copy_under(handlers_->mutex, handlers_->restart_check);
  if (!check) return Err("this application cannot start itself again");
  return check();
}

void App::set_restart_check(std::function<Status()> check) {
  std::lock_guard<std::mutex> lock(handlers_->mutex);
  handlers_->restart_check = std::move(check);
}

// ---- windows ----

Status App::create_window(const WindowConfig& config) {
  if (config.label.empty()) return Err("a window needs a label");
  return backend_->create_window(config, page_scripts_for(config.label));
}

std::vector<std::string> App::window_labels() const { return backend_->window_labels(); }

bool App::has_window(const std::string& label) const { return backend_->has_window(label); }

// ---- commands ----

namespace {

void invoke_event_module(App& app, std::string_view command, InvokeCall& call) {
  const std::string key = "plugin:event|" + std::string(command);
  if (command != "emit" && command != "emit_to") {
    call.responder.reject_message(not_found(key));
    return;
  }
  auto event = string_arg(call.args, "event", std::string(command).c_str());
  if (!event.ok()) {
    call.responder.reject_message(event.error());
    return;
  }
  const Json* payload = member(call.args, "payload");
  Json value = payload == nullptr ? Json(nullptr) : *payload;
  Status sent;
  if (command == "emit") {
    sent = app.emit(*event, value);
  } else {
    auto target = string_arg(call.args, "target", "emit_to");
    if (!target.ok()) {
      call.responder.reject_message(target.error());
      return;
    }
    sent = app.emit_to(*target, *event, value);
  }
  if (sent.ok()) {
    call.responder.resolve_json_text("null");
  } else {
    call.responder.reject_message(sent.error());
  }
}

}  // namespace

void App::dispatch(InvokeCall call) {
  call.app = this;
  const std::string name = call.command;
  try {
    if (auto refusal = permissions::refusal_of(permissions_, name, {call.window_label, call.context})) {
      call.responder.reject_message(*refusal);
      return;
    }
    if (std::string_view(name).starts_with(kPluginPrefix)) {
      auto bar = name.find('|', kPluginPrefix.size());
      if (bar == std::string::npos) {
        call.responder.reject_message(not_found(name));
        return;
      }
      std::string plugin_name = name.substr(kPluginPrefix.size(), bar - kPluginPrefix.size());
      std::string command = name.substr(bar + 1);
      if (plugin_name == "event") {
        invoke_event_module(*this, command, call);
        return;
      }
      // The application module answers one question: the running version.
      if (plugin_name == "app") {
        if (command == "version") {
          call.responder.resolve_json_text(Json(identity_.version).dump());
        } else {
          call.responder.reject_message(not_found(name));
        }
        return;
      }
      std::shared_ptr<Plugin> plugin;
      {
        std::lock_guard<std::mutex> lock(handlers_->mutex);
        for (const auto& candidate : handlers_->plugins) {
          if (candidate->name() == plugin_name) plugin = candidate;
        }
      }
      if (!plugin) {
        call.responder.reject_message(not_found(name));
        return;
      }
      plugin->invoke(command, call);
      return;
    }

    auto handler = copy_under(handlers_->mutex, handlers_->invoke);
    bool taken = handler && handler(call);
    if (!taken) {
      if (call.responder.valid() && !call.responder.answered()) {
        call.responder.reject_message(not_found(name));
      } else {
        diag::line(diag::kDesktop, "the invoke handler declined " + name + " after taking its call");
      }
    }
  } catch (const std::exception& error) {
    // A handler that throws must not take the loop down; its call still gets an answer.
    diag::line(diag::kDesktop, "command " + name + " failed: " + error.what());
    if (call.responder.valid() && !call.responder.answered()) call.responder.reject_message(error.what());
  }
}

void App::on_page_message(const PageSender& sender, const std::string& message) {
  const std::string& label = sender.label;
  const bool remote = sender.context != permissions::CallContext::Local;
  if (remote && !sender.reply) {
    diag::line(diag::kDesktop, "dropped a page message from a document in window " + label + ": it cannot be answered");
    return;
  }
  auto read = bridge::read_page_message(message);
  if (auto* refused = std::get_if<bridge::PageMessageError>(&read)) {
    diag::line(diag::kDesktop, "dropped a page message from window " + label + ": " + refused->reason);
    if (remote) {
      sender.reply(false, refused->reason);
    } else if (refused->id) {
      backend_->settle_call(label, sender.document, *refused->id, Answer{false, Json(refused->reason).dump()});
    }
    return;
  }
  auto& page_call = std::get<bridge::PageCall>(read);
  InvokeCall call;
  call.command = std::move(page_call.command);
  call.args = std::move(page_call.args);
  call.window_label = label;
  call.context = sender.context;
  call.app = this;
  if (remote) {
    // The document has no bridge: its answer goes back to it alone, never into the window's page.
    call.responder = Responder([reply = sender.reply](Answer answer) {
      if (answer.ok) {
        reply(true, std::move(answer.json_text));
        return;
      }
      Json error = Json::parse(answer.json_text, nullptr, false);
      reply(false, error.is_string() ? error.get<std::string>() : answer.json_text);
    });
  } else {
    shell::Backend* backend = backend_.get();
    call.responder = Responder([backend, label, document = sender.document, id = page_call.id](Answer answer) {
      backend->settle_call(label, document, id, std::move(answer));
    });
  }
  dispatch(std::move(call));
}

// ---- events ----

namespace {

// The buffer an emitting thread writes its events' payload texts in, kept between events (one grown past a
// bound by a rare large event is given back after it); an event emitted while the thread's is lent out
// (from within a delivery) writes in one of its own.
class PayloadText {
 public:
  PayloadText() : text_(lent() ? own_ : kept()) {
    if (&text_ == &kept()) lent() = true;
    text_.clear();
  }
  ~PayloadText() {
    if (&text_ != &kept()) return;
    if (text_.capacity() > kKeptCapacity) std::string().swap(text_);
    lent() = false;
  }
  PayloadText(const PayloadText&) = delete;
  PayloadText& operator=(const PayloadText&) = delete;

  std::string& text() { return text_; }

 private:
  static constexpr std::size_t kKeptCapacity = std::size_t(1) << 20;
  static std::string& kept() {
    thread_local std::string text;
    return text;
  }
  static bool& lent() {
    thread_local bool lent = false;
    return lent;
  }

  std::string own_;
  std::string& text_;
};

}  // namespace

Status App::emit(const std::string& event, const Json& payload) { return emit_to(std::string(), event, payload); }

Status App::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (event.empty()) return Err("an event needs a name");
  // The payload's text is written once here, and checked as it is written; the backend sends that text.
  {
    PayloadText text;
    if (append_exact_json_dump(text.text(), payload)) {
      backend_->deliver_event(shell::EventView(event, label, payload, &text.text()));
      return {};
    }
  }
  if (auto checked = to_json_text(payload); !checked.ok()) return Err(checked.error());
  backend_->deliver_event(shell::EventView(event, label, payload));
  return {};
}

// ---- platform services ----

void App::run_on_main_thread(std::function<void()> work) { backend_->run_on_main_thread(std::move(work)); }

Result<std::filesystem::path> App::app_data_dir() const {
  const std::string& id = identity_.identifier;
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) {
    return Err("the application identifier cannot name a data folder: \"" + id + "\"");
  }
  if (identity_.data_home.empty()) {
    return Err("the application data folder is unknown: neither XDG_DATA_HOME nor HOME is set");
  }
  return identity_.data_home / id;
}

std::string App::page_scripts_for(const std::string& label) const {
  std::string scripts = bridge::bridge_script(label, identity_.remote_control, identity_.analytics_url);
  std::vector<std::shared_ptr<Plugin>> plugins;
  {
    std::lock_guard<std::mutex> lock(handlers_->mutex);
    plugins = handlers_->plugins;
  }
  for (const auto& plugin : plugins) {
    std::string script = plugin->page_script();
    if (script.empty()) continue;
    // Each plugin's interface is installed on its own: one that throws leaves the others in place.
    scripts += ";(function () {\ntry {\n";
    scripts += script;
    scripts += "\n} catch (error) { console.error('[desktop] page script of plugin ";
    scripts += std::string(plugin->name());
    scripts += " failed:', error); }\n})();\n";
  }
  return scripts;
}

std::string App::page_scripts() const { return page_scripts_for(std::string()); }

}  // namespace quorvex::shell
