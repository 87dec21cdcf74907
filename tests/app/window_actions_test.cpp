#include "app/window_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "desk/desk_chats.h"
#include "desk/desk_test_app.h"
#include "lanes/lane_reads.h"
#include "shell/app.h"

namespace quorvex::app {
namespace {

class WindowActions : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(t_.app().create_window(config).ok());
  }
  desk::DeskTestApp t_;  // HOME and the XDG folders are temporary
};

TEST_F(WindowActions, AnswerTheDeskOperationsAsJson) {
  const std::string folder = t_.folder("app");
  ASSERT_TRUE(desk::open_desk_folder(t_.ctx(), "main", folder, "").ok());
  auto opened = t_.run_task_in_loop<Result<Json>>(
      [](shell::App& app) -> runtime::Task<Result<Json>> { return open_desk_chat(app, "main"); });
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ((*opened)["folder"], folder);
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), (*opened)["threadId"].get<std::string>());
  EXPECT_TRUE(reveal_chat_folder(t_.app(), "main", "thread-unbound").ok());
}

TEST_F(WindowActions, SplitViewSwitchesBothWays) {
  auto split = open_split_view(t_.app(), "main", true);
  ASSERT_TRUE(split.ok()) << split.error();
  EXPECT_EQ((*split)["layout"], "columns");
  auto classic = open_split_view(t_.app(), "main", false);
  ASSERT_TRUE(classic.ok()) << classic.error();
  EXPECT_EQ((*classic)["layout"], "classic");
}

TEST_F(WindowActions, ChatLaneMenuPicks) {
  const std::string folder = t_.folder("app");
  const std::string desk = desk::open_desk_folder(t_.ctx(), "main", folder, "").value().desk_chat_id;
  t_.clear_events();

  // Headings and placeholders are taken quietly; a job pick finds nothing without a controller.
  for (const char* id : {"chats:in_flight_heading", "in_flight:empty", "chats:empty", "in_flight:roduzazed:job-1"}) {
    EXPECT_TRUE(build_in_flight_menu(t_.app(), id)) << id;
  }
  EXPECT_TRUE(t_.events().empty());
  EXPECT_FALSE(build_in_flight_menu(t_.app(), "no_such_item"));

  EXPECT_TRUE(build_in_flight_menu(t_.app(), "chats:open:" + desk));
  ASSERT_EQ(t_.events().size(), 1u);
  EXPECT_EQ(t_.events()[0].event, "vantor://in-flight-retrieve");
  EXPECT_EQ(t_.events()[0].payload["id"], desk) << t_.events()[0].payload.dump();
}

}  // namespace
}  // namespace quorvex::app
