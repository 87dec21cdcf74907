#pragma once
// Polls a condition until it holds or the bound passes, for tests that wait on another process or
// thread: true when it held (it is asked once more at the bound).
//
//   EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(file); }));

#include <chrono>
#include <functional>
#include <thread>

namespace quorvex::testing {

inline bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds bound = std::chrono::seconds(20),
                       std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    std::this_thread::sleep_for(poll);
  }
  return holds();
}

}  // namespace quorvex::testing
