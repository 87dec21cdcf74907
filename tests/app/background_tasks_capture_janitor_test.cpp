// The capture janitor: its report lines, and its loop of sweeps and waits on a real runtime.

#include "app/background_tasks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"

namespace quorvex::app {
namespace {

TEST(CaptureJanitor, ReportsOnlySweepsThatDeletedOrFailed) {
  struct Case {
    bool at_startup;
    Result<std::uint32_t> swept;
    std::optional<std::string> line;
  };
  const std::vector<Case> cases = {
      {true, std::uint32_t{3}, "removed 3 expired capture(s) on startup"},
      {false, std::uint32_t{1}, "removed 1 expired capture(s) at scheduled sweep"},
      {true, std::uint32_t{0}, std::nullopt},
      {false, std::uint32_t{0}, std::nullopt},
      {true, Err(std::string("agent data dir not configured")),
       "capture janitor startup sweep failed: agent data dir not configured"},
      {false, Err(std::string("denied")), "capture janitor scheduled sweep failed: denied"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_sweep_report(c.at_startup, c.swept), c.line);
}

TEST(CaptureJanitor, SweepsAtStartThenAfterEachWaitAndGoesOnAfterAFailure) {
  runtime::Runtime runtime;
  std::mutex mutex;
  std::vector<Result<std::uint32_t>> answers = {std::uint32_t{2}, Err(std::string("busy")), std::uint32_t{0},
                                                std::uint32_t{5}};
  std::size_t sweeps = 0;
  std::size_t delays = 0;
  std::vector<std::string> lines;
  runtime::CancellationToken enough;
  CaptureJanitorSteps steps;
  steps.sweep = [&]() -> Result<std::uint32_t> {
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t at = sweeps++;
    if (at + 1 >= answers.size()) enough.cancel();
    return at < answers.size() ? answers[at] : Result<std::uint32_t>(std::uint32_t{0});
  };
  steps.next_delay = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++delays;
    return std::chrono::milliseconds(1);
  };
  steps.report = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  };
  runtime::testing::run_task<bool>(runtime, [&]() -> runtime::Task<bool> {
    co_return co_await runtime::until_cancelled(enough, run_capture_janitor(runtime, steps));
  });
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_GE(sweeps, 4u);
  EXPECT_GE(delays, 3u) << "a wait is asked for after each sweep";
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "removed 2 expired capture(s) on startup");
  EXPECT_EQ(lines[1], "capture janitor scheduled sweep failed: busy");
  EXPECT_EQ(lines[2], "removed 5 expired capture(s) at scheduled sweep");
}

}  // namespace
}  // namespace quorvex::app
