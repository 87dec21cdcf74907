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

// A task awaits the dialog: it is shown on the main thread and the task gets
// the answer, holding no thread meanwhile.
TEST(ShellPorts, TasksAwaitTheFolderDialog) {
  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend& headless = *backend;
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"},
                 runtime::RuntimeOptions{.worker_threads = 1, .blocking_threads = 1});
  headless.queue_dialog_answer(fs::path("/work/awaited"));
  headless.queue_dialog_answer(std::nullopt);
  ShellPorts ports(app);

  struct Seen {
    Result<std::optional<fs::path>> chosen = Err("not run");
    Result<std::optional<fs::path>> cancelled = Err("not run");
  };
  std::promise<Seen> done;
  auto seen_future = done.get_future();
  std::thread closer;
  app.set_setup_hook([&](shell::App& running) -> Status {
    running.runtime().spawn([&]() -> runtime::Task<void> {
      Seen seen;
      ports::FolderDialog first{"Open Existing Workspace", "main"};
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

  ASSERT_TRUE(seen.chosen.ok()) << seen.chosen.error();
  EXPECT_EQ(*seen.chosen, fs::path("/work/awaited"));
  ASSERT_TRUE(seen.cancelled.ok()) << seen.cancelled.error();
  EXPECT_EQ(*seen.cancelled, std::nullopt);
}

// Once the main loop has ended, a dialog asked for is never shown: the task is
// told the main thread dropped it.
TEST(ShellPorts, AfterTheLoopEndedTheDialogIsDropped) {
  auto backend = platform::make_headless_backend();
  platform::HeadlessBackend& headless = *backend;
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  headless.queue_dialog_answer(fs::path("/work/never"));
  ShellPorts ports(app);

  std::promise<Result<std::optional<fs::path>>> done;
  auto late = done.get_future();
  app.set_setup_hook([](shell::App& running) -> Status {
    running.exit(0);
    return {};
  });
  app.set_run_event_handler([&](shell::App& running, shell::RunEvent event) {
    if (event != shell::RunEvent::Exit) return;
    // The loop has ended but the runtime still runs tasks.
    running.runtime().spawn([&]() -> runtime::Task<void> {
      ports::FolderDialog dialog{"Pick", "main"};
      done.set_value(co_await ports.pick_folder_async(std::move(dialog)));
    });
    late.wait_for(std::chrono::seconds(20));
  });
  EXPECT_EQ(app.run({}), 0);
  ASSERT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto picked = late.get();
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.error(), "UI thread dropped the folder-picker result.");
  EXPECT_EQ(headless.queued_dialog_answers(), 1u);
}

}  // namespace
}  // namespace quorvex::app
