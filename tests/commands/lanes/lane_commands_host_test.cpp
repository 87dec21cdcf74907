// The chat-lane commands end to end: calls sent to the test host as a page would send them, with the
// lanes restored from and saved to the bindings file of a data folder the test owns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brain/thread_save.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/brain_store_fixture.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

class LaneCommandsHost : public testing::HostTest {
 protected:
  void write_bindings(const std::string& text) {
    std::filesystem::create_directories(bindings_file().parent_path());
    std::ofstream(bindings_file()) << text;
  }
  std::unique_ptr<TestHostProcess> start() { return start_host(); }
  // Sends a call and gives its answer and the names of the events it emitted, in order.
  std::pair<std::optional<Json>, std::vector<Json>> call_with_events(TestHostProcess& host, const std::string& command,
                                                                      const Json& args, const std::string& window = "main") {
    const std::size_t before = host.events().size();
    auto answer = host.call(command, args, window);
    const auto all = host.events();
    return {answer, std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end())};
  }
  static std::vector<std::string> names(const std::vector<Json>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event["event"].get<std::string>());
    return out;
  }
};

Json lane_request(const Json& fields) { return Json{{"request", fields}}; }

TEST_F(LaneCommandsHost, BindingsChangeAnnounceAndSurviveARestart) {
  const std::string folder_a = project_folder("a"), folder_b = project_folder("b");
  const std::string elsewhere = project_folder("elsewhere");
  {
    auto host = start();
    auto [bound, events] = call_with_events(*host, "vantor_chat_lane_bind",
                                            lane_request({{"chatId", " t1 "}, {"folder", " " + folder_a + " "}}));
    EXPECT_EQ(answer_value(bound),
              (Json{{"chatId", "t1"}, {"main", {{"folder", folder_a}, {"isWritable", true}}}, {"attached", Json::array()}}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "vantor://chat-lane-binding-changed");
    EXPECT_EQ(events[0]["payload"], (Json{{"chatId", "t1"}, {"folder", folder_a}}));

    auto [attached, attach_events] = call_with_events(
        *host, "vantor_chat_lane_attach", lane_request({{"chatId", "t1"}, {"folder", folder_b}, {"isWritable", false}}));
    EXPECT_EQ(answer_value(attached)["attached"], (Json::array({{{"folder", folder_b}, {"isWritable", false}}})));
    ASSERT_EQ(attach_events.size(), 1u);
    EXPECT_EQ(attach_events[0]["payload"]["folder"], folder_a) << "the event names the main folder";

    auto [refused, refused_events] =
        call_with_events(*host, "vantor_chat_lane_bind", lane_request({{"chatId", "t1"}, {"folder", elsewhere}}));
    EXPECT_EQ(answer_error(refused),
              "Chat `t1` is already bound to `" + folder_a + "`; cannot rebind to `" + elsewhere + "`.");
    EXPECT_TRUE(refused_events.empty());
    EXPECT_EQ(answer_error(host->call("vantor_chat_lane_detach", lane_request({{"chatId", "t1"}, {"folder", folder_a}}))),
              "Cannot detach the main folder of chat `t1`; it is immutable.");
    EXPECT_EQ(answer_error(host->call("vantor_chat_lane_bind", lane_request({{"chatId", " "}, {"folder", folder_a}}))),
              "Chat id is required.");
    EXPECT_EQ(answer_error(host->call("vantor_chat_lane_bind", lane_request({{"chatId", "t2"}}))),
              "invalid args `request` for command `vantor_chat_lane_bind`: missing field `folder`");
    EXPECT_TRUE(answer_value(host->call("vantor_chat_lane_binding", lane_request({{"chatId", "never"}}))).is_null());
    EXPECT_EQ(host->close_and_wait().exit_code, 0);
  }
  auto host = start();
  const Json restored = answer_value(host->call("vantor_chat_lane_binding", lane_request({{"chatId", "t1"}})));
  EXPECT_EQ(restored["attached"].size(), 1u);
  EXPECT_EQ(restored["main"]["folder"], folder_a);
}

TEST_F(LaneCommandsHost, AdoptFolderMovesAChatWithoutMessages) {
  const std::string folder_a = project_folder("a"), folder_b = project_folder("b");
  auto host = start();
  answer_value(host->call("vantor_chat_lane_bind", lane_request({{"chatId", "t"}, {"folder", folder_a}})));

  auto [same, same_events] = call_with_events(*host, "vantor_chat_lane_adopt_folder",
                                              lane_request({{"chatId", "t"}, {"folder", " " + folder_a + " "}}));
  EXPECT_EQ(answer_value(same)["main"]["folder"], folder_a);
  EXPECT_TRUE(same_events.empty());

  auto [moved, moved_events] =
      call_with_events(*host, "vantor_chat_lane_adopt_folder", lane_request({{"chatId", "t"}, {"folder", folder_b}}));
  EXPECT_EQ(answer_value(moved)["main"]["folder"], folder_b);
  ASSERT_EQ(moved_events.size(), 1u);
  EXPECT_EQ(moved_events[0]["payload"], (Json{{"chatId", "t"}, {"folder", folder_b}}));

  auto [unbound, unbound_events] =
      call_with_events(*host, "vantor_chat_lane_adopt_folder", lane_request({{"chatId", " t "}}));
  EXPECT_TRUE(answer_value(unbound).is_null());
  ASSERT_EQ(unbound_events.size(), 1u);
  EXPECT_EQ(unbound_events[0]["payload"], (Json{{"chatId", "t"}, {"folder", ""}}));
  EXPECT_TRUE(answer_value(host->call("vantor_chat_lane_binding", lane_request({{"chatId", "t"}}))).is_null());
  EXPECT_EQ(answer_error(host->call("vantor_chat_lane_adopt_folder", lane_request({{"chatId", "  "}}))),
            "Chat id is required.");
}

TEST_F(LaneCommandsHost, AdoptFolderRefusesAChatWithMessages) {
  const auto folder = root() / "project";
  std::filesystem::create_directories(folder);
  {
    // The chat's thread, with one turn, in the brain store of its folder (the host's cache folder).
    auto store = paths::workspace_history_db_path(app_paths(), folder.string());
    ASSERT_TRUE(store.ok()) << store.error();
    const Json thread = Json::parse(R"({"id": "t", "title": "Plan", "createdAt": "2026-01-01T00:00:00Z",
                                        "turns": [{"id": "a", "userMessage": {"id": "m", "content": "hi"}}]})");
    auto saved = brain::save_brain_state(*quorvex::testing::open_history_store(*store),
                                   records::stored::UpsertThreadArgs{thread, std::nullopt, std::nullopt});
    ASSERT_TRUE(saved.ok()) << saved.error();
  }
  auto host = start();
  answer_value(host->call("vantor_chat_lane_bind", lane_request({{"chatId", "t"}, {"folder", folder.string()}})));
  auto [refused, events] =
      call_with_events(*host, "vantor_chat_lane_adopt_folder", lane_request({{"chatId", "t"}, {"folder", "/src/b"}}));
  EXPECT_EQ(answer_error(refused), "This chat already has messages. Fork to use a different folder.");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(answer_value(host->call("vantor_chat_lane_binding", lane_request({{"chatId", "t"}})))["main"]["folder"],
            folder.string());
}

TEST_F(LaneCommandsHost, DeskSideChatsAndPromotion) {
  // A desk change makes the window work on the desk folder, so the folders exist.
  const std::string folder_a = project_folder("a"), folder_b = project_folder("b");
  auto host = start();
  answer_value(host->call("vantor_chat_lane_bind", lane_request({{"chatId", "desk"}, {"folder", folder_a}})));

  auto [desk, desk_events] = call_with_events(*host, "vantor_chat_lane_set_desk", lane_request({{"chatId", "desk"}}));
  EXPECT_EQ(answer_value(desk), (Json{{"deskChatId", "desk"}}));
  EXPECT_EQ(names(desk_events), (std::vector<std::string>{"vantor://chat-lane-desk-changed", "vantor://window-view-changed",
                                                          "vantor://open-lanes-changed", "vantor://window-view-changed"}));
  EXPECT_EQ(desk_events[0]["payload"], (Json{{"deskChatId", "desk"}, {"folder", folder_a}}));
  EXPECT_EQ(desk_events[1]["payload"], (Json{{"layout", "classic"}, {"columns", Json::array()},
                                             {"deskChatId", "desk"}, {"seatedSide", Json::array()}}));

  auto [seated, seat_events] = call_with_events(*host, "vantor_chat_lane_seat_side", lane_request({{"chatId", "side"}}));
  EXPECT_EQ(answer_value(seated), Json::array({"side"}));
  EXPECT_EQ(names(seat_events), (std::vector<std::string>{"vantor://open-lanes-changed"}));
  EXPECT_EQ(seat_events[0]["payload"],
            (Json{{"windowLabel", "main"}, {"chatId", "side"}, {"seated", true}, {"seatedSide", {"side"}}}));

  EXPECT_EQ(answer_error(host->call("vantor_chat_lane_promote", lane_request({{"chatId", "side"}}))),
            "Cannot promote unbound chat `side`. Bind the chat to a folder first.");
  answer_value(host->call("vantor_chat_lane_bind", lane_request({{"chatId", "side"}, {"folder", folder_b}})));
  const Json promoted = answer_value(host->call("vantor_chat_lane_promote", lane_request({{"chatId", "side"}})));
  EXPECT_EQ(promoted["deskChatId"], "side");
  EXPECT_EQ(promoted["folder"], folder_b);

  const Json view = answer_value(host->call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(view["desk"], (Json{{"deskChatId", "side"}}));
  EXPECT_EQ(view["seatedSide"], Json::array());
  EXPECT_EQ(view["layout"], "classic");
  EXPECT_EQ(view["bindings"].size(), 2u);

  auto [cleared, clear_events] = call_with_events(*host, "vantor_chat_lane_set_desk", lane_request(Json::object()));
  EXPECT_EQ(answer_value(cleared), (Json{{"deskChatId", nullptr}}));
  EXPECT_EQ(clear_events[0]["payload"], (Json{{"deskChatId", ""}, {"folder", ""}}));
  EXPECT_EQ(clear_events[2]["payload"]["seated"], false);

  // Unseating the last side chat re-announces the window's desk (none here: empty texts).
  answer_value(host->call("vantor_chat_lane_seat_side", lane_request({{"chatId", "x"}})));
  auto [left, left_events] = call_with_events(*host, "vantor_chat_lane_unseat_side", lane_request({{"chatId", "x"}}));
  EXPECT_EQ(answer_value(left), Json::array());
  EXPECT_EQ(names(left_events), (std::vector<std::string>{"vantor://chat-lane-desk-changed", "vantor://window-view-changed",
                                                          "vantor://open-lanes-changed"}));
  EXPECT_EQ(left_events[0]["payload"], (Json{{"deskChatId", ""}, {"folder", ""}}));
}

TEST_F(LaneCommandsHost, ColumnsOfARestoredSplitView) {
  write_bindings(R"({"bindings":[],"seatedSideByWindow":{"main":["a","b","c"]},)"
                 R"("layoutByWindow":{"main":"columns"},"columnsByWindow":{"main":["a","b","c"]}})");
  auto host = start();
  Json view = answer_value(host->call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(view["layout"], "columns");
  EXPECT_EQ(view["columns"], Json::array({"a", "b", "c"}));

  auto [focused, focus_events] = call_with_events(*host, "vantor_column_focus", lane_request({{"chatId", "b"}}));
  EXPECT_EQ(answer_value(focused)["desk"]["deskChatId"], "b");
  EXPECT_EQ(names(focus_events), (std::vector<std::string>{"vantor://window-view-changed"}));
  EXPECT_EQ(answer_error(host->call("vantor_column_focus", lane_request({{"chatId", "z"}}))),
            "Focus requires a column chat; `z` is not seated.");

  // A fourth chat takes the focused column's place: never more than three.
  view = answer_value(host->call("vantor_column_rotate", lane_request({{"chatId", "d"}})));
  EXPECT_EQ(view["columns"], Json::array({"a", "d", "c"}));
  EXPECT_EQ(view["desk"]["deskChatId"], "d");

  view = answer_value(host->call("vantor_column_unseat", lane_request({{"chatId", "a"}})));
  EXPECT_EQ(view["columns"], Json::array({"d", "c"}));
  view = answer_value(host->call("vantor_column_unseat", lane_request({{"chatId", "c"}})));
  EXPECT_EQ(view["layout"], "classic");
  EXPECT_EQ(view["columns"], Json::array());
  EXPECT_EQ(view["desk"]["deskChatId"], "d");
  EXPECT_EQ(answer_error(host->call("vantor_column_rotate", lane_request({{"chatId", "e"}}))),
            "Column rotate requires split view.");
}

TEST_F(LaneCommandsHost, GeneratingLanes) {
  auto host = start();
  EXPECT_EQ(answer_value(host->call("vantor_chat_lane_generating")), Json::array());
  EXPECT_EQ(answer_value(host->call("vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "chat"}, {"chatId", "t"}}}})),
            false);
  const std::string error =
      answer_error(host->call("vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "job"}, {"chatId", "t"}}}}));
  EXPECT_EQ(error.rfind("invalid args `lane` for command `vantor_chat_lane_is_generating`: ", 0), 0u) << error;
}

// A window with hundreds of bound chats seats, binds and unseats side chats over several rounds,
// and the host is killed after each run of rounds (every answer came once its change was saved):
// each start shows the seated list and the bindings the last run left, byte for byte as the
// snapshot gave them before the kill.
TEST_F(LaneCommandsHost, ALargeLaneStateShowsItsSeatsAndBindsAfterEveryKill) {
  Json stored = Json::array();
  for (int i = 0; i < 600; ++i) {
    const std::string id = "stored-" + std::to_string(i) + "-0123456789abcdef";
    stored.push_back({{"chatId", id}, {"main", {{"folder", "/projects/stored/" + std::to_string(i)}, {"isWritable", true}}},
                      {"attached", Json::array()}});
  }
  write_bindings(Json{{"bindings", stored}, {"seatedSideByWindow", {{"main", {"stored-0-0123456789abcdef"}}}}}.dump());
  const std::string folder = project_folder("side");
  const std::filesystem::path journal = bindings_file().parent_path() / "bindings.journal";
  Json last_view;
  for (int run = 0; run < 3; ++run) {
    auto host = start();
    if (run > 0) {
      const Json view = answer_value(host->call("vantor_chat_lane_snapshot"));
      EXPECT_EQ(view["seatedSide"], last_view["seatedSide"]) << "run " << run;
      EXPECT_EQ(view["bindings"], last_view["bindings"]) << "run " << run;
    }
    for (int round = 0; round < 4; ++round) {
      const std::string side = "side-" + std::to_string(run) + "-" + std::to_string(round);
      answer_value(host->call("vantor_chat_lane_seat_side", lane_request({{"chatId", side}})));
      answer_value(host->call("vantor_chat_lane_bind", lane_request({{"chatId", side}, {"folder", folder}})));
      if (round % 2 == 1) {
        const std::string earlier = "side-" + std::to_string(run) + "-" + std::to_string(round - 1);
        answer_value(host->call("vantor_chat_lane_unseat_side", lane_request({{"chatId", earlier}})));
      }
    }
    EXPECT_TRUE(std::filesystem::exists(journal)) << "run " << run << ": the changes went to the journal";
    last_view = answer_value(host->call("vantor_chat_lane_snapshot"));
    EXPECT_EQ(last_view["seatedSide"].size(), 1u + 2u * static_cast<std::size_t>(run + 1)) << last_view["seatedSide"];
    EXPECT_EQ(last_view["bindings"].size(), 600u + 4u * static_cast<std::size_t>(run + 1));
    host->kill_and_wait();
  }
  auto host = start();
  const Json view = answer_value(host->call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(view["seatedSide"], last_view["seatedSide"]);
  EXPECT_EQ(view["bindings"], last_view["bindings"]);
}

// Seats and unseats in two windows over rounds, the app started again between: every seat's and unseat's answer
// and its open-lanes event carry the calling window's seated chats, in id order, and nothing else.
TEST_F(LaneCommandsHost, SeatsAndUnseatsAnswerAndAnnounceTheirWindowsSeatedChatsOverRestarts) {
  std::map<std::string, std::set<std::string>> seated;  // window -> chats, as the user left them
  auto listed = [&](const std::string& window) {
    Json list = Json::array();
    for (const std::string& chat : seated[window]) list.push_back(chat);
    return list;
  };
  for (int run = 0; run < 2; ++run) {
    auto host = start();
    for (int round = 0; round < 3; ++round) {
      for (const std::string window : {"main", "other"}) {
        for (int i = 0; i < 3; ++i) {
          // Ids out of order, so the lists' order is the ids' and not the seats'.
          const std::string chat = window + "-" + std::to_string((7 * (run * 9 + round * 3 + i)) % 23);
          seated[window].insert(chat);
          auto [answer, events] =
              call_with_events(*host, "vantor_chat_lane_seat_side", lane_request({{"chatId", chat}}), window);
          EXPECT_EQ(answer_value(answer), listed(window)) << window << " " << chat;
          ASSERT_EQ(names(events), (std::vector<std::string>{"vantor://open-lanes-changed"}));
          EXPECT_EQ(events[0]["payload"], (Json{{"windowLabel", window}, {"chatId", chat}, {"seated", true},
                                                {"seatedSide", listed(window)}}));
        }
        const std::string leaving = *std::next(seated[window].begin(), static_cast<std::ptrdiff_t>(round % 2));
        seated[window].erase(leaving);
        auto [answer, events] =
            call_with_events(*host, "vantor_chat_lane_unseat_side", lane_request({{"chatId", leaving}}), window);
        EXPECT_EQ(answer_value(answer), listed(window)) << window << " " << leaving;
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[2]["payload"],
                  (Json{{"windowLabel", window}, {"chatId", ""}, {"seated", false}, {"seatedSide", listed(window)}}));
      }
    }
    for (const std::string window : {"main", "other"}) {
      EXPECT_EQ(answer_value(host->call("vantor_chat_lane_snapshot", Json::object(), window))["seatedSide"],
                listed(window));
    }
  }
}

}  // namespace
}  // namespace quorvex::commands
