#include "app/menu_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "testing/headless_test_app.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::app {
namespace {

using namespace std::chrono_literals;

class MenuHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    app_->state().manage(std::make_shared<lanes::ChatLaneHost>());
    app_->state().manage(std::make_shared<brain::HistoryStores>());
    app_->state().manage(std::make_shared<registry::AppRegistry>());
    app_->state().manage(std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch()));
  }

  void open(const std::string& label) {
    shell::WindowConfig config;
    config.label = label;
    ASSERT_TRUE(app_->create_window(config).ok());
  }

  // Runs the menu item and returns what it wrote to standard error.
  std::string choose(const std::string& id) {
    ::testing::internal::CaptureStderr();
    handle_menu_event(*app_, id);
    return ::testing::internal::GetCapturedStderr();
  }

  std::vector<shell::EventMessage> events() { return test_app_.events(); }

  quorvex::testing::HeadlessTestApp test_app_;
  platform::HeadlessBackend* backend_ = &test_app_.backend();
  shell::App* app_ = &test_app_.app();
};

TEST_F(MenuHandler, TargetIsTheFocusedWindow) {
  open("main");
  open("workspace-2");
  ASSERT_TRUE(backend_->focus_window("workspace-2").ok());
  EXPECT_EQ(main_window_handle(*app_), "workspace-2");
  ASSERT_TRUE(backend_->focus_window("main").ok());
  EXPECT_EQ(main_window_handle(*app_), "main");
}

TEST_F(MenuHandler, RuntimeTraceIsNeverTheTarget) {
  open("runtime-trace");  // the first window holds the focus
  EXPECT_EQ(main_window_handle(*app_), std::nullopt);
  open("main");
  open("workspace-3");
  ASSERT_TRUE(backend_->focus_window("runtime-trace").ok());
  EXPECT_EQ(main_window_handle(*app_), "main");
}

TEST_F(MenuHandler, WindowActionsWithoutATarget) {
  open("runtime-trace");
  EXPECT_EQ(choose("new_chat"), "[desktop] new chat: no workspace window\n");
  EXPECT_EQ(choose("open_folder"), "[desktop] open folder: no workspace window\n");
  EXPECT_EQ(choose("new_side_chat"), "[desktop] new side chat: no workspace window\n");
  EXPECT_EQ(choose("split_view"), "[desktop] split view: no workspace window\n");
  EXPECT_EQ(choose("reveal_in_finder"), "");
  EXPECT_TRUE(events().empty());
}

TEST_F(MenuHandler, WindowActionFailuresAreReported) {
  open("main");
  // A window without a workspace asks for a folder: the action is a task that awaits the dialog,
  // shown on the main thread's loop, and reports its failure when it ends.
  backend_->queue_dialog_answer(std::filesystem::path("/no/such/quorvex/folder"));
  std::thread closer;
  ::testing::internal::CaptureStderr();
  app_->set_setup_hook([&closer](shell::App& app) -> Status {
    handle_menu_event(app, "new_chat");
    closer = std::thread([&app] {
      // The action's task leaves the command-call group once it has reported.
      for (int i = 0; i < 20000 && app.call_tasks().size() > 0; ++i) std::this_thread::sleep_for(1ms);
      app.exit(0);
    });
    return {};
  });
  const int code = app_->run({});
  closer.join();
  const std::string reported = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0);
  EXPECT_EQ(reported, "[desktop] new chat failed: Workspace folder does not exist.\n");
}

TEST_F(MenuHandler, PageEventsGoToEveryWindowWithoutPayload) {
  open("main");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"set_api_keys", "vantor://open-api-keys"},
      {"about_quorvex", "vantor://open-help-docs"},
      {"check_for_updates", "vantor://check-for-updates"},
      {"chat_text_zoom_in", "vantor://chat-text-zoom-in"},
      {"chat_text_zoom_out", "vantor://chat-text-zoom-out"},
      {"chat_text_zoom_reset", "vantor://chat-text-zoom-reset"},
      {"reveal_in_finder", "vantor://reveal-in-finder"},
  };
  for (const auto& [id, event] : cases) EXPECT_EQ(choose(id), "") << id;
  const auto sent = events();
  ASSERT_EQ(sent.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(sent[i].event, cases[i].second);
    EXPECT_EQ(sent[i].target, "");
    EXPECT_TRUE(sent[i].payload.is_null());
  }
}

TEST_F(MenuHandler, ChatLaneMenuIdsAndUnknownIdsAreQuiet) {
  open("main");
  for (const char* id : {"chats:in_flight_heading", "in_flight:empty", "chats:empty", "no_such_item", ""}) {
    EXPECT_EQ(choose(id), "") << id;
  }
  EXPECT_TRUE(events().empty());
}

TEST(ApplicationMenus, CarryEveryItemId) {
  std::set<std::string> ids;
  for (const auto& menu : application_menus()) {
    for (const auto& item : menu.items) {
      if (!item.id.empty()) {
        EXPECT_TRUE(ids.insert(item.id).second) << "duplicate " << item.id;
      }
    }
  }
  EXPECT_EQ(ids, (std::set<std::string>{"new_chat", "open_folder", "set_api_keys", "new_side_chat",
                                        "reveal_in_finder", "about_quorvex", "check_for_updates",
                                        "chat_text_zoom_in", "chat_text_zoom_out", "chat_text_zoom_reset",
                                        "split_view"}));
}

}  // namespace
}  // namespace quorvex::app
