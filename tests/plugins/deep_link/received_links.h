#pragma once
// Collects the batches of links a deep-link listener hands on; waits are bounded.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugins/deep_link/instance_channel.h"

namespace quorvex::testing {

class ReceivedLinks {
 public:
  plugins::deep_link::DeepLinkHandler handler() {
    return [this](std::vector<std::string> urls) {
      std::lock_guard<std::mutex> lock(mutex_);
      batches_.push_back(std::move(urls));
      changed_.notify_all();
    };
  }
  std::vector<std::vector<std::string>> wait_for(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return batches_.size() >= count; });
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> batches_;
};

}  // namespace quorvex::testing
