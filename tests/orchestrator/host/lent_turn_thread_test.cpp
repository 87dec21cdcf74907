// Where a Lite job's and a designer job's runs run: on a thread the turns' starter lends them, as the full
// job's run and a started turn run, not on the runtime's shared workers. Each run, parked on its first model
// call, holds one turn thread; the cancel through the job's gate ends the run there and the thread goes back
// to the book, so the next job is lent the first number again; a start once the application takes no more
// tasks is refused with nothing of it left filed and no thread held. The lending itself, as the runs use it:
// on a turn thread, not a shared worker, two at once on two threads.
#include "orchestrator/host/lent_turn_thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "orchestrator/designer/designer_events.h"
#include "orchestrator/designer/designer_start.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/host_backend_fixture.h"
#include "orchestrator/host/jobs_control/jobs_control.h"
#include "orchestrator/lite/lite_job_start.h"
#include "records/record_json.h"
#include "runtime/timer.h"

namespace quorvex::orchestrator::host {
namespace {

using namespace std::chrono_literals;
using ::quorvex::testing::ReplyScript;

constexpr const char* kChat = "chat-lent";

// The names of this process's threads that the turns' book lends ("turn-0", "turn-1", ...), sorted.
std::vector<std::string> turn_threads() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("turn-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Waits (bounded against a hang only) until the process's turn threads are these.
::testing::AssertionResult turn_threads_become(const std::vector<std::string>& wanted) {
  std::vector<std::string> now;
  for (auto deadline = std::chrono::steady_clock::now() + 2min; std::chrono::steady_clock::now() < deadline;) {
    now = turn_threads();
    if (now == wanted) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(2ms);
  }
  std::string told;
  for (const std::string& name : now) told += name + " ";
  return ::testing::AssertionFailure() << "the turn threads stayed [" << told << "]";
}

class JobRunTaskThreadOfEveryKind : public HostBackendTest {
 protected:
  JobRunTaskThreadOfEveryKind() { EXPECT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), kChat, project()).ok()); }

  // Every model call of the job waits without an answer, so its run stands parked on the first.
  void stall_every_call() {
    provider_.set_chooser([](const ::quorvex::testing::ProviderRequest&) { return ReplyScript().stall_before_head(); });
  }
  ::testing::AssertionResult calls_reach(std::size_t count) {
    for (auto deadline = std::chrono::steady_clock::now() + 2min; std::chrono::steady_clock::now() < deadline;) {
      if (provider_.chat_requests().size() >= count) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(2ms);
    }
    return ::testing::AssertionFailure() << "the job made " << provider_.chat_requests().size() << " calls";
  }

  Result<lite::LiteStartedAnswer> start_lite() {
    Json request{{"threadId", kChat},   {"triggerQuery", "Add a greeting file."},
                 {"apiKey", kTestKey},  {"model", "local/driver"},
                 {"provider", "openai_compatible"}, {"baseUrl", provider_.base_url()}};
    Result<records::StartRoduzazedLiteRequest> read = records::read_from_value<records::StartRoduzazedLiteRequest>(request);
    EXPECT_TRUE(read.ok());
    return run(lite::start_orchestrator_lite(lite::LiteStartCall{services_, "main", std::move(read).value(), false}));
  }
  Result<designer::DesignerStartedAnswer> start_designer() {
    start::TurnLaunch launch;
    launch.thread_id = kChat;
    launch.text = "A calm page.";
    launch.llm = llm();
    launch.turn_id = "turn-design";
    return designer::start_designer_job(designer::DesignerStartCall{services_, "main", std::move(launch)});
  }

  // The cancel the window sends: the job's gate stopped first, then the job settled.
  std::uint32_t cancel(const std::string& job_id) {
    JobsControl control{controller_context_of(*services_), services_->windows, services_->paths, app_->runtime(), {}};
    Result<std::uint32_t> cancelled = run(cancel_orchestrator_job(control, job_id));
    EXPECT_TRUE(cancelled.ok()) << cancelled.error();
    return cancelled.ok() ? *cancelled : 0;
  }
  bool filed(const std::string& job_id) {
    auto jobs = controller_->jobs.lock_or_fatal();
    return jobs->find(job_id) != jobs->end() || orchestrator::table::has_orchestrator_job_task(*controller_, job_id);
  }
};

TEST_F(JobRunTaskThreadOfEveryKind, ALiteJobsRunHoldsALentTurnThreadUntilItsCancelEndsIt) {
  stall_every_call();
  ASSERT_TRUE(turn_threads_become({}));
  for (int job = 0; job < 2; ++job) {
    Result<lite::LiteStartedAnswer> started = start_lite();
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string job_id = started->job_id;
    ASSERT_TRUE(calls_reach(job + 1));
    // The run stands on its intent call on the first number of the book, given back by the job before it.
    EXPECT_TRUE(turn_threads_become({"turn-0"})) << "job " << job;
    EXPECT_EQ(cancel(job_id), 1u);
    EXPECT_TRUE(turn_threads_become({})) << "job " << job;
    EXPECT_FALSE(filed(job_id));
  }
}

TEST_F(JobRunTaskThreadOfEveryKind, ADesignersFightHoldsALentTurnThreadUntilItsCancelEndsIt) {
  stall_every_call();
  ASSERT_TRUE(turn_threads_become({}));
  for (int job = 0; job < 2; ++job) {
    Result<designer::DesignerStartedAnswer> started = start_designer();
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string job_id = started->turn_receipt.designer_job_id;
    ASSERT_TRUE(calls_reach(job + 1));
    EXPECT_TRUE(turn_threads_become({"turn-0"})) << "job " << job;
    EXPECT_EQ(cancel(job_id), 1u);
    EXPECT_TRUE(turn_threads_become({})) << "job " << job;
    EXPECT_FALSE(filed(job_id));
  }
}

TEST_F(JobRunTaskThreadOfEveryKind, ALiteAndADesignerJobAtOnceRunOnTwoThreads) {
  stall_every_call();
  ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), "chat-other", project()).ok());
  Result<lite::LiteStartedAnswer> lite = start_lite();
  ASSERT_TRUE(lite.ok()) << lite.error();
  ASSERT_TRUE(calls_reach(1));
  start::TurnLaunch launch;
  launch.thread_id = "chat-other";
  launch.text = "A calm page.";
  launch.llm = llm();
  launch.turn_id = "turn-design";
  Result<designer::DesignerStartedAnswer> design =
      designer::start_designer_job(designer::DesignerStartCall{services_, "main", std::move(launch)});
  ASSERT_TRUE(design.ok()) << design.error();
  ASSERT_TRUE(calls_reach(2));
  EXPECT_TRUE(turn_threads_become({"turn-0", "turn-1"}));
  EXPECT_EQ(cancel(lite->job_id), 1u);
  EXPECT_EQ(cancel(design->turn_receipt.designer_job_id), 1u);
  EXPECT_TRUE(turn_threads_become({}));
}

TEST_F(JobRunTaskThreadOfEveryKind, NoJobOfEitherKindStartsOnceTheApplicationTakesNoTasks) {
  stall_every_call();
  app_->call_tasks().cancel();  // the application takes no more tasks
  Result<lite::LiteStartedAnswer> lite = start_lite();
  ASSERT_FALSE(lite.ok());
  EXPECT_EQ(lite.error(), "Roduzazed job could not start: the application is shutting down.");
  Result<designer::DesignerStartedAnswer> design = start_designer();
  ASSERT_FALSE(design.ok());
  EXPECT_EQ(design.error(), "Designer takeover could not start: the application is shutting down.");
  EXPECT_TRUE(controller_->jobs.lock_or_fatal()->empty());
  EXPECT_FALSE(orchestrator::table::find_live_job_for_thread(*controller_, kChat));
  EXPECT_TRUE(turn_threads_become({}));
  EXPECT_EQ(provider_.chat_requests().size(), 0u);
}

// The lending as every job kind's start uses it: the task on a turn thread and not a shared worker, two at
// once on two threads, a task cancelled with its group ending on its thread, none lent once the runtime is
// down.
TEST_F(JobRunTaskThreadOfEveryKind, ATaskSpawnedOnALentThreadRunsThereUntilItsGroupIsCancelled) {
  struct Place {
    std::string name;
    bool on_worker = true;
  };
  const auto here = [this] {
    Place place;
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    place.name = name;
    place.on_worker = app_->runtime().on_worker_thread();
    return place;
  };
  std::vector<std::shared_ptr<std::promise<Place>>> started(2);
  std::vector<std::shared_ptr<std::promise<std::string>>> ended(2);
  for (std::size_t i = 0; i < 2; ++i) {
    started[i] = std::make_shared<std::promise<Place>>();
    ended[i] = std::make_shared<std::promise<std::string>>();
    // A move-only maker, as the Lite start's: the run owns what it captured.
    auto owned = std::make_unique<std::string>("run " + std::to_string(i));
    ASSERT_TRUE(spawn_on_lent_turn_thread(*services_, [owned = std::move(owned), told = started[i], end = ended[i],
                                                       here]() -> runtime::Task<void> {
      told->set_value(here());
      try {
        co_await runtime::sleep_for(std::chrono::hours(1));
      } catch (const std::exception&) {
      }
      end->set_value(here().name + " " + *owned);
    }));
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 2; ++i) {
    std::future<Place> place = started[i]->get_future();
    ASSERT_EQ(place.wait_for(2min), std::future_status::ready);
    const Place got = place.get();
    EXPECT_FALSE(got.on_worker);
    EXPECT_EQ(got.name.rfind("turn-", 0), 0u) << got.name;
    names.push_back(got.name);
  }
  EXPECT_NE(names[0], names[1]);

  app_->call_tasks().cancel();
  for (std::size_t i = 0; i < 2; ++i) {
    std::future<std::string> end = ended[i]->get_future();
    ASSERT_EQ(end.wait_for(2min), std::future_status::ready);
    EXPECT_EQ(end.get(), names[i] + " run " + std::to_string(i));
  }
  EXPECT_TRUE(turn_threads_become({}));

  app_->runtime().shutdown();
  EXPECT_FALSE(spawn_on_lent_turn_thread(*services_, []() -> runtime::Task<void> { co_return; }));
}

}  // namespace
}  // namespace quorvex::orchestrator::host
