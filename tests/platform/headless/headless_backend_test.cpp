#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace quorvex::platform {
namespace {

using namespace quorvex::shell;

WindowConfig window(const std::string& label) {
  WindowConfig config;
  config.label = label;
  return config;
}

TEST(HeadlessBackend, DialogsTakeQueuedAnswersInOrderThenCancel) {
  HeadlessBackend backend;
  backend.queue_dialog_answer(std::filesystem::path("/work/a"));
  backend.queue_dialog_answer(std::nullopt);
  backend.queue_dialog_answer(std::filesystem::path("/work/b.txt"));
  EXPECT_EQ(backend.queued_dialog_answers(), 3u);
  EXPECT_EQ(backend.pick_folder({}), std::filesystem::path("/work/a"));
  EXPECT_EQ(backend.pick_folder({}), std::nullopt);
  EXPECT_EQ(backend.pick_file({}), std::filesystem::path("/work/b.txt"));
  EXPECT_EQ(backend.pick_folder({}), std::nullopt);  // nothing queued: cancelled
  EXPECT_EQ(backend.queued_dialog_answers(), 0u);
}

TEST(HeadlessBackend, WindowsAreRecordsAndTheFirstHasTheFocus) {
  HeadlessBackend backend;
  std::vector<std::string> reported;
  shell::BackendCallbacks callbacks;
  callbacks.on_window_event = [&](const std::string& label, WindowEventKind kind) {
    reported.push_back(label + (kind == WindowEventKind::Focused ? " focused" : " unfocused"));
  };
  backend.set_callbacks(callbacks);

  ASSERT_TRUE(backend.create_window(window("main"), "script-main").ok());
  ASSERT_TRUE(backend.create_window(window("workspace-1"), "script-1").ok());
  EXPECT_FALSE(backend.create_window(window("main"), "").ok());
  EXPECT_FALSE(backend.create_window(window(""), "").ok());
  EXPECT_EQ(backend.window_labels(), (std::vector<std::string>{"main", "workspace-1"}));
  EXPECT_TRUE(*backend.is_focused("main"));
  EXPECT_FALSE(*backend.is_focused("workspace-1"));
  EXPECT_EQ(backend.window("workspace-1")->page_script, "script-1");

  ASSERT_TRUE(backend.focus_window("workspace-1").ok());
  EXPECT_FALSE(*backend.is_focused("main"));
  EXPECT_TRUE(*backend.is_focused("workspace-1"));
  EXPECT_EQ(reported, (std::vector<std::string>{"main unfocused", "workspace-1 focused"}));

  ASSERT_TRUE(backend.set_title("main", "Quorvex — app").ok());
  ASSERT_TRUE(backend.set_background("main", shell::Rgba{1, 2, 3, 255}).ok());
  EXPECT_EQ(backend.window("main")->config.title, "Quorvex — app");
  EXPECT_EQ(backend.window("main")->config.background, (shell::Rgba{1, 2, 3, 255}));

  for (const char* missing : {"nope", "Main"}) {
    EXPECT_FALSE(backend.set_title(missing, "t").ok());
    EXPECT_FALSE(backend.is_focused(missing).ok());
    EXPECT_FALSE(backend.focus_window(missing).ok());
    EXPECT_FALSE(backend.close_window(missing).ok());
  }
}

TEST(HeadlessBackend, ClosingTheLastWindowRequestsExit) {
  HeadlessBackend backend;
  std::vector<std::string> log;
  shell::BackendCallbacks callbacks;
  callbacks.on_window_event = [&](const std::string& label, WindowEventKind kind) {
    if (kind == WindowEventKind::Destroyed) log.push_back("destroyed " + label);
  };
  callbacks.on_exit_requested = [&] {
    log.push_back("exit requested");
    backend.request_exit(4);
  };
  backend.set_callbacks(callbacks);
  ASSERT_TRUE(backend.create_window(window("main"), "").ok());
  ASSERT_TRUE(backend.create_window(window("workspace-1"), "").ok());
  int code = backend.run([&] {
    EXPECT_TRUE(backend.close_window("workspace-1").ok());
    EXPECT_TRUE(backend.close_window("main").ok());
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"destroyed workspace-1", "destroyed main", "exit requested"}));
  EXPECT_TRUE(backend.window_labels().empty());
}

TEST(HeadlessBackend, TheLoopRunsReadyWorkFirstAndDropsWorkAfterItEnds) {
  HeadlessBackend backend;
  std::vector<std::string> order;
  backend.run_on_main_thread([&] { order.push_back("posted before run"); });
  EXPECT_FALSE(backend.on_main_thread());
  int code = backend.run([&] {
    EXPECT_TRUE(backend.on_main_thread());
    order.push_back("ready");
    backend.run_on_main_thread([&] {
      order.push_back("posted while running");
      backend.request_exit(9);
      backend.run_on_main_thread([&] { order.push_back("never"); });
    });
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(order, (std::vector<std::string>{"ready", "posted before run", "posted while running"}));

  // Work posted after the loop ended is dropped, so a waiter learns it will never run.
  auto task = std::make_shared<std::packaged_task<void()>>([] {});
  auto dropped = task->get_future();
  backend.run_on_main_thread([task] { (*task)(); });
  task.reset();
  EXPECT_THROW(dropped.get(), std::future_error);
}

TEST(HeadlessBackend, EventsScriptsAndMenusAreRecorded) {
  HeadlessBackend backend;
  std::vector<shell::EventMessage> events;
  backend.set_event_sink([&](const EventMessage& event) { events.push_back(event); });
  ASSERT_TRUE(backend.create_window(window("main"), "").ok());
  backend.deliver_event({"vantor://x", "main", Json{{"a", 1}}});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");

  backend.eval_in_page("main", "one();");
  backend.eval_in_page("gone", "lost();");
  EXPECT_EQ(backend.evaluated_scripts("main"), std::vector<std::string>{"one();"});
  EXPECT_TRUE(backend.evaluated_scripts("gone").empty());

  backend.set_menu({shell::Menu{"File", {MenuItem{"open_folder", "Open Folder…", "<Control>o"}, MenuItem{}}}});
  ASSERT_EQ(backend.menus().size(), 1u);
  EXPECT_EQ(backend.menus()[0].items[0].id, "open_folder");
}

}  // namespace
}  // namespace quorvex::platform
