#pragma once
// An event port that keeps every event it is given, for tests that hand the port to the code under
// test and read what it sent (to any window or one; a failed emit is never reported).
//
//   auto events = std::make_shared<KeptEvents>();
//   ... run the code with `events` ...
//   EXPECT_EQ(events->sent()[0].first, "vantor://host-turn-feed");
//   auto first = events->wait_first(std::chrono::seconds(20));  // for an event sent by another thread

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/event_sink.h"
#include "support/json.h"

namespace quorvex::testing {

class KeptEvents : public ports::EventSink {
 public:
  Status emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    sent_.emplace_back(event, payload);
    changed_.notify_all();
    return {};
  }
  Status emit_to(const std::string&, const std::string& event, const Json& payload) override {
    return emit(event, payload);
  }
  // The events so far, (name, payload) in the order sent.
  std::vector<std::pair<std::string, Json>> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // The first event, waited for up to `limit`; none when nothing came by then.
  std::optional<std::pair<std::string, Json>> wait_first(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !sent_.empty(); })) return std::nullopt;
    return sent_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> sent_;
};

}  // namespace quorvex::testing
