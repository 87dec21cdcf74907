// A Lite job's interjections: queued turns, their replies drained in order, the interrupt taken
// once, and the signal that wakes every listener of the moment.

#include "orchestrator/table/lite_interjections.h"

#include <gtest/gtest.h>

#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::orchestrator::table {
namespace {

TEST(LiteInterjections, DrainKeepsThePendingAndDropsBlankReplies) {
  OrchestratorHostController controller;
  push_lite_interjection(controller, "job", "t1");
  push_lite_interjection(controller, "job", "t2");
  push_lite_interjection(controller, "job", "t3");
  settle_lite_interjection(controller, "job", "t1", "first");
  settle_lite_interjection(controller, "job", "t3", "   ");
  EXPECT_TRUE(has_pending_lite_interjection(controller, "job"));
  EXPECT_EQ(drain_lite_interjection_replies(controller, "job"), (std::vector<std::string>{"first"}));
  EXPECT_TRUE(has_pending_lite_interjection(controller, "job"));
  settle_lite_interjection(controller, "job", "t2", "second");
  EXPECT_FALSE(has_pending_lite_interjection(controller, "job"));
  EXPECT_EQ(drain_lite_interjection_replies(controller, "job"), (std::vector<std::string>{"second"}));
  EXPECT_TRUE(drain_lite_interjection_replies(controller, "none").empty());
}

TEST(LiteInterjections, ATurnQueuedTwiceIsAnsweredOnceAtATime) {
  OrchestratorHostController controller;
  push_lite_interjection(controller, "job", "t");
  push_lite_interjection(controller, "job", "t");
  settle_lite_interjection(controller, "job", "t", "a");
  EXPECT_TRUE(has_pending_lite_interjection(controller, "job"));
  EXPECT_EQ(drain_lite_interjection_replies(controller, "job"), (std::vector<std::string>{"a"}));
}

TEST(LiteInterjections, InterruptAndSignal) {
  OrchestratorHostController controller;
  request_lite_interrupt(controller, "job");
  EXPECT_FALSE(take_lite_interrupt(controller, "job")) << "no state, nothing to interrupt";
  auto signal = push_lite_interjection(controller, "job", "t");
  runtime::CancellationToken listening = signal->listen();
  EXPECT_FALSE(listening.is_cancelled()) << "queueing wakes nobody";
  request_lite_interrupt(controller, "job");
  EXPECT_TRUE(listening.is_cancelled());
  EXPECT_TRUE(take_lite_interrupt(controller, "job"));
  EXPECT_FALSE(take_lite_interrupt(controller, "job"));

  runtime::CancellationToken later = lite_interject_signal(controller, "job")->listen();
  settle_lite_interjection(controller, "job", "other", "x");
  EXPECT_TRUE(later.is_cancelled()) << "a settle wakes the listeners even when no item matched";

  runtime::CancellationToken last = signal->listen();
  abort_orchestrator_job_task(controller, "job");
  EXPECT_TRUE(last.is_cancelled()) << "the state is cleared with the run task";
  EXPECT_FALSE(has_pending_lite_interjection(controller, "job"));
}

}  // namespace
}  // namespace quorvex::orchestrator::table
