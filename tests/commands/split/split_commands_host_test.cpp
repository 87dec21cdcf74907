// The split-view and side-chat commands end to end: calls sent to the test host as a page would
// send them, with the lanes and brain stores in a data folder the test owns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brain/thread_list.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/brain_store_fixture.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

class SplitCommandsHost : public testing::HostTest {
 protected:
  void write_bindings(const std::string& text) {
    std::filesystem::create_directories(bindings_file().parent_path());
    std::ofstream(bindings_file()) << text;
  }
  std::unique_ptr<TestHostProcess> start() { return start_host(); }
  // The ids of the threads in the store of unbound chats, as the host's cache folder holds it.
  std::vector<std::string> unbound_thread_ids() {
    auto store = paths::unbound_brain_db_path(app_paths());
    EXPECT_TRUE(store.ok()) << store.error();
    std::vector<std::string> ids;
    if (!store.ok() || !std::filesystem::is_regular_file(*store)) return ids;
    auto index = brain::list_brain_threads(*quorvex::testing::open_history_store(*store));
    EXPECT_TRUE(index.ok()) << index.error();
    if (index.ok()) {
      for (const auto& thread : index->threads) ids.push_back(thread.value("id", ""));
    }
    return ids;
  }
};

Json layout(const std::string& text) { return Json{{"request", {{"layout", text}}}}; }

TEST_F(SplitCommandsHost, LayoutSetSwitchesOnlyOnColumns) {
  auto host = start();
  const Json on = answer_value(host->call("vantor_window_layout_set", layout(" COLUMNS ")));
  EXPECT_EQ(on["layout"], "columns");
  EXPECT_EQ(on["columns"].size(), 2u);
  EXPECT_EQ(unbound_thread_ids().size(), 2u) << "two unbound side chats fill the view";

  for (const std::string word : {"split", "", "column"}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(answer_value(host->call("vantor_window_layout_set", layout(" COLUMNS ")))["layout"], "columns");
    const Json off = answer_value(host->call("vantor_window_layout_set", layout(word)));
    EXPECT_EQ(off["layout"], "classic");
    EXPECT_EQ(off["columns"], Json::array());
  }
  EXPECT_EQ(answer_error(host->call("vantor_window_layout_set", Json{{"request", {{"mode", "columns"}}}})),
            "invalid args `request` for command `vantor_window_layout_set`: missing field `layout`");
}

TEST_F(SplitCommandsHost, ColumnAddOpensAChatEvenWhenTheViewIsFull) {
  auto host = start();
  EXPECT_EQ(answer_error(host->call("vantor_column_add")), "Add column requires split view.");
  EXPECT_TRUE(unbound_thread_ids().empty());

  const Json split = answer_value(host->call("vantor_window_layout_set", layout("columns")));
  ASSERT_EQ(split["columns"].size(), 2u);
  auto [added, events] = call_with_events(*host, "vantor_column_add");
  const Json view = answer_value(added);
  ASSERT_EQ(view["columns"].size(), 3u);
  const std::string fresh = view["columns"][2];
  EXPECT_NE(view["desk"]["deskChatId"], fresh) << "the added chat leaves the focus where it was";
  EXPECT_EQ(view["desk"]["deskChatId"], split["desk"]["deskChatId"]);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "vantor://window-view-changed");
  EXPECT_EQ(events.back(), "vantor://open-lanes-changed");

  auto [refused, refused_events] = call_with_events(*host, "vantor_column_add");
  EXPECT_EQ(answer_error(refused), "Split view holds at most three chats.");
  const auto ids = unbound_thread_ids();
  EXPECT_EQ(ids.size(), 4u) << "the side chat opened before the refusal stays";
  const Json after = answer_value(host->call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(after["columns"], view["columns"]);
  EXPECT_EQ(after["seatedSide"].size(), 4u);
  EXPECT_EQ(refused_events.back(), "vantor://side-chat-opened");
}

TEST_F(SplitCommandsHost, ColumnAddOnARestoredFullView) {
  write_bindings(R"({"bindings":[],"seatedSideByWindow":{"main":["a","b","c"]},)"
                 R"("layoutByWindow":{"main":"columns"},"columnsByWindow":{"main":["a","b","c"]}})");
  auto host = start();
  EXPECT_EQ(answer_error(host->call("vantor_column_add")), "Split view holds at most three chats.");
  EXPECT_EQ(unbound_thread_ids().size(), 1u);
  // Switching split view on again keeps the three recorded chats and creates none.
  EXPECT_EQ(answer_value(host->call("vantor_window_layout_set", layout("Columns")))["columns"],
            Json::array({"a", "b", "c"}));
  EXPECT_EQ(unbound_thread_ids().size(), 1u);
}

TEST_F(SplitCommandsHost, SplitNewChat) {
  auto host = start();
  EXPECT_EQ(answer_error(host->call("vantor_split_new_chat")), "New split chat requires split view.");
  EXPECT_TRUE(unbound_thread_ids().empty());

  const Json split = answer_value(host->call("vantor_window_layout_set", layout("columns")));
  const Json view = answer_value(host->call("vantor_split_new_chat"));
  ASSERT_EQ(view["columns"].size(), 2u);
  const std::string fresh = view["desk"]["deskChatId"];
  EXPECT_NE(fresh, split["desk"]["deskChatId"]);
  std::size_t focused = 0;
  while (focused < split["columns"].size() && split["columns"][focused] != split["desk"]["deskChatId"]) ++focused;
  ASSERT_LT(focused, split["columns"].size());
  EXPECT_EQ(view["columns"][focused], fresh) << "the new chat takes the focused column";
  EXPECT_EQ(unbound_thread_ids().size(), 3u);
}

TEST_F(SplitCommandsHost, SideChatOpen) {
  auto host = start();
  auto [opened, events] = call_with_events(*host, "vantor_side_chat_open");
  const Json result = answer_value(opened);
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result["cancelled"], false);
  EXPECT_EQ(result["folder"], "");
  EXPECT_EQ(unbound_thread_ids(), std::vector<std::string>{result["threadId"].get<std::string>()});
  EXPECT_EQ(events, (std::vector<std::string>{"vantor://open-lanes-changed", "vantor://desktop-brain-notify",
                                              "vantor://side-chat-opened"}));

  // A workspace folder that went away: no chat.
  const auto folder = std::filesystem::canonical(root()) / "gone";
  std::filesystem::create_directories(folder);
  answer_value(host->call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "desk"}, {"folder", folder.string()}}}}));
  answer_value(host->call("vantor_chat_lane_set_desk", Json{{"request", {{"chatId", "desk"}}}}));
  std::filesystem::remove(folder);
  EXPECT_EQ(answer_error(host->call("vantor_side_chat_open")), "Workspace folder does not exist.");
  EXPECT_EQ(unbound_thread_ids().size(), 1u);
}

}  // namespace
}  // namespace quorvex::commands
