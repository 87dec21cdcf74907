#pragma once
// A window backend without a display: windows are plain records, the event
// loop is a task queue on the thread that calls run(). Used by the test host
// and by tests of the shell; test-only controls (focus, dialog answers,
// simulated page messages and menu clicks) sit beside the shell::Backend interface.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/backend.h"

namespace quorvex::platform {

class HeadlessBackend : public shell::Backend {
 public:
  struct WindowRecord {
    shell::WindowConfig config;   // as created; title and background follow later changes
    std::string page_script;
    bool focused = false;
  };

  HeadlessBackend() = default;
  ~HeadlessBackend() override;

  // ---- shell::Backend ----
  void set_callbacks(shell::BackendCallbacks callbacks) override;
  int run(std::function<void()> on_ready) override;
  void request_exit(int code) override;
  void run_on_main_thread(std::function<void()> work) override;
  bool on_main_thread() const override;

  Status create_window(const shell::WindowConfig& config, const std::string& bridge_script) override;
  std::vector<std::string> window_labels() const override;
  bool has_window(const std::string& label) const override;
  Status set_title(const std::string& label, const std::string& title) override;
  Status set_background(const std::string& label, shell::Rgba colour) override;
  Result<bool> is_focused(const std::string& label) const override;
  Status close_window(const std::string& label) override;
  // Marks the window visible and gives it the focus (as focus_window).
  Status present_window(const std::string& label) override;

  void eval_in_page(const std::string& label, std::string script) override;
  // Evaluates the answer's settle script, as a page's bridge would run it.
  void settle_call(const std::string& label, std::uint64_t document, std::uint64_t id, shell::Answer answer) override;
  void deliver_event(const shell::EventView& event) override;
  void set_menu(std::vector<shell::Menu> menus) override;

  std::optional<std::filesystem::path> pick_folder(const shell::DialogOptions& options) override;
  std::optional<std::filesystem::path> pick_file(const shell::DialogOptions& options) override;

  // ---- controls for tests and the test host (any thread) ----

  // Receives every delivered event, on the thread that delivered it; the event is lent for the call
  // (a sink that takes an `EventMessage` keeps a copy).
  void set_event_sink(std::function<void(const shell::EventView&)> sink);
  // Receives every script evaluated in a page, on the calling thread.
  void set_eval_sink(std::function<void(const std::string& label, const std::string& script)> sink);
  // The next folder or file dialog answers this (nullopt: the user cancels).
  // With nothing queued a dialog is cancelled.
  void queue_dialog_answer(std::optional<std::filesystem::path> answer);
  std::size_t queued_dialog_answers() const;

  // Gives the window the focus (the others lose it) and reports both changes.
  Status focus_window(const std::string& label);
  // As if a document of window `label` posted `message` through the bridge: the window's own
  // page (local), or another document in it (remote), whose answers are kept as remote_answers.
  void post_page_message(const std::string& label, std::string message,
                         shell::permissions::CallContext context = shell::permissions::CallContext::Local);
  // As if the user picked a menu item.
  void click_menu(const std::string& menu_id);

  std::optional<WindowRecord> window(const std::string& label) const;
  std::vector<shell::Menu> menus() const;
  // The scripts evaluated in the page of `label` (the most recent 256).
  std::vector<std::string> evaluated_scripts(const std::string& label) const;
  // The answers given to remote documents of window `label`, in order.
  struct RemoteAnswer {
    bool ok = false;
    std::string text;
  };
  std::vector<RemoteAnswer> remote_answers(const std::string& label) const;

 private:
  void report_window_event(const std::string& label, shell::WindowEventKind kind);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stopped_ = false;
  int exit_code_ = 0;
  std::thread::id main_thread_;

  shell::BackendCallbacks callbacks_;
  std::function<void(const shell::EventView&)> event_sink_;
  std::function<void(const std::string&, const std::string&)> eval_sink_;
  std::vector<std::pair<std::string, WindowRecord>> windows_;  // creation order
  std::map<std::string, std::deque<std::shared_ptr<const std::string>>> evaluated_;
  std::map<std::string, std::vector<RemoteAnswer>> remote_answers_;
  std::vector<shell::Menu> menus_;
  std::deque<std::optional<std::filesystem::path>> dialog_answers_;
};

std::unique_ptr<HeadlessBackend> make_headless_backend();

}  // namespace quorvex::platform
