#include "app/shell_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;

TEST(ShellPorts, FolderDialogOnTheMainThreadAndFromWorkerThreads) {
  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend& headless = *backend;
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  headless.queue_dialog_answer(fs::path("/work/on-main"));
  headless.queue_dialog_answer(fs::path("/work/from-worker"));
  headless.queue_dialog_answer(std::nullopt);

  Result<std::optional<fs::path>> on_main = Err("not run");
  Result<std::optional<fs::path>> from_worker = Err("not run");
  Result<std::optional<fs::path>> cancelled = Err("not run");
  ShellPorts ports(app);
  std::thread worker;
  app.set_setup_hook([&](shell::App& running) -> Status {
    on_main = ports.pick_folder({"Open Existing Workspace", "main"});
    worker = std::thread([&running, &ports, &from_worker, &cancelled] {
      from_worker = ports.pick_folder({"Pick", "main"});
      cancelled = ports.pick_folder({"Pick", "main"});
      running.exit(0);
    });
    return {};
  });
  EXPECT_EQ(app.run({}), 0);
  worker.join();

  ASSERT_TRUE(on_main.ok()) << on_main.error();
  EXPECT_EQ(*on_main, fs::path("/work/on-main"));
  ASSERT_TRUE(from_worker.ok()) << from_worker.error();
  EXPECT_EQ(*from_worker, fs::path("/work/from-worker"));
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  EXPECT_EQ(*cancelled, std::nullopt);

  // The loop has ended: work handed to it is dropped and the caller is told so.
  Result<std::optional<fs::path>> late = Err("not run");
  std::thread([&] { late = ports.pick_folder({"Pick", "main"}); }).join();
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "UI thread dropped the folder-picker result.");
}

// A task awaits the dialog: it is shown on the main thread and the task gets
// the answer; the blocking form is refused on a runtime worker, where it would
// hold the worker for as long as the dialog is open.
TEST(ShellPorts, TasksAwaitTheFolderDialogAndMayNotBlockOnIt) {
  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend& headless = *backend;
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"},
                 runtime::RuntimeOptions{.worker_threads = 1, .blocking_threads = 1});
  headless.queue_dialog_answer(fs::path("/work/awaited"));
  headless.queue_dialog_answer(std::nullopt);
  ShellPorts ports(app);

  struct Seen {
    Result<std::optional<fs::path>> blocking = Err("not run");
    Result<std::optional<fs::path>> chosen = Err("not run");
    Result<std::optional<fs::path>> cancelled = Err("not run");
  };
  std::promise<Seen> done;
  auto seen_future = done.get_future();
  std::thread closer;
  app.set_setup_hook([&](shell::App& running) -> Status {
    running.runtime().spawn([&]() -> runtime::Task<void> {
      Seen seen;
      seen.blocking = ports.pick_folder({"Pick", "main"});
      ports::FolderDialog first{"Pick", "main"};
      seen.chosen = co_await ports.pick_folder_async(std::move(first));
      ports::FolderDialog second{"Pick", "main"};
      seen.cancelled = co_await ports.pick_folder_async(std::move(second));
      done.set_value(std::move(seen));
    });
    closer = std::thread([&running, &seen_future] {
      seen_future.wait_for(std::chrono::seconds(20));
      running.exit(0);
    });
    return {};
  });
  EXPECT_EQ(app.run({}), 0);
  closer.join();
  ASSERT_EQ(seen_future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  Seen seen = seen_future.get();

  ASSERT_FALSE(seen.blocking.ok());
  EXPECT_EQ(seen.blocking.error(), ports::kFolderPickerOnWorker);
  ASSERT_TRUE(seen.chosen.ok()) << seen.chosen.error();
  EXPECT_EQ(*seen.chosen, fs::path("/work/awaited"));
  ASSERT_TRUE(seen.cancelled.ok()) << seen.cancelled.error();
  EXPECT_EQ(*seen.cancelled, std::nullopt);
}

}  // namespace
}  // namespace quorvex::app
