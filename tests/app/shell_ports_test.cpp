#include "app/shell_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace quorvex::app
