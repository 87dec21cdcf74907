// Stopping Roduzazed jobs: cancelling named jobs (their gates, their host turns in the windows,
// their records, run tasks, window bindings and pause seals) and pausing one at its real pause gate,
// with a job run on the runtime that parks at the gate the way a job's run does.

#include "orchestrator/host/jobs_control/jobs_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/pause_gate.h"
#include "paths/brain_paths.h"
#include "registry/host_turn_dispatch.h"
#include "registry/window_routing.h"
#include "runtime/runtime.h"
#include "testing/kept_windows.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::host {
namespace {

namespace fs = std::filesystem;
using orchestrator::table::OrchestratorHostController;

constexpr const char* kJobA = "0b6f3c1e-2a4d-4c8e-9f10-1a2b3c4d5e6f";
constexpr const char* kJobB = "1c7f4d2e-3b5e-4d9f-8a21-2b3c4d5e6f70";

template <class T>
T run_on(runtime::Runtime& runtime, runtime::Task<T> task) {
  std::promise<T> done;
  auto future = done.get_future();
  auto holder = std::make_shared<runtime::Task<T>>(std::move(task));
  runtime.spawn([holder, &done]() -> runtime::Task<void> { done.set_value(co_await std::move(*holder)); });
  return future.get();
}

class JobsControlTest : public ::testing::Test {
 protected:
  quorvex::testing::TempDataHome home;
  quorvex::testing::TempDir project;
  quorvex::testing::KeptWindows windows;
  OrchestratorHostController controller;
  turn::HostTurnDispatch dispatch{turn::new_host_turn_dispatch()};
  runtime::Runtime runtime;

  JobsControl control(std::chrono::milliseconds pause_deadline = std::chrono::milliseconds(45000)) {
    orchestrator::table::ControllerContext context{controller, windows, nullptr, nullptr, &windows, nullptr};
    return JobsControl{context, tools::HostTurnWindows{windows, windows, dispatch}, home.app_paths(), runtime, {},
                       pause_deadline};
  }
  orchestrator::table::ControllerContext context() { return {controller, windows, nullptr, nullptr, &windows, nullptr}; }

  void add(const std::string& id, const std::string& mode = "full", const std::string& owner = "vantor_host") {
    orchestrator::table::register_orchestrator_job(context(), {id, "goal " + id, project.path().string(), std::string("main"),
                                                  owner, mode});
    orchestrator::table::attach_orchestrator_job_thread(context(), id, "thread-" + id);
    registry::bind_job_window(dispatch.routing(), id, "main");
  }
  fs::path seal_of(const std::string& id) {
    auto base = paths::workspace_brain_data_dir(home.app_paths(), project.path());
    EXPECT_TRUE(base.ok());
    auto path = orchestrator_seal_path(*base, id);
    EXPECT_TRUE(path.ok());
    return *path;
  }
  void write_seal(const std::string& id) {
    fs::create_directories(seal_of(id).parent_path());
    std::ofstream(seal_of(id)) << "{}";
  }
  std::vector<quorvex::testing::KeptWindows::Sent> sent_named(const std::string& event) {
    std::vector<quorvex::testing::KeptWindows::Sent> out;
    for (const auto& sent : windows.sent()) {
      if (sent.event == event) out.push_back(sent);
    }
    return out;
  }
};

TEST_F(JobsControlTest, CancelStopsEveryNamedJobBeforeSettlingAny) {
  add(kJobA);
  add(kJobB, "full", "tolvaris_peer");
  auto gate_a = orchestrator::table::register_live_orchestrator_job(controller.gates, kJobA);
  ASSERT_TRUE(gate_a.ok());
  runtime::CancellationToken task_a;
  orchestrator::table::file_orchestrator_job_task(controller, kJobA, orchestrator::table::RunTaskHandle{task_a});
  write_seal(kJobA);
  orchestrator::table::WakeRecord wake = orchestrator::table::new_orchestrator_wake(kJobA, "roduzazed", "m");
  wake.usage.prompt_tokens = 3;
  orchestrator::table::record_orchestrator_wake(context(), wake);
  {
    auto table = controller.jobs.lock_or_fatal();
    (*table)[kJobA].rounds = 5;
    (*table)[kJobA].pause_reason = "provider";
    (*table)[kJobA].disk_pulse = records::stored::DiskPulse{1, 0, 0, 1, 2, 0, true};
  }
  std::vector<std::string> told_peer;
  JobsControl stop = control();
  stop.peer_cancelled = [&](const std::string& id, const std::optional<std::string>&) { told_peer.push_back(id); };
  windows.forget_sent();

  EXPECT_EQ(run_on(runtime, cancel_orchestrator_jobs(stop, {kJobA, kJobB, kJobA})), 3u);

  EXPECT_TRUE(gate_a->tokens.cancel.is_cancelled());
  EXPECT_TRUE(task_a.is_cancelled()) << "the run task is aborted";
  EXPECT_EQ(told_peer, (std::vector<std::string>{kJobB}));
  EXPECT_FALSE(fs::exists(seal_of(kJobA)));
  EXPECT_FALSE(orchestrator::table::orchestrator_job_record(controller, kJobA));
  EXPECT_FALSE(registry::lookup_job_window(dispatch.routing(), kJobA));

  const auto kills = sent_named("vantor://host-turn-kill");
  ASSERT_EQ(kills.size(), 1u) << "one kill for the window of all the jobs, before any finish";
  EXPECT_EQ(kills[0].payload["targets"][0],
            (Json{{"jobId", kJobA}, {"threadId", std::string("thread-") + kJobA}, {"runOwner", "vantor_host"},
                  {"reason", "cancel"}}));
  EXPECT_EQ(windows.sent()[0].event, "vantor://host-turn-kill");

  const auto finished = sent_named("vantor://roduzazed-finished");
  ASSERT_EQ(finished.size(), 3u);
  const Json& first = finished[0].payload;
  EXPECT_EQ(first["status"], "cancelled");
  EXPECT_EQ(first["summary"], "Task Ready to Begin");
  EXPECT_EQ(first["rounds"], 0);
  EXPECT_EQ(first["hasSeal"], false);
  EXPECT_FALSE(first.contains("pauseReason"));
  EXPECT_FALSE(first.contains("blocker"));
  EXPECT_EQ(first["windowLabel"], "main");
  EXPECT_EQ(first["usage"]["promptTokens"], 3);
  EXPECT_EQ(first["diskPulse"]["created"], 1);
  // The same id named again: its record is gone by then, so nothing of it is known.
  const Json& again = finished[2].payload;
  EXPECT_EQ(again["outcomeIntent"], "");
  EXPECT_EQ(again["threadId"], std::string("thread-") + kJobA) << "targets are all taken first";
  EXPECT_FALSE(again.contains("windowLabel"));
  EXPECT_TRUE(again["diskPulse"].is_null());
  for (const auto& report : finished) EXPECT_EQ(report.payload.dump().find("apiKey"), std::string::npos);
}

TEST_F(JobsControlTest, CancelOfNothingEmitsNothing) {
  windows.forget_sent();
  EXPECT_EQ(run_on(runtime, cancel_orchestrator_jobs(control(), {})), 0u);
  EXPECT_EQ(windows.sent_count(), 0u);
}

TEST_F(JobsControlTest, CancelOneRunningJobAndAllRunningFullJobs) {
  add("running");
  add("paused");
  add("lite", "lite");
  {
    auto table = controller.jobs.lock_or_fatal();
    (*table)["paused"].status = "paused";
  }
  EXPECT_EQ(run_on(runtime, cancel_orchestrator_job(control(), "  ")).error(), "jobId is required.");
  EXPECT_EQ(*run_on(runtime, cancel_orchestrator_job(control(), "paused")), 0u) << "a paused job is not cancelled";
  EXPECT_EQ(*run_on(runtime, cancel_running_orchestrator_jobs(control())), 1u);
  EXPECT_FALSE(orchestrator::table::orchestrator_job_record(controller, "running"));
  EXPECT_TRUE(orchestrator::table::orchestrator_job_record(controller, "lite")) << "cancel-all leaves Lite jobs alone";
  EXPECT_EQ(*run_on(runtime, cancel_orchestrator_job(control(), " lite ")), 1u);
}

// A job's run as the job runner parks it: it waits for its pause token, parks the gate, waits
// there, and settles the job when it is let go.
runtime::Task<void> parking_run(orchestrator::table::LivePauseGate live, runtime::CancellationToken pause) {
  co_await pause.cancelled();
  orchestrator::table::park_pause_gate(*live.gate);
  co_await orchestrator::table::wait_at_pause_gate(live);
}

TEST_F(JobsControlTest, PauseWaitsForTheGateThenReportsThePause) {
  add("job");
  auto registration = orchestrator::table::register_live_orchestrator_job(controller.gates, "job");
  ASSERT_TRUE(registration.ok());
  std::promise<void> run_ended;
  auto ended = run_ended.get_future();
  runtime.spawn([live = registration->live, pause = registration->tokens.pause, &run_ended]() -> runtime::Task<void> {
    co_await parking_run(live, pause);
    run_ended.set_value();
  });
  windows.forget_sent();
  EXPECT_EQ(*run_on(runtime, pause_orchestrator_job(control(), " job ")), 1u);

  auto job = orchestrator::table::orchestrator_job_record(controller, "job");
  EXPECT_EQ(job->status, "paused");
  EXPECT_EQ(job->summary, "Paused by you.");
  EXPECT_EQ(job->pause_reason, "user");
  EXPECT_TRUE(job->has_seal);
  const auto kills = sent_named("vantor://host-turn-kill");
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].payload["targets"][0]["reason"], "pause");
  const auto paused = sent_named("vantor://roduzazed-paused");
  ASSERT_EQ(paused.size(), 1u);
  EXPECT_EQ(paused[0].payload["kind"], "codingRoduzazedPaused");
  EXPECT_EQ(paused[0].payload["pauseReason"], "user");
  EXPECT_EQ(paused[0].payload["hasSeal"], true);
  EXPECT_EQ(paused[0].payload["threadId"], "thread-job");
  EXPECT_FALSE(sent_named("vantor://roduzazed-changed").empty());

  // Pausing a paused job goes through again; the run stays parked until it is let go.
  EXPECT_EQ(*run_on(runtime, pause_orchestrator_job(control(), "job")), 1u);
  EXPECT_EQ(orchestrator::table::resume_job_gate(controller.gates, "job"), 0);
  ended.get();
}

TEST_F(JobsControlTest, PauseAnswersWithoutWaitingWhenThereIsNothingToPause) {
  add("lite", "lite");
  add("nogate");
  add("cancelled");
  ASSERT_TRUE(orchestrator::table::register_live_orchestrator_job(controller.gates, "cancelled").ok());
  orchestrator::table::cancel_job_gate(controller.gates, "cancelled");
  EXPECT_EQ(run_on(runtime, pause_orchestrator_job(control(), "")).error(), "jobId is required.");
  EXPECT_EQ(*run_on(runtime, pause_orchestrator_job(control(), "unknown")), 0u);
  EXPECT_EQ(*run_on(runtime, pause_orchestrator_job(control(), "lite")), 0u);
  EXPECT_EQ(*run_on(runtime, pause_orchestrator_job(control(), "nogate")), 0u);
  EXPECT_EQ(run_on(runtime, pause_orchestrator_job(control(), "cancelled")).error(),
            "Roduzazed job is already stopping.");
}

TEST_F(JobsControlTest, APauseThatIsNeverReachedCancelsTheJob) {
  add("stuck");
  auto registration = orchestrator::table::register_live_orchestrator_job(controller.gates, "stuck");
  ASSERT_TRUE(registration.ok());
  // The run never comes to its gate.
  EXPECT_EQ(run_on(runtime, pause_orchestrator_job(control(std::chrono::milliseconds(0)), "stuck")).error(),
            "Pause timed out; job was stopped instead.");
  EXPECT_FALSE(orchestrator::table::orchestrator_job_record(controller, "stuck"));
  EXPECT_TRUE(registration->tokens.cancel.is_cancelled());
}

TEST_F(JobsControlTest, AJobThatEndsWhilePausingIsReported) {
  add("ending");
  auto registration = orchestrator::table::register_live_orchestrator_job(controller.gates, "ending");
  ASSERT_TRUE(registration.ok());
  // The run sees its pause token and ends instead of parking: its gate goes.
  runtime.spawn([this, pause = registration->tokens.pause]() -> runtime::Task<void> {
    co_await pause.cancelled();
    orchestrator::table::finish_orchestrator_job(context(), "ending", {"failed", "x", std::nullopt, std::nullopt, 0});
  });
  EXPECT_EQ(run_on(runtime, pause_orchestrator_job(control(), "ending")).error(), "Roduzazed job exited while pausing.");
}

}  // namespace
}  // namespace quorvex::orchestrator::host
