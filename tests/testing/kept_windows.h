#pragma once
// The application's side of the windows for tests: an event port that keeps every event with the
// window it was sent to, and the directory of open windows. Events may come from the runtime's
// threads; the waits are bounded.
//
//   auto windows = std::make_shared<KeptWindows>();      // "main" is open
//   windows->open = {"main", "w2"};
//   ... hand `windows` over as the event sink and the window directory ...
//   auto first = windows->wait_for_count(1);            // the first event, once it came
//   windows->set_failing(true);                         // every send now fails

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/event_sink.h"
#include "ports/windows.h"
#include "support/json.h"

namespace quorvex::testing {

class KeptWindows : public ports::EventSink, public ports::WindowDirectory {
 public:
  struct Sent {
    std::string target;  // "" for every window
    std::string event;
    Json payload;
  };

  Status emit(const std::string& event, const Json& payload) override { return emit_to("", event, payload); }
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    if (failing_) return Err("the window went away");
    sent_.push_back({label, event, payload});
    changed_.notify_all();
    return {};
  }
  std::vector<std::string> window_labels() const override { return {open.begin(), open.end()}; }
  bool has_window(const std::string& label) const override { return open.contains(label); }
  std::optional<std::string> focused_window() const override { return std::nullopt; }
  void present_window(const std::string& label) const override {
    std::lock_guard lock(mutex_);
    presented_.push_back(label);
  }
  // The windows asked to come to the user, in order.
  std::vector<std::string> presented() const {
    std::lock_guard lock(mutex_);
    return presented_;
  }

  // The events so far, in the order sent.
  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::size_t sent_count() {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }
  // The `count`-th event, once that many were sent; none when they did not come within `limit`.
  std::optional<Sent> wait_for_count(std::size_t count,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return sent_.size() >= count; })) return std::nullopt;
    return sent_[count - 1];
  }
  void forget_sent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
  }
  void set_failing(bool fail) {
    std::lock_guard lock(mutex_);
    failing_ = fail;
  }

  // The labels of the open windows; set it before the code under test runs.
  std::set<std::string> open{"main"};

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Sent> sent_;
  mutable std::vector<std::string> presented_;
  bool failing_ = false;
};

}  // namespace quorvex::testing
