#pragma once
// An event port that records what it is sent, for the Roduzazed controller's tests: every event in
// order, with the window it was addressed to ("" for every window); clear() starts afresh.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ports/event_sink.h"
#include "support/json.h"

namespace quorvex::testing {

class RecordedEvents : public ports::EventSink {
 public:
  Status emit(const std::string& event, const Json& payload) override { return emit_to("", event, payload); }
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    sent_.emplace_back(event, payload);
    targets_.push_back(label);
    return {};
  }
  // (name, payload) in the order sent.
  std::vector<std::pair<std::string, Json>> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  // The payloads of the events of one name, in order.
  std::vector<Json> named(const std::string& event) {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const auto& [name, payload] : sent_) {
      if (name == event) out.push_back(payload);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    sent_.clear();
    targets_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> sent_;
  std::vector<std::string> targets_;
};

}  // namespace quorvex::testing
