#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <utility>

#include "shell/bridge_protocol.h"

namespace quorvex::platform {
namespace {

constexpr std::size_t kEvaluatedScriptsKept = 256;

std::string no_window(const std::string& label) { return "window not found: " + label; }

}  // namespace

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::set_callbacks(shell::BackendCallbacks callbacks) {
  std::lock_guard<std::mutex> lock(mutex_);
  callbacks_ = std::move(callbacks);
}

int HeadlessBackend::run(std::function<void()> on_ready) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    main_thread_ = std::this_thread::get_id();
    running_ = true;
    // Work posted before the loop started runs after the ready work, as in a
    // real loop whose first dispatch is the ready notification.
    if (on_ready) queue_.push_front(std::move(on_ready));
  }
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) break;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
  std::deque<std::function<void()>> dropped;
  int code = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    dropped.swap(queue_);
    code = exit_code_;
  }
  // Dropped outside the lock: destroying waiting work may wake its waiters.
  dropped.clear();
  return code;
}

void HeadlessBackend::request_exit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    exit_code_ = code;
  }
  wake_.notify_all();
}

void HeadlessBackend::run_on_main_thread(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopped_) {
      queue_.push_back(std::move(work));
      work = nullptr;
    }
  }
  if (!work) wake_.notify_all();
  // Otherwise the loop has ended: the work is dropped here, outside the lock.
}

bool HeadlessBackend::on_main_thread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::this_thread::get_id() == main_thread_;
}

// ---- windows ----

Status HeadlessBackend::create_window(const shell::WindowConfig& config, const std::string& bridge_script) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (config.label.empty()) return Err("a window needs a label");
  for (const auto& [label, record] : windows_) {
    if (label == config.label) return Err("a window with the label " + label + " already exists");
  }
  bool any_focused = std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w.second.focused; });
  WindowRecord record{config, bridge_script, !any_focused};
  windows_.emplace_back(config.label, std::move(record));
  return {};
}

std::vector<std::string> HeadlessBackend::window_labels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

bool HeadlessBackend::has_window(const std::string& label) const {
  // Asked before every event a window is sent: the record (its page script among it) is not copied.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, record] : windows_) {
    if (name == label) return true;
  }
  return false;
}

Status HeadlessBackend::set_title(const std::string& label, const std::string& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [name, record] : windows_) {
    if (name == label) {
      record.config.title = title;
      return {};
    }
  }
  return Err(no_window(label));
}

Status HeadlessBackend::set_background(const std::string& label, shell::Rgba colour) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [name, record] : windows_) {
    if (name == label) {
      record.config.background = colour;
      return {};
    }
  }
  return Err(no_window(label));
}

Result<bool> HeadlessBackend::is_focused(const std::string& label) const {
  auto record = window(label);
  if (!record) return Err(no_window(label));
  return record->focused;
}

Status HeadlessBackend::close_window(const std::string& label) {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
    if (it == windows_.end()) return Err(no_window(label));
    windows_.erase(it);
    evaluated_.erase(label);
    last = windows_.empty();
  }
  report_window_event(label, shell::WindowEventKind::Destroyed);
  if (last) {
    std::function<void()> on_exit_requested;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      on_exit_requested = callbacks_.on_exit_requested;
    }
    if (on_exit_requested) {
      run_on_main_thread(std::move(on_exit_requested));
    } else {
      request_exit(0);
    }
  }
  return {};
}

Status HeadlessBackend::present_window(const std::string& label) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
    if (it == windows_.end()) return Err(no_window(label));
    it->second.config.visible = true;
  }
  return focus_window(label);
}

// ---- pages ----

void HeadlessBackend::eval_in_page(const std::string& label, std::string script) {
  std::function<void(const std::string&, const std::string&)> sink;
  // Kept and handed to the sink as one text: a large answer's script is not copied.
  auto evaluated = std::make_shared<const std::string>(std::move(script));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
    if (it == windows_.end()) return;  // a closed window's answers go nowhere, as with a real page
    auto& kept = evaluated_[label];
    kept.push_back(evaluated);
    if (kept.size() > kEvaluatedScriptsKept) kept.pop_front();
    sink = eval_sink_;
  }
  if (sink) sink(label, *evaluated);
}

void HeadlessBackend::settle_call(const std::string& label, std::uint64_t, std::uint64_t id, shell::Answer answer) {
  eval_in_page(label, shell::bridge::settle_script(id, std::move(answer)));
}

void HeadlessBackend::deliver_event(const shell::EventView& event) {
  std::function<void(const shell::EventView&)> sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sink = event_sink_;
  }
  if (sink) sink(event);
}

void HeadlessBackend::set_menu(std::vector<shell::Menu> menus) {
  std::lock_guard<std::mutex> lock(mutex_);
  menus_ = std::move(menus);
}

std::optional<std::filesystem::path> HeadlessBackend::pick_folder(const shell::DialogOptions& options) {
  (void)options;
  std::lock_guard<std::mutex> lock(mutex_);
  if (dialog_answers_.empty()) return std::nullopt;
  auto answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

std::optional<std::filesystem::path> HeadlessBackend::pick_file(const shell::DialogOptions& options) {
  return pick_folder(options);
}

// ---- controls ----

void HeadlessBackend::set_event_sink(std::function<void(const shell::EventView&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  event_sink_ = std::move(sink);
}

void HeadlessBackend::set_eval_sink(std::function<void(const std::string&, const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  eval_sink_ = std::move(sink);
}

void HeadlessBackend::queue_dialog_answer(std::optional<std::filesystem::path> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

std::size_t HeadlessBackend::queued_dialog_answers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dialog_answers_.size();
}

Status HeadlessBackend::focus_window(const std::string& label) {
  std::string previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
    if (it == windows_.end()) return Err(no_window(label));
    if (it->second.focused) return {};
    for (auto& [name, record] : windows_) {
      if (record.focused) previous = name;
      record.focused = false;
    }
    it->second.focused = true;
  }
  if (!previous.empty()) report_window_event(previous, shell::WindowEventKind::Unfocused);
  report_window_event(label, shell::WindowEventKind::Focused);
  return {};
}

void HeadlessBackend::post_page_message(const std::string& label, std::string message,
                                        shell::permissions::CallContext context) {
  shell::PageSender sender{label, context, nullptr};
  if (context != shell::permissions::CallContext::Local) {
    sender.reply = [this, label](bool ok, std::string text) {
      std::lock_guard<std::mutex> lock(mutex_);
      remote_answers_[label].push_back(RemoteAnswer{ok, std::move(text)});
    };
  }
  run_on_main_thread([this, sender = std::move(sender), message = std::move(message)]() mutable {
    std::function<void(shell::PageSender, std::string)> on_page_message;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      on_page_message = callbacks_.on_page_message;
    }
    if (on_page_message) on_page_message(std::move(sender), std::move(message));
  });
}

void HeadlessBackend::click_menu(const std::string& menu_id) {
  run_on_main_thread([this, menu_id] {
    std::function<void(const std::string&)> on_menu;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      on_menu = callbacks_.on_menu;
    }
    if (on_menu) on_menu(menu_id);
  });
}

std::optional<HeadlessBackend::WindowRecord> HeadlessBackend::window(const std::string& label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, record] : windows_) {
    if (name == label) return record;
  }
  return std::nullopt;
}

std::vector<shell::Menu> HeadlessBackend::menus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return menus_;
}

std::vector<std::string> HeadlessBackend::evaluated_scripts(const std::string& label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = evaluated_.find(label);
  if (it == evaluated_.end()) return {};
  std::vector<std::string> scripts;
  scripts.reserve(it->second.size());
  for (const auto& script : it->second) scripts.push_back(*script);
  return scripts;
}

std::vector<HeadlessBackend::RemoteAnswer> HeadlessBackend::remote_answers(const std::string& label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = remote_answers_.find(label);
  return it == remote_answers_.end() ? std::vector<RemoteAnswer>{} : it->second;
}

// Window events reach the shell on the loop's thread, as a real platform's do.
void HeadlessBackend::report_window_event(const std::string& label, shell::WindowEventKind kind) {
  std::function<void(const std::string&, shell::WindowEventKind)> on_window_event;
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    on_window_event = callbacks_.on_window_event;
    post = running_ && std::this_thread::get_id() != main_thread_;
  }
  if (!on_window_event) return;
  if (post) {
    run_on_main_thread([on_window_event, label, kind] { on_window_event(label, kind); });
  } else {
    on_window_event(label, kind);
  }
}

std::unique_ptr<HeadlessBackend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace quorvex::platform
