#include "orchestrator/run/wake/wake_pipeline_arms.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "llm/llm_task_runner.h"

namespace quorvex::orchestrator::run {
namespace {

struct Outcome {
  std::string summary;
  std::optional<std::string> close_action;
};

using Arm = WakeArmResult<Outcome, std::string>;

TEST(WakePipelineArms, RunArmCollectsTracesAndReleasesTheContext) {
  runtime::Runtime runtime;
  std::weak_ptr<int> watch;
  auto wake_turn = [](std::shared_ptr<int> job, std::vector<std::string>& traces) -> runtime::Task<Outcome> {
    traces.push_back("call 1 of job " + std::to_string(*job));
    traces.push_back("call 2");
    co_return Outcome{"done", "close"};
  };
  auto result = llm::test_support::run_llm_task<Arm>(runtime, [&] {
    auto context = std::make_shared<int>(7);
    watch = context;
    return run_wake_pipeline_arm<Outcome, std::string>(std::move(context), wake_turn);
  });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome.summary, "done");
  EXPECT_EQ(result->traces, (std::vector<std::string>{"call 1 of job 7", "call 2"}));
  EXPECT_TRUE(watch.expired());
}

TEST(WakePipelineArms, IdleArmIsEmpty) {
  runtime::Runtime runtime;
  auto result = llm::test_support::run_llm_task<Arm>(runtime, [] { return idle_wake_pipeline_arm<Outcome, std::string>(); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome.summary, "");
  EXPECT_FALSE(result->outcome.close_action);
  EXPECT_TRUE(result->traces.empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::run
