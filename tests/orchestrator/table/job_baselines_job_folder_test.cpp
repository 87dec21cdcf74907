// What the job table keeps of a job's folder and threads: the file baselines and disk pulse of a
// real temporary folder, the stamping of the coding threads in a real brain store, the run-task
// handles and the stop of every job at exit.

#include <gtest/gtest.h>

#include "records/record_json.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "brain/history_stores.h"
#include "brain/thread_create.h"
#include "brain/thread_job_ids.h"
#include "orchestrator/table/coding_thread_create.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/thread_stamping.h"
#include "paths/brain_paths.h"
#include "runtime/runtime.h"
#include "testing/kept_windows.h"
#include "testing/recorded_events.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::table {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::RecordedEvents;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

template <class T>
T run_on(runtime::Runtime& runtime, runtime::Task<T> task) {
  std::promise<T> done;
  auto future = done.get_future();
  auto holder = std::make_shared<runtime::Task<T>>(std::move(task));
  runtime.spawn([holder, &done]() -> runtime::Task<void> { done.set_value(co_await std::move(*holder)); });
  return future.get();
}

void run_on(runtime::Runtime& runtime, runtime::Task<void> task) {
  std::promise<void> done;
  auto future = done.get_future();
  auto holder = std::make_shared<runtime::Task<void>>(std::move(task));
  runtime.spawn([holder, &done]() -> runtime::Task<void> {
    co_await std::move(*holder);
    done.set_value();
  });
  future.get();
}

class JobFolder : public ::testing::Test {
 protected:
  quorvex::testing::TempDir project;
  OrchestratorHostController controller;
  RecordedEvents events;
  runtime::Runtime runtime;
  ControllerContext context{controller, events};

  std::string folder() const { return project.path().string(); }
  void add(const std::string& id) {
    register_orchestrator_job(context, {id, "intent", " " + folder() + " ", std::nullopt, "vantor_host", "full"});
  }
  records::stored::DiskPulse pulse_of(const std::string& id) {
    return orchestrator_job_disk_pulse(controller, id).value_or(records::stored::DiskPulse{});
  }
};

TEST_F(JobFolder, DiskPulseCountsChangesAgainstTheBaselines) {
  write_file(project.path() / "keep.txt", "one\n");
  write_file(project.path() / "edit.txt", "a\nb\n");
  write_file(project.path() / "gone.txt", "x\n");
  add("job");
  run_on(runtime, capture_job_baselines(runtime, controller, " job ", folder()));
  ASSERT_TRUE(stored_job_baselines(controller, "job"));

  write_file(project.path() / "edit.txt", "a\nc\nd\n");
  fs::remove(project.path() / "gone.txt");
  write_file(project.path() / "new.txt", "n\n");
  write_file(project.path() / "brief.txt", "b\n");
  fs::remove(project.path() / "brief.txt");  // made and removed between refreshes: not seen
  events.clear();
  run_on(runtime, refresh_job_disk_pulse(runtime, context, "job"));
  const records::stored::DiskPulse pulse = pulse_of("job");
  EXPECT_EQ(pulse.created, 1u);
  EXPECT_EQ(pulse.edited, 1u);
  EXPECT_EQ(pulse.deleted, 1u);
  EXPECT_EQ(pulse.files, 3u);
  EXPECT_TRUE(pulse.has_activity);
  ASSERT_EQ(events.named("vantor://roduzazed-changed").size(), 1u);
  EXPECT_EQ(events.named("vantor://roduzazed-changed")[0]["jobs"][0]["diskPulse"]["files"], 3);

  // An edit taken back no longer counts.
  write_file(project.path() / "edit.txt", "a\nb\n");
  run_on(runtime, refresh_job_disk_pulse(runtime, context, "job"));
  EXPECT_EQ(pulse_of("job").edited, 0u);
}

TEST_F(JobFolder, AJobWithoutBaselinesTakesThemAtItsFirstRefresh) {
  write_file(project.path() / "a.txt", "a\n");
  add("job");
  run_on(runtime, refresh_job_disk_pulse(runtime, context, "job"));
  EXPECT_FALSE(pulse_of("job").has_activity);
  EXPECT_TRUE(stored_job_baselines(controller, "job"));
  write_file(project.path() / "b.txt", "b\n");
  run_on(runtime, refresh_job_disk_pulse(runtime, context, "job"));
  EXPECT_EQ(pulse_of("job").created, 1u);
}

TEST_F(JobFolder, NothingIsRefreshedForAPausedUnknownOrBlankJobButACancellingOneIs) {
  add("paused");
  add("cancelling");
  {
    auto table = controller.jobs.lock_or_fatal();
    (*table)["paused"].status = "paused";
    (*table)["cancelling"].status = "cancelling";
  }
  events.clear();
  for (const char* id : {"paused", "unknown", "  "}) run_on(runtime, refresh_job_disk_pulse(runtime, context, id));
  EXPECT_TRUE(events.sent().empty());
  run_on(runtime, refresh_job_disk_pulse(runtime, context, "cancelling"));
  EXPECT_EQ(events.sent().size(), 1u);
}

TEST_F(JobFolder, CaptureWithABlankIdOrFolderStoresNothing) {
  run_on(runtime, capture_job_baselines(runtime, controller, " ", folder()));
  run_on(runtime, capture_job_baselines(runtime, controller, "job", "  "));
  EXPECT_TRUE(controller.baselines.lock_or_fatal()->empty());
  // The first map stored wins.
  store_job_baselines(controller, "job", {{"/a", "1"}});
  store_job_baselines(controller, "job", {{"/b", "2"}});
  EXPECT_TRUE(stored_job_baselines(controller, "job")->contains("/a"));
}

TEST_F(JobFolder, TaskHandlesAbortOnlyWhenAsked) {
  runtime::CancellationToken first;
  runtime::CancellationToken second;
  file_orchestrator_job_task(controller, "job", RunTaskHandle{first});
  file_orchestrator_job_task(controller, "job", RunTaskHandle{second});
  EXPECT_FALSE(first.is_cancelled()) << "a replaced handle is dropped, its task runs on";
  release_orchestrator_job_task(controller, "job");
  EXPECT_FALSE(has_orchestrator_job_task(controller, "job"));
  EXPECT_FALSE(second.is_cancelled());
  file_orchestrator_job_task(controller, "job", RunTaskHandle{second});
  abort_orchestrator_job_task(controller, "job");
  EXPECT_TRUE(second.is_cancelled());
  EXPECT_FALSE(has_orchestrator_job_task(controller, "job"));
}

TEST_F(JobFolder, ExitStopsEveryGateKillsTheirTurnsAndWaitsForTheJobsToSettle) {
  controller.pause_running_jobs_at_exit([](const auto&, const auto&) { ADD_FAILURE() << "no job, no kill"; });
  add("job");
  attach_orchestrator_job_thread(context, "job", "thread-a");
  auto registration = register_live_orchestrator_job(controller.gates, "job");
  ASSERT_TRUE(registration.ok());
  // The job's run: it sees its halt token and settles the job, which removes its gate.
  std::thread run([this, halt = registration->tokens.halt]() mutable {
    while (!halt.is_cancelled()) std::this_thread::yield();
    finish_orchestrator_job(context, "job", {"paused", "Stopped at exit.", std::nullopt, std::nullopt, 0});
  });
  std::vector<std::string> killed;
  std::vector<records::JobKillTarget> targets;
  controller.pause_running_jobs_at_exit(
      [&](const std::vector<std::string>& ids, const std::vector<records::JobKillTarget>& sent) {
        killed = ids;
        targets = sent;
      });
  run.join();
  EXPECT_EQ(killed, (std::vector<std::string>{"job"}));
  // The jobs pause at exit: their windows stop the turns and keep the jobs, as a pause tells them.
  EXPECT_EQ(records::to_json_value(targets),
            Json::array({Json{{"jobId", "job"}, {"threadId", "thread-a"}, {"runOwner", "vantor_host"}, {"reason", "pause"}}}));
  EXPECT_TRUE(registration->tokens.abort.is_cancelled());
  EXPECT_EQ(pause_gate_state_for_job(controller.gates, "job"), kNoGateState);
}

class ThreadStamping : public ::testing::Test {
 protected:
  quorvex::testing::TempDataHome home;
  quorvex::testing::TempDir project;
  brain::HistoryStores stores;
  quorvex::testing::KeptWindows windows;
  OrchestratorHostController controller;

  fs::path store_file() {
    auto dir = paths::workspace_brain_dir(home.app_paths(), project.path());
    EXPECT_TRUE(dir.ok());
    return *dir / std::string(paths::kBrainFileName);
  }
  std::string new_thread() {
    auto store = stores.open(store_file());
    EXPECT_TRUE(store.ok());
    auto thread = brain::create_thread(**store, {project.path().string(), std::nullopt, std::nullopt}, std::nullopt);
    EXPECT_TRUE(thread.ok());
    return (*thread)["id"].get<std::string>();
  }
  std::optional<std::string> job_of(const std::string& thread) {
    auto store = stores.open(store_file());
    auto reader = (*store)->reader();
    return *brain::load_thread_roduzazed_job_id(*reader, thread);
  }
  ControllerContext context() { return {controller, windows, &stores, &home.app_paths(), &windows, nullptr}; }
  // The record of its job the thread keeps (an empty object when none).
  Json kept_run(const std::string& thread) {
    auto store = stores.open(store_file());
    auto reader = (*store)->reader();
    auto statement = reader->prepare("SELECT metadata_json FROM threads WHERE id = ?");
    EXPECT_TRUE(statement.ok() && statement->bind(1, thread).ok());
    auto row = statement->step();
    if (!row.ok() || !*row || statement->column_is_null(0)) return Json::object();
    return Json::parse(statement->column_text(0)).value("roduzazedRun", Json::object());
  }
};

// The job's coding threads keep its latest record, so that a finished or paused run is found again
// after the app restarts: running once attached, then paused by the user, then finished.
TEST_F(ThreadStamping, TheJobsThreadsKeepItsRecordAsItRunsPausesAndEnds) {
  const std::string a = new_thread();
  const std::string b = new_thread();
  register_orchestrator_job(context(), {"job-5", "Ship the page.", project.path().string(), std::nullopt, "vantor_host", ""});
  EXPECT_EQ(kept_run(a), Json::object()) << "no thread is the job's before it is attached";
  attach_orchestrator_coding_threads(context(), "job-5", a, b);
  EXPECT_EQ(kept_run(a).value("status", ""), "running");
  EXPECT_EQ(kept_run(a).value("outcomeIntent", ""), "Ship the page.");
  EXPECT_EQ(kept_run(b), kept_run(a));

  mark_orchestrator_job_paused_by_user(context(), "job-5");
  EXPECT_EQ(kept_run(a).value("status", ""), "paused");
  EXPECT_EQ(kept_run(a).value("summary", ""), "Paused by you.");
  EXPECT_EQ(kept_run(a).value("pauseReason", ""), "user");

  mark_orchestrator_job_resumed(context(), "job-5");
  EXPECT_EQ(kept_run(a).value("status", ""), "running");
  ASSERT_TRUE(finish_orchestrator_job(context(), "job-5", JobFinish{"done", "The page ships.", std::nullopt, a, 3}));
  const Json finished = kept_run(a);
  EXPECT_EQ(finished.value("status", ""), "done");
  EXPECT_EQ(finished.value("summary", ""), "The page ships.");
  EXPECT_EQ(finished.value("rounds", 0), 3);
  EXPECT_TRUE(finished.contains("finishedAtMs"));
  EXPECT_EQ(finished.value("threadId", ""), a);
  EXPECT_EQ(finished.value("threadIdB", ""), b);
  EXPECT_EQ(kept_run(b), finished);
  EXPECT_FALSE(orchestrator_job_record(controller, "job-5")) << "the table itself no longer holds it";
}

// A Lite job runs on the user's own chat: that chat keeps no record and is never stamped by one.
TEST_F(ThreadStamping, ALiteJobKeepsNoRecordOnTheUsersChat) {
  const std::string chat = new_thread();
  register_orchestrator_job(context(), {"job-6", "Greet.", project.path().string(), std::nullopt, "vantor_host", "lite"});
  bind_orchestrator_job_thread(context(), "job-6", chat);
  ASSERT_TRUE(finish_orchestrator_job(context(), "job-6", JobFinish{"done", "Greeted.", std::nullopt, chat, 1}));
  EXPECT_EQ(kept_run(chat), Json::object());
  EXPECT_EQ(job_of(chat), std::nullopt);
}

// On the runtime the stamp and the records are written in the order asked, so the record of a job
// that finishes right after its attach is the finished one.
TEST_F(ThreadStamping, OnTheRuntimeTheStampAndTheRecordsLandInOrder) {
  const std::string a = new_thread();
  runtime::Runtime runtime;
  ControllerContext on_runtime{controller, windows, &stores, &home.app_paths(), &windows, &runtime};
  register_orchestrator_job(on_runtime, {"job-7", "Ship.", project.path().string(), std::nullopt, "vantor_host", ""});
  attach_orchestrator_job_thread(on_runtime, "job-7", a);
  ASSERT_TRUE(finish_orchestrator_job(on_runtime, "job-7", JobFinish{"blocked", "Needs a key.", std::string("no key"), a, 1}));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (kept_run(a).value("status", "") != "blocked" && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(kept_run(a).value("status", ""), "blocked");
  EXPECT_EQ(kept_run(a).value("blocker", ""), "no key");
  EXPECT_EQ(job_of(a), "job-7");
}

TEST_F(ThreadStamping, AttachStampsBothThreadsAndNotifiesThroughTheJobsWindow) {
  const std::string a = new_thread();
  const std::string b = new_thread();
  register_orchestrator_job(context(), {"job-1", "i", project.path().string(), std::string("main"), "vantor_host", ""});
  windows.forget_sent();
  attach_orchestrator_coding_threads(context(), "job-1", a, b);
  EXPECT_EQ(job_of(a), "job-1");
  EXPECT_EQ(job_of(b), "job-1");
  std::optional<quorvex::testing::KeptWindows::Sent> notice;
  for (const auto& sent : windows.sent()) {
    if (sent.event == "vantor://desktop-brain-notify") notice = sent;
  }
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->target, "main");
  EXPECT_EQ(notice->payload, (Json{{"action", "thread_roduzazed_stamped"},
                                   {"folder", project.path().string()},
                                   {"roduzazedJobId", "job-1"},
                                   {"threadIds", Json::array({a, b})}}));
}

TEST_F(ThreadStamping, AClosedWindowGetsTheNoticeThroughTheApplicationAndNoStampSendsNone) {
  const std::string a = new_thread();
  StampPorts ports{stores, home.app_paths(), windows, &windows};
  stamp_orchestrator_coding_threads(ports, project.path().string(), "job-2", a, "", std::string("closed"));
  ASSERT_EQ(windows.sent_count(), 1u);
  EXPECT_EQ(windows.sent()[0].target, "") << "to every window";
  EXPECT_EQ(windows.sent()[0].payload["threadIds"], Json::array({a}));
  windows.forget_sent();
  stamp_orchestrator_coding_threads(ports, project.path().string(), "job-2", "no-such-thread", "", std::nullopt);
  EXPECT_EQ(windows.sent_count(), 0u);
  stamp_orchestrator_coding_threads(ports, "  ", "job-2", a, "", std::nullopt);
  stamp_orchestrator_coding_threads(ports, project.path().string(), " ", a, "", std::nullopt);
  EXPECT_EQ(windows.sent_count(), 0u);
}

TEST_F(ThreadStamping, OnTheRuntimeTheStampRunsOnTheBlockingPool) {
  const std::string a = new_thread();
  windows.forget_sent();
  runtime::Runtime runtime;
  ControllerContext on_runtime{controller, windows, &stores, &home.app_paths(), &windows, &runtime};
  stamp_orchestrator_coding_threads_in_context(on_runtime, project.path().string(), "job-3", a, "", std::nullopt);
  ASSERT_TRUE(windows.wait_for_count(1));
  EXPECT_EQ(job_of(a), "job-3");
}

TEST_F(ThreadStamping, CodingThreadsAreMadeInTheProjectsStore) {
  runtime::Runtime runtime;
  const CodingThreadSeat seat{store_file(), project.path().string()};
  auto first = run_on(runtime, create_coding_thread(runtime, stores, seat, std::string("  ")));
  auto second = run_on(runtime, create_coding_thread(runtime, stores, seat, std::string("Slot B")));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ((*first)["id"].get<std::string>().rfind("thread-", 0), 0u);
  EXPECT_NE((*first)["id"], (*second)["id"]);
  EXPECT_EQ((*first)["title"], "Side chat");
  EXPECT_EQ((*second)["title"], "Slot B");
  auto store = stores.open(store_file());
  auto reader = (*store)->reader();
  EXPECT_TRUE(brain::load_thread_roduzazed_job_id(*reader, (*first)["id"].get<std::string>()).ok());
}

}  // namespace
}  // namespace quorvex::orchestrator::table
