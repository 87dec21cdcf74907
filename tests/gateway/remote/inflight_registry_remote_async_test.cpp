// The in-flight registry of the long-running remote commands: filing, finishing and cancelling
// by message id, and the background stop of a cancelled command's session.
#include "gateway/remote/inflight_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/runtime.h"
#include "testing/eventually.h"

namespace quorvex::gateway::remote {
namespace {

TEST(RemoteAsyncInflight, CancelCancelsOnceAndStopsTheSessionOnTheRuntime) {
  runtime::Runtime runtime;
  InflightRegistry registry(runtime);
  std::atomic<int> stops{0};
  std::atomic<bool> stopped_on_caller{false};
  const auto caller = std::this_thread::get_id();
  runtime::CancellationToken token = registry.file("m1", [&] {
    stopped_on_caller = std::this_thread::get_id() == caller;
    ++stops;
  });
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_TRUE(registry.cancel("m1"));
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(quorvex::testing::eventually([&] { return stops == 1; }));
  EXPECT_FALSE(stopped_on_caller);
  EXPECT_FALSE(registry.cancel("m1"));
  runtime.shutdown();
  EXPECT_EQ(stops, 1);
}

TEST(RemoteAsyncInflight, FinishingAndReplacingNeverCancel) {
  InflightRegistry registry;
  int stops = 0;
  runtime::CancellationToken finished = registry.file("m1", [&] { ++stops; });
  registry.finish("m1");
  EXPECT_FALSE(registry.cancel("m1"));
  EXPECT_FALSE(finished.is_cancelled());

  runtime::CancellationToken first = registry.file("m2", [&] { ++stops; });
  runtime::CancellationToken second = registry.file("m2", [&] { stops += 10; });
  EXPECT_TRUE(registry.cancel("m2"));
  EXPECT_FALSE(first.is_cancelled()) << "the replaced entry was dropped, not cancelled";
  EXPECT_TRUE(second.is_cancelled());
  EXPECT_EQ(stops, 10) << "without a runtime the stop runs in the cancelling call";
  EXPECT_FALSE(registry.cancel("unknown"));
}

}  // namespace
}  // namespace quorvex::gateway::remote
