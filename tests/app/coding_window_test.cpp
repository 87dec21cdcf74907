#include "app/coding_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::app {
namespace {

TEST(CodingWindow, OpensOnTheMainThreadForAWorker) {
  shell::App app(platform::make_headless_backend(),
                 shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  bool opened_on_main = false;
  WorkspaceWindowOpener open = [&](shell::App& running,
                                   const std::string& path) -> Result<OpenedWorkspaceWindow> {
    opened_on_main = running.backend().on_main_thread();
    if (path == "/bad") return Err("Workspace folder does not exist.");
    return OpenedWorkspaceWindow{"workspace-1", registry::AttachResult{path, true}};
  };

  Result<OpenedWorkspaceWindow> opened = Err("not run");
  Result<OpenedWorkspaceWindow> failed = Err("not run");
  Result<OpenedWorkspaceWindow> blank = Err("not run");
  // The same through the port the peer server is handed: the window's label, or the reason.
  Result<std::string> port_opened = Err("not run");
  Result<std::string> port_failed = Err("not run");
  Result<std::string> port_blank = Err("not run");
  std::thread worker;
  app.set_setup_hook([&](shell::App& running) -> Status {
    worker = std::thread([&] {
      opened = open_coding_workspace_window(running, "  /work/proj ", open);
      failed = open_coding_workspace_window(running, "/bad", open);
      blank = open_coding_workspace_window(running, " ", open);
      const ShellCodingWindows windows(running, open);
      const ports::CodingWindows& port = windows;
      port_opened = port.open_coding_window(" /work/proj");
      port_failed = port.open_coding_window("/bad");
      port_blank = port.open_coding_window("");
      running.exit(0);
    });
    return {};
  });
  EXPECT_EQ(app.run({}), 0);
  worker.join();

  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->label, "workspace-1");
  EXPECT_EQ(opened->attached.root_path, "/work/proj");
  EXPECT_TRUE(opened_on_main);
  EXPECT_EQ(failed.error(), "Workspace folder does not exist.");
  EXPECT_EQ(blank.error(), "Roduzazed coding window requires a project path.");
  ASSERT_TRUE(port_opened.ok()) << port_opened.error();
  EXPECT_EQ(*port_opened, "workspace-1");
  EXPECT_EQ(port_failed.error(), "Workspace folder does not exist.");
  EXPECT_EQ(port_blank.error(), "Roduzazed coding window requires a project path.");

  Result<OpenedWorkspaceWindow> late = Err("not run");
  std::thread([&] { late = open_coding_workspace_window(app, "/work/proj", open); }).join();
  EXPECT_EQ(late.error(), "main thread dropped the coding-workspace result channel");
}

}  // namespace
}  // namespace quorvex::app
