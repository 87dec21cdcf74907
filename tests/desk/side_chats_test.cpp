// Side chats and split view on a headless application: the threads land in the real brain
// stores of a temporary cache folder, the lanes in the host, the events at the backend.

#include "desk/side_chats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "brain/thread_list.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "registry/recent_workspaces.h"
#include "shell/app.h"
#include "testing/brain_store_fixture.h"
#include "testing/headless_test_app.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::desk {
namespace {

class SideChats : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, home_.app_paths());
    app_->state().manage(host_);
    host_->attach(test_app_.shared_ports(), &app_->runtime());
    app_->state().manage(registry_);
    shell::WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(app_->create_window(config).ok());
  }

  lanes::ChatLaneState& lanes() { return host_->lanes(); }
  DeskContext ctx() {
    return DeskContext{*host_, *registry_, dispatch_, test_app_.ports(), test_app_.ports(), history_};
  }

  std::vector<shell::EventMessage> take_events() { return test_app_.take_events(); }
  static std::vector<std::string> names(const std::vector<shell::EventMessage>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.event);
    return out;
  }

  // A real folder, by its canonical path.
  std::string project_folder(const std::string& name) const {
    const auto folder = std::filesystem::canonical(home_.root()) / name;
    std::filesystem::create_directories(folder);
    return folder.string();
  }
  std::filesystem::path unbound_store() const {
    auto path = paths::unbound_brain_db_path(home_.app_paths());
    EXPECT_TRUE(path.ok()) << path.error();
    return path.ok() ? *path : std::filesystem::path();
  }
  std::filesystem::path folder_store(const std::string& folder) const {
    auto path = paths::workspace_history_db_path_for_root(home_.app_paths(), folder);
    EXPECT_TRUE(path.ok()) << path.error();
    return path.ok() ? *path : std::filesystem::path();
  }
  // The threads of a brain store; none when the store was never written.
  static Json threads_in(const std::filesystem::path& store) {
    if (!std::filesystem::is_regular_file(store)) return Json::array();
    auto index = brain::list_brain_threads(*quorvex::testing::open_history_store(store));
    EXPECT_TRUE(index.ok()) << index.error();
    return index.ok() ? index->threads : Json::array();
  }
  static std::vector<std::string> thread_ids_in(const std::filesystem::path& store) {
    std::vector<std::string> ids;
    for (const auto& thread : threads_in(store)) ids.push_back(thread.value("id", ""));
    return ids;
  }

  lanes::LaneDataHome home_;
  quorvex::testing::HeadlessTestApp test_app_;
  shell::App* app_ = &test_app_.app();
  std::shared_ptr<registry::AppRegistry> registry_ = std::make_shared<registry::AppRegistry>(home_.app_paths());
  turn::HostTurnDispatch dispatch_{turn::new_host_turn_dispatch()};
  brain::HistoryStores history_;
  std::shared_ptr<lanes::ChatLaneHost> host_;
};

const std::regex kThreadId("thread-[0-9a-f]{32}");

TEST_F(SideChats, UnboundSideChatLivesInTheUnboundStore) {
  auto opened = open_side_chat(ctx(), "main", "");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const std::string id = opened->thread_id;
  EXPECT_TRUE(std::regex_match(id, kThreadId)) << id;
  EXPECT_EQ(to_json(*opened).dump(), R"({"cancelled":false,"threadId":")" + id + R"(","folder":""})");

  const Json threads = threads_in(unbound_store());
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0]["id"], id);
  EXPECT_EQ(threads[0]["title"], "Side chat");
  EXPECT_FALSE(lanes::binding_for_chat(lanes(), id).has_value());
  EXPECT_EQ(lanes::seated_side_chats_for_window(lanes(), "main"), std::vector<std::string>{id});

  const auto events = take_events();
  ASSERT_EQ(names(events), (std::vector<std::string>{"vantor://open-lanes-changed", "vantor://desktop-brain-notify",
                                                     "vantor://side-chat-opened"}));
  EXPECT_EQ(events[0].payload["chatId"], id);
  EXPECT_EQ(events[0].payload["seated"], true);
  EXPECT_EQ(events[1].payload["action"], "thread_created");
  EXPECT_EQ(events[1].payload["folder"], "");
  EXPECT_EQ(events[1].payload["thread"]["id"], id);
  const Json& side = events[2].payload;
  EXPECT_EQ(side["threadId"], id);
  EXPECT_EQ(side["folder"], "");
  EXPECT_EQ(side["windowLabel"], "main");
  EXPECT_EQ(side["seatedSide"], Json::array({id}));
  EXPECT_EQ(side["thread"]["title"], "Side chat");
}

TEST_F(SideChats, SideChatWithAFolderIsBoundAndStoredThere) {
  const std::string folder = project_folder("site");
  auto first = open_side_chat(ctx(), "main", "");
  ASSERT_TRUE(first.ok()) << first.error();
  take_events();

  auto opened = open_side_chat(ctx(), "main", folder);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const std::string id = opened->thread_id;
  EXPECT_EQ(opened->folder, folder);
  EXPECT_EQ(thread_ids_in(folder_store(folder)), std::vector<std::string>{id});
  EXPECT_EQ(thread_ids_in(unbound_store()), std::vector<std::string>{first->thread_id});
  auto binding = lanes::binding_for_chat(lanes(), id);
  ASSERT_TRUE(binding.has_value());
  EXPECT_EQ(binding->main.folder, folder);

  const auto events = take_events();
  ASSERT_EQ(names(events),
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://open-lanes-changed",
                                      "vantor://desktop-brain-notify", "vantor://side-chat-opened"}));
  EXPECT_EQ(events[0].payload, (Json{{"chatId", id}, {"folder", folder}}));
  EXPECT_EQ(events[2].payload["folder"], folder);
  EXPECT_EQ(events[3].payload["folder"], folder);
  std::vector<std::string> seated = events[3].payload["seatedSide"];
  std::sort(seated.begin(), seated.end());
  std::vector<std::string> expected{first->thread_id, id};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seated, expected) << "both side chats stay seated";
}

TEST_F(SideChats, PaddedFolderIsStoredWhereTheBindingLooks) {
  const std::string folder = project_folder("padded");
  auto opened = open_side_chat(ctx(), "main", "  " + folder + "\t");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->folder, folder);
  EXPECT_EQ(lanes::binding_for_chat(lanes(), opened->thread_id)->main.folder, folder);
  EXPECT_EQ(thread_ids_in(folder_store(folder)), std::vector<std::string>{opened->thread_id});

  auto blank = open_side_chat(ctx(), "main", "   ");
  ASSERT_TRUE(blank.ok()) << blank.error();
  EXPECT_EQ(blank->folder, "");
  EXPECT_FALSE(lanes::binding_for_chat(lanes(), blank->thread_id).has_value());
  EXPECT_EQ(thread_ids_in(unbound_store()), std::vector<std::string>{blank->thread_id});
}

TEST_F(SideChats, ASeatThatFailsKeepsTheThread) {
  auto opened = open_side_chat(ctx(), "  ", "");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Window label is required to seat a side chat.");
  EXPECT_EQ(threads_in(unbound_store()).size(), 1u);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(SideChats, WindowSideChatWithoutWorkspaceIsUnbound) {
  auto opened = open_window_side_chat(ctx(), "main");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->folder, "");
  EXPECT_EQ(thread_ids_in(unbound_store()), std::vector<std::string>{opened->thread_id});
}

// After a restart the window has no folder until its page takes up the one it worked on last; a
// side chat asked for before that (the menu's shortcut as the window shows) belongs to that folder.
TEST_F(SideChats, WindowSideChatBeforeThePageRestoredItsFolderTakesUpTheLastWorkspace) {
  const std::string last = project_folder("last");
  const std::string older = project_folder("older");
  ASSERT_TRUE(registry::save_recent_workspaces(home_.app_paths(), {{"last", last, 2}, {"older", older, 1}}).ok());

  auto opened = open_window_side_chat(ctx(), "main");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->folder, last);
  EXPECT_EQ(lanes::binding_for_chat(lanes(), opened->thread_id)->main.folder, last);
  EXPECT_EQ(thread_ids_in(folder_store(last)), std::vector<std::string>{opened->thread_id});
  EXPECT_TRUE(threads_in(unbound_store()).empty());

  // A recent folder that is gone is not taken up: the chat has no folder, as in a fresh home.
  std::filesystem::remove(last);
  auto unbound = open_window_side_chat(ctx(), "main");
  ASSERT_TRUE(unbound.ok()) << unbound.error();
  EXPECT_EQ(unbound->folder, "");
}

TEST_F(SideChats, WindowSideChatUsesTheCanonicalDeskFolder) {
  const std::string folder = project_folder("app");
  std::filesystem::create_directories(home_.root() / "link-parent");
  const auto link = home_.root() / "link-parent" / "app-link";
  std::filesystem::create_directory_symlink(folder, link);
  ASSERT_TRUE(lanes::bind_desk_chat_folder(lanes(), "main", "desk", link.string()).ok());

  auto opened = open_window_side_chat(ctx(), "main");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->folder, folder);
  EXPECT_EQ(lanes::binding_for_chat(lanes(), opened->thread_id)->main.folder, folder);
}

TEST_F(SideChats, WindowSideChatRefusesAMissingWorkspaceFolder) {
  const std::string folder = project_folder("gone");
  ASSERT_TRUE(lanes::bind_desk_chat_folder(lanes(), "main", "desk", folder).ok());
  std::filesystem::remove(folder);
  take_events();

  auto opened = open_window_side_chat(ctx(), "main");
  ASSERT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().empty());
  EXPECT_TRUE(threads_in(unbound_store()).empty());
  EXPECT_TRUE(lanes::seated_side_chats_for_window(lanes(), "main").empty());
  EXPECT_TRUE(take_events().empty());
}

TEST_F(SideChats, SplitNewChatNeedsSplitView) {
  auto view = split_new_chat(ctx(), "main");
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error(), "New split chat requires split view.");
  EXPECT_TRUE(threads_in(unbound_store()).empty());
  EXPECT_TRUE(take_events().empty());
}

TEST_F(SideChats, SplitNewChatTakesTheFocusedColumn) {
  auto split = open_split_view(ctx(), "main", true);
  ASSERT_TRUE(split.ok()) << split.error();
  const std::vector<std::string> before = split->columns;
  ASSERT_EQ(before.size(), 2u);
  const std::string focused = split->desk.value_or("");
  take_events();

  auto view = split_new_chat(ctx(), "main");
  ASSERT_TRUE(view.ok()) << view.error();
  ASSERT_TRUE(view->desk.has_value());
  const std::string fresh = *view->desk;
  EXPECT_TRUE(std::regex_match(fresh, kThreadId));
  std::vector<std::string> expected = before;
  std::replace(expected.begin(), expected.end(), focused, fresh);
  EXPECT_EQ(view->columns, expected);
  EXPECT_EQ(threads_in(unbound_store()).size(), 3u);

  const auto events = take_events();
  const auto order = names(events);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "vantor://window-view-changed");
  EXPECT_EQ(order.back(), "vantor://open-lanes-changed");
  EXPECT_EQ(events.back().payload["chatId"], fresh);
}

TEST_F(SideChats, SplitViewIsFilledToTwoChats) {
  auto view = open_split_view(ctx(), "main", true);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->layout, lanes::WindowLayout::Columns);
  const auto created = thread_ids_in(unbound_store());
  ASSERT_EQ(created.size(), 2u);
  std::vector<std::string> columns = view->columns;
  std::vector<std::string> sorted_created = created;
  std::sort(columns.begin(), columns.end());
  std::sort(sorted_created.begin(), sorted_created.end());
  EXPECT_EQ(columns, sorted_created);
  for (const auto& id : created) EXPECT_FALSE(lanes::binding_for_chat(lanes(), id).has_value());
  ASSERT_TRUE(view->desk.has_value());

  const auto events = take_events();
  const auto order = names(events);
  ASSERT_GE(order.size(), 3u);
  const std::vector<std::string> tail(order.end() - 3, order.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"vantor://chat-lane-desk-changed", "vantor://window-view-changed",
                                            "vantor://open-lanes-changed"}));
  EXPECT_EQ(events[events.size() - 3].payload, (Json{{"deskChatId", *view->desk}, {"folder", ""}}));
  EXPECT_EQ(events[events.size() - 2].payload["columns"], Json(view->columns));
  EXPECT_EQ(events.back().payload["seated"], true);
}

TEST_F(SideChats, SplitViewWithEnoughChatsCreatesNone) {
  struct Case {
    int side_chats;
    std::size_t columns;
  };
  for (const Case& c : {Case{1, 2}, Case{2, 3}}) {
    SCOPED_TRACE(c.side_chats);
    const std::string label = "window-" + std::to_string(c.side_chats);
    const std::string folder = project_folder(label);
    ASSERT_TRUE(lanes::bind_desk_chat_folder(lanes(), label, label + "-desk", folder).ok());
    for (int i = 0; i < c.side_chats; ++i) {
      ASSERT_TRUE(lanes::seat_side_chat(lanes(), label, label + "-side-" + std::to_string(i)).ok());
    }
    take_events();

    auto view = open_split_view(ctx(), label, true);
    ASSERT_TRUE(view.ok()) << view.error();
    EXPECT_EQ(view->columns.size(), c.columns);
    EXPECT_EQ(view->desk, label + "-desk");
    EXPECT_TRUE(threads_in(unbound_store()).empty());
    const auto events = take_events();
    ASSERT_EQ(names(events), (std::vector<std::string>{"vantor://chat-lane-desk-changed",
                                                       "vantor://window-view-changed", "vantor://open-lanes-changed"}));
    EXPECT_EQ(events[0].payload, (Json{{"deskChatId", label + "-desk"}, {"folder", folder}}));
  }
}

TEST_F(SideChats, ClassicLayoutAnnouncesWithoutCreating) {
  ASSERT_TRUE(open_split_view(ctx(), "main", true).ok());
  const auto created = thread_ids_in(unbound_store());
  take_events();

  auto view = open_split_view(ctx(), "main", false);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->layout, lanes::WindowLayout::Classic);
  EXPECT_EQ(lanes::window_layout(lanes(), "main"), lanes::WindowLayout::Classic);
  EXPECT_EQ(thread_ids_in(unbound_store()), created);
  const auto events = take_events();
  ASSERT_EQ(names(events), (std::vector<std::string>{"vantor://chat-lane-desk-changed", "vantor://window-view-changed",
                                                     "vantor://open-lanes-changed"}));
  EXPECT_EQ(events[1].payload["layout"], "classic");
}

TEST_F(SideChats, SplitViewSucceedsWhenNoChatCanBeCreated) {
  // A file where the unbound store's folder should be: no thread can be created there.
  const auto unbound_folder = unbound_store().parent_path();
  std::filesystem::remove_all(unbound_folder);
  std::ofstream(unbound_folder) << "not a folder";
  ::testing::internal::CaptureStderr();
  auto view = open_split_view(ctx(), "main", true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->layout, lanes::WindowLayout::Columns);
  EXPECT_TRUE(view->columns.empty());
  const std::string prefix = "[desktop] split view mint failed: ";
  ASSERT_EQ(err.rfind(prefix, 0), 0u) << err;
  EXPECT_GT(err.size(), prefix.size() + 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n');
}

TEST_F(SideChats, SplitViewNeedsAWindowLabel) {
  auto view = open_split_view(ctx(), " ", true);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error(), "Window label is required to set layout.");
  EXPECT_TRUE(take_events().empty());
}

}  // namespace
}  // namespace quorvex::desk
