// Where a job's run task runs: on a thread the turns' starter lends it, as a started turn runs, not on the
// runtime's shared workers; two jobs at once on two threads; the thread given back when the run ends, so
// the next job is lent it again; a run cancelled with its group ends there; none is started after shutdown.
#include "orchestrator/jobs/job_run_task.h"

#include <pthread.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "orchestrator/run/job_run_fixture.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"

namespace quorvex::orchestrator::jobs {
namespace {

using run::testing::JobRunFixture;
using namespace std::chrono_literals;

// What a run task saw of the thread it ran on.
struct RunPlace {
  std::string thread_name;
  bool on_runtime_worker = true;
};

RunPlace here(runtime::Runtime& runtime) {
  RunPlace place;
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  place.thread_name = name;
  place.on_runtime_worker = runtime.on_worker_thread();
  return place;
}

// A run that tells where it runs, then waits for `go` (a run that stands while another starts).
std::function<runtime::Task<void>()> telling_run(JobRunFixture& fixture, std::shared_ptr<std::promise<RunPlace>> told,
                                                 std::shared_future<void> go) {
  return [&fixture, told, go]() -> runtime::Task<void> {
    told->set_value(here(fixture.runtime));
    while (go.wait_for(0s) != std::future_status::ready) co_await runtime::sleep_for(1ms);
  };
}

RunPlace awaited(std::future<RunPlace>& told) {
  // A bound against a hang only.
  if (told.wait_for(2min) != std::future_status::ready) throw std::runtime_error("the run did not start");
  return told.get();
}

TEST(JobRunTaskThread, AJobRunsOnALentTurnThreadAndGivesItBackWhenItEnds) {
  JobRunFixture fixture;
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();

  // Two jobs at once: each on a turn thread of its own, neither on a shared worker.
  auto first_told = std::make_shared<std::promise<RunPlace>>();
  auto second_told = std::make_shared<std::promise<RunPlace>>();
  std::future<RunPlace> first_place = first_told->get_future();
  std::future<RunPlace> second_place = second_told->get_future();
  ASSERT_TRUE(spawn_orchestrator_job_task(fixture.services, "job-one", telling_run(fixture, first_told, go)).ok());
  ASSERT_TRUE(spawn_orchestrator_job_task(fixture.services, "job-two", telling_run(fixture, second_told, go)).ok());
  const RunPlace first = awaited(first_place);
  const RunPlace second = awaited(second_place);
  EXPECT_FALSE(first.on_runtime_worker);
  EXPECT_FALSE(second.on_runtime_worker);
  EXPECT_EQ(first.thread_name.rfind("turn-", 0), 0u) << first.thread_name;
  EXPECT_EQ(second.thread_name.rfind("turn-", 0), 0u) << second.thread_name;
  EXPECT_NE(first.thread_name, second.thread_name);

  // Both end; their threads go back to the book, so the next job is lent the first number again.
  release.set_value();
  std::promise<void> third_go;
  third_go.set_value();
  const std::shared_future<void> third_goes = third_go.get_future().share();
  for (int tries = 0; tries < 100000; ++tries) {
    auto third_told = std::make_shared<std::promise<RunPlace>>();
    std::future<RunPlace> third_place = third_told->get_future();
    ASSERT_TRUE(spawn_orchestrator_job_task(fixture.services, "job-three",
                                            telling_run(fixture, third_told, third_goes))
                    .ok());
    const RunPlace third = awaited(third_place);
    EXPECT_FALSE(third.on_runtime_worker);
    // A run that ended gives its number back only once its frame is gone; until both are, a later
    // number may be lent.
    if (third.thread_name == "turn-0") return;
    std::this_thread::sleep_for(1ms);
  }
  ADD_FAILURE() << "the ended runs' threads were never given back";
}

TEST(JobRunTaskThread, ACancelledJobsRunEndsOnItsThreadAndNoJobStartsAfterShutdown) {
  JobRunFixture fixture;
  auto told = std::make_shared<std::promise<RunPlace>>();
  std::future<RunPlace> place = told->get_future();
  auto ended = std::make_shared<std::promise<std::string>>();
  std::future<std::string> ended_on = ended->get_future();
  // A run that waits until its group is cancelled (the app's exit), which ends the wait it is in.
  auto run = [&fixture, told, ended]() -> runtime::Task<void> {
    told->set_value(here(fixture.runtime));
    try {
      co_await runtime::sleep_for(std::chrono::hours(1));
    } catch (const std::exception&) {
    }
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    ended->set_value(name);
  };
  ASSERT_TRUE(spawn_orchestrator_job_task(fixture.services, "job-stopped", run).ok());
  const RunPlace started = awaited(place);
  EXPECT_EQ(started.thread_name.rfind("turn-", 0), 0u) << started.thread_name;

  fixture.tasks->cancel();
  ASSERT_EQ(ended_on.wait_for(2min), std::future_status::ready);
  EXPECT_EQ(ended_on.get(), started.thread_name);

  // Once the runtime is down no thread is lent and the job is not filed.
  fixture.runtime.shutdown();
  Status refused = spawn_orchestrator_job_task(fixture.services, "job-late", []() -> runtime::Task<void> { co_return; });
  EXPECT_FALSE(refused.ok());
  EXPECT_FALSE(orchestrator::table::has_orchestrator_job_task(*fixture.controller, "job-late"));
}

}  // namespace
}  // namespace quorvex::orchestrator::jobs
