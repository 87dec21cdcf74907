// The desk and folder commands end to end: calls sent to the test host as a page would send them,
// folder dialogs answered through the host, data folders owned by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "desk/desk_chats.h"
#include "desk/workspace_open.h"
#include "records/record_json.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

// The payload is the record `T` reads, and writes back to the same value.
template <class T>
Status round_trips(const Json& payload) {
  const Result<T> read = records::read_from_value<T>(payload);
  if (!read.ok()) return Err(read.error());
  if (records::to_json_value(*read) != payload) return Err("written back as " + records::to_json_value(*read).dump());
  return {};
}

class DeskCommandsHost : public testing::HostTest {
 protected:
  std::string folder(const std::string& name) const { return project_folder(name); }
  // The call's answer and the names of the events it emitted, in order.
  std::pair<std::optional<Json>, std::vector<std::string>> call_with_events(const std::string& command,
                                                                             const Json& args = Json::object()) {
    return HostTest::call_with_events(host(), command, args);
  }
  static Json open_request(const Json& fields) { return Json{{"request", fields}}; }
};

TEST_F(DeskCommandsHost, NewChatAsksForAFolderUntilTheWindowHasADesk) {
  host().queue_dialog_answer(std::nullopt);
  auto [cancelled, cancelled_events] = call_with_events("vantor_desk_new_chat");
  EXPECT_EQ(answer_value(cancelled), (Json{{"cancelled", true},
                                          {"openedFolder", false},
                                          {"threadId", ""},
                                          {"folder", ""},
                                          {"priorChatId", ""}}));
  EXPECT_TRUE(cancelled_events.empty());

  const std::string project = folder("app");
  host().queue_dialog_answer(fs::path(project + "/."));
  auto [picked, picked_events] = call_with_events("vantor_desk_new_chat");
  EXPECT_EQ(answer_value(picked), (Json{{"cancelled", false},
                                       {"openedFolder", true},
                                       {"threadId", ""},
                                       {"folder", project},
                                       {"priorChatId", ""}}));
  EXPECT_EQ(picked_events, std::vector<std::string>{"vantor://open-workspace"});

  const Json desk = answer_value(host().call("vantor_desk_open_folder", open_request({{"folder", project}})));
  auto [fresh, fresh_events] = call_with_events("vantor_desk_new_chat");
  const Json opened = answer_value(fresh);
  EXPECT_EQ(opened["priorChatId"], desk["deskChatId"]);
  EXPECT_EQ(opened["folder"], project);
  EXPECT_NE(opened["threadId"], desk["deskChatId"]);
  EXPECT_EQ(fresh_events.back(), "vantor://desk-chat-opened");
  // The folder announced and the desk chat opened, each the page's record of it as it is.
  for (const Json& line : host().events()) {
    const std::string name = line.value("event", "");
    Status read = Status();
    if (name == desk::kOpenWorkspaceEvent) read = round_trips<desk::OpenWorkspaceEvent>(line["payload"]);
    if (name == desk::kDeskChatOpenedEvent) read = round_trips<desk::DeskChatOpenedEvent>(line["payload"]);
    EXPECT_TRUE(read.ok()) << name << ": " << read.error();
  }
  EXPECT_EQ(answer_value(host().call("vantor_chat_lane_snapshot"))["desk"]["deskChatId"], opened["threadId"]);
}

TEST_F(DeskCommandsHost, OpenFolderAnnouncesOnlyAChosenFolder) {
  host().queue_dialog_answer(std::nullopt);
  auto [cancelled, cancelled_events] = call_with_events("vantor_open_folder");
  EXPECT_EQ(answer_value(cancelled), (Json{{"cancelled", true}, {"folder", ""}}));
  EXPECT_TRUE(cancelled_events.empty()) << "no vantor://open-workspace";

  const std::string project = folder("app");
  const fs::path link = fs::path(folder("links")) / "app-link";
  fs::create_directory_symlink(project, link);
  host().queue_dialog_answer(link);
  auto [chosen, chosen_events] = call_with_events("vantor_open_folder");
  EXPECT_EQ(answer_value(chosen), (Json{{"cancelled", false}, {"folder", project}}));
  ASSERT_EQ(chosen_events, std::vector<std::string>{"vantor://open-workspace"});
  EXPECT_EQ(host().events().back()["payload"],
            (Json{{"active", true}, {"rootPath", project}, {"windowLabel", "main"}}));

  host().queue_dialog_answer(fs::path("/"));
  EXPECT_EQ(answer_error(host().call("vantor_open_folder")),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
}

TEST_F(DeskCommandsHost, RevealWithoutAFolderShowsNothing) {
  // The window has no workspace folder, so every blank chat id ends without showing anything.
  EXPECT_TRUE(answer_value(host().call("vantor_reveal_desk_folder")).is_null());
  for (const Json& args : {Json::object(), Json{{"chatId", nullptr}}, Json{{"chatId", "   "}},
                           Json{{"chatId", "thread-unbound"}}}) {
    auto answer = host().call("vantor_reveal_chat_folder", args);
    EXPECT_TRUE(answer_value(answer).is_null()) << args.dump();
  }
  EXPECT_EQ(answer_error(host().call("vantor_reveal_chat_folder", {{"chatId", 5}})).rfind(
                "invalid args `chatId` for command `vantor_reveal_chat_folder`: ", 0),
            0u);
}

TEST_F(DeskCommandsHost, DeskOpenFolderRequests) {
  const std::string project = folder("app");
  const Json given = answer_value(
      host().call("vantor_desk_open_folder", open_request({{"folder", project}, {"deskChatId", " mine "}})));
  EXPECT_EQ(given["deskChatId"], "mine");
  EXPECT_EQ(given["binding"]["chatId"], "mine");

  EXPECT_EQ(answer_error(host().call("vantor_desk_open_folder",
                                     open_request({{"folder", project}, {"deskChatId", nullptr}})))
                .rfind("invalid args `request` for command `vantor_desk_open_folder`: ", 0),
            0u);
  EXPECT_EQ(answer_error(host().call("vantor_desk_open_folder", Json::object())),
            "command vantor_desk_open_folder missing required key request");

  // In split view a given chat is bound to the folder and the window's desk stays as it was.
  answer_value(host().call("vantor_window_layout_set", Json{{"request", {{"layout", "columns"}}}}));
  const Json desk_before = answer_value(host().call("vantor_chat_lane_snapshot"))["desk"];
  auto [column, column_events] =
      call_with_events("vantor_desk_open_folder", open_request({{"folder", project}, {"deskChatId", "col"}}));
  EXPECT_EQ(answer_value(column)["deskChatId"], "col");
  EXPECT_EQ(column_events,
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://window-view-changed"}));
  EXPECT_EQ(answer_value(host().call("vantor_chat_lane_snapshot"))["desk"], desk_before);
}

}  // namespace
}  // namespace quorvex::commands
