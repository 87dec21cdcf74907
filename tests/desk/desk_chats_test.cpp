#include "desk/desk_chats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/thread_create.h"
#include "brain/thread_list.h"
#include "brain/workspace_meta_writes.h"
#include "desk/desk_test_app.h"
#include "desk/window_folders.h"
#include "testing/brain_store_fixture.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "records/stored/brain_thread_args.h"
#include "registry/recent_workspaces.h"
#include "sqlite/sqlite.h"

namespace quorvex::desk {
namespace {

namespace fs = std::filesystem;

class DeskChats : public ::testing::Test {
 protected:
  fs::path store_path_of(const std::string& folder) const {
    return paths::workspace_history_db_path_for_root(t_.app_paths(), folder).value();
  }

  // A store object of its own on the folder's store, as another process would write it.
  std::shared_ptr<brain::HistoryStore> store_of(const std::string& folder) const {
    return quorvex::testing::open_history_store(store_path_of(folder));
  }

  // A thread in the folder's brain store, last updated at `updated_at`.
  std::string add_thread(const std::string& folder, const std::string& updated_at) const {
    records::stored::CreateThreadArgs args;
    args.folder = folder;
    args.title = "Earlier";
    const std::string id = thread_id_of(brain::create_thread(*store_of(folder), args, std::nullopt).value()).value();
    auto connection = brain::open_brain_connection(store_path_of(folder)).value();
    EXPECT_TRUE(connection.exec("UPDATE threads SET updated_at = '" + updated_at + "' WHERE id = '" + id + "'").ok());
    return id;
  }

  std::size_t thread_count(const std::string& folder) const {
    return brain::list_brain_threads(*store_of(folder)).value().threads.size();
  }

  // "New Chat" in the main window, `times` in a row, in the one run of the application's loop.
  std::vector<Result<DeskOpenResult>> new_desk_chats(int times) {
    return t_.run_task_in_loop<std::vector<Result<DeskOpenResult>>>(
        [this, times](shell::App& app) -> runtime::Task<std::vector<Result<DeskOpenResult>>> {
          std::vector<Result<DeskOpenResult>> opened;
          for (int i = 0; i < times; ++i) {
            std::string window = "main";  // named: no temporary inside the co_await expression
            opened.push_back(co_await open_desk_chat(t_.ctx(), app.runtime(), std::move(window)));
          }
          co_return opened;
        });
  }

  DeskTestApp t_;
};

TEST_F(DeskChats, OpeningAFolderMintsBindsSeatsWatchesAndAnnounces) {
  const std::string folder = t_.folder("app");
  auto opened = open_desk_folder(t_.ctx(), "main", "  " + folder + "/./  ", "");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const std::string chat = opened->desk_chat_id;
  EXPECT_EQ(chat.rfind("thread-", 0), 0u);
  EXPECT_EQ(chat.size(), 7u + 32u);
  EXPECT_EQ(opened->folder, folder);
  EXPECT_EQ(opened->binding, (lanes::ChatBinding{chat, {folder, true}, {}}));
  EXPECT_EQ(to_json(*opened).dump(),
            "{\"deskChatId\":\"" + chat + "\",\"folder\":\"" + folder + "\",\"binding\":{\"chatId\":\"" + chat +
                "\",\"main\":{\"folder\":\"" + folder + "\",\"isWritable\":true},\"attached\":[]}}");

  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), chat);
  EXPECT_EQ(t_.thread_window(chat), "main");
  EXPECT_EQ(t_.registry_root("main"), folder);
  EXPECT_EQ(t_.watcher_starts(), 1);

  const auto index = brain::list_brain_threads(*store_of(folder)).value();
  ASSERT_EQ(index.threads.size(), 1u);
  EXPECT_EQ(index.threads[0]["id"], chat);
  EXPECT_EQ(index.threads[0]["title"], "New Chat");
  EXPECT_EQ(index.tab_thread_map["__workspace__"], chat) << "the desk is recorded in the folder's brain";

  EXPECT_EQ(t_.event_names(),
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://chat-lane-desk-changed",
                                      "vantor://window-view-changed", "vantor://desktop-brain-notify"}));
  const auto events = t_.events();
  EXPECT_EQ(events[0].payload, (Json{{"chatId", chat}, {"folder", folder}}));
  EXPECT_EQ(events[3].payload["action"], "thread_created");
  EXPECT_EQ(events[3].payload["thread"]["id"], chat);
  EXPECT_EQ(events[3].payload["folder"], folder);
}

TEST_F(DeskChats, FoldersThatCannotBeWorkspacesChangeNothing) {
  const std::string file = t_.folder("x") + "/notes.txt";
  registry::RegistryFolders::write(file, "x");
  const struct {
    std::string folder;
    std::string error;
  } cases[] = {
      {t_.folder("x") + "/missing", "Workspace folder does not exist."},
      {"   ", "Workspace folder does not exist."},
      {file, "Workspace root must be a folder."},
      {"/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
  };
  for (const auto& each : cases) {
    auto opened = open_desk_folder(t_.ctx(), "main", each.folder, "");
    ASSERT_FALSE(opened.ok()) << each.folder;
    EXPECT_EQ(opened.error(), each.error) << each.folder;
  }
  EXPECT_TRUE(t_.events().empty());
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), std::nullopt);
  EXPECT_TRUE(lanes::window_view_for(t_.lanes(), "main").bindings.empty());
  EXPECT_EQ(t_.watcher_starts(), 0);
}

TEST_F(DeskChats, TheDeskThatHoldsTheFolderIsKeptForAnotherSpelling) {
  const std::string folder = t_.folder("app");
  const std::string desk = open_desk_folder(t_.ctx(), "main", folder, "").value().desk_chat_id;
  const fs::path link = fs::path(t_.folder("links")) / "app-link";
  fs::create_directory_symlink(folder, link);
  t_.clear_events();

  for (const std::string& spelling : {link.string(), folder + "/", folder}) {
    auto again = open_desk_folder(t_.ctx(), "main", spelling, "  ");
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->desk_chat_id, desk) << spelling;
    EXPECT_EQ(again->folder, folder) << spelling;
  }
  EXPECT_EQ(thread_count(folder), 1u);
  for (const auto& event : t_.events()) {
    EXPECT_NE(event.event, "vantor://desktop-brain-notify") << "no thread_created: " << event.payload.dump();
  }
}

TEST_F(DeskChats, ThreadsOfTheFolderAreResumedBeforeANewOneIsMade) {
  const std::string folder = t_.folder("app");
  const std::string other = t_.folder("other");
  const std::string older = add_thread(folder, "2026-01-01T00:00:00Z");
  const std::string newest = add_thread(folder, "2026-03-01T00:00:00Z");
  const std::string middle = add_thread(folder, "2026-02-01T00:00:00Z");

  // The workspace's own thread wins when it is listed and free.
  ASSERT_TRUE(brain::save_tab_thread_map(*store_of(folder), Json{{"__workspace__", " " + older + " "}}).ok());
  EXPECT_EQ(open_desk_folder(t_.ctx(), "main", folder, "").value().desk_chat_id, older);

  // A workspace thread that is not listed is ignored: the most recently updated free thread.
  ASSERT_TRUE(brain::save_tab_thread_map(*store_of(folder), Json{{"__workspace__", "thread-gone"}}).ok());
  ASSERT_TRUE(lanes::bind_chat_folder(t_.lanes(), newest, other).ok());  // bound elsewhere: not free
  EXPECT_EQ(open_desk_folder(t_.ctx(), "w2", folder, "").value().desk_chat_id, middle);

  // Every thread bound to another folder: a new "New Chat".
  ASSERT_TRUE(brain::save_tab_thread_map(*store_of(folder), Json::object()).ok());
  ASSERT_TRUE(lanes::unbind_chat_folder(t_.lanes(), older).ok());
  ASSERT_TRUE(lanes::bind_chat_folder(t_.lanes(), older, other).ok());
  ASSERT_TRUE(lanes::unbind_chat_folder(t_.lanes(), middle).ok());
  ASSERT_TRUE(lanes::bind_chat_folder(t_.lanes(), middle, other).ok());
  t_.clear_events();
  auto fresh = open_desk_folder(t_.ctx(), "w3", folder, "");
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_NE(fresh->desk_chat_id, older);
  EXPECT_NE(fresh->desk_chat_id, middle);
  EXPECT_NE(fresh->desk_chat_id, newest);
  EXPECT_EQ(thread_count(folder), 4u);
  EXPECT_EQ(t_.event_names().back(), "vantor://desktop-brain-notify");
  EXPECT_EQ(t_.events().back().payload["thread"]["title"], "New Chat");
}

TEST_F(DeskChats, AGivenChatBecomesTheDesk) {
  const std::string folder = t_.folder("app");
  auto opened = open_desk_folder(t_.ctx(), "main", folder, " chosen ");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->desk_chat_id, "chosen");
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), "chosen");
  EXPECT_EQ(thread_count(folder), 0u) << "a given chat mints nothing";

  ASSERT_TRUE(lanes::bind_chat_folder(t_.lanes(), "elsewhere", t_.folder("other")).ok());
  auto refused = open_desk_folder(t_.ctx(), "main", folder, "elsewhere");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Chat `elsewhere` is already bound to", 0), 0u) << refused.error();
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), "chosen");
}

TEST_F(DeskChats, SplitViewBindsTheColumnChatOnly) {
  const std::string folder = t_.folder("app");
  ASSERT_TRUE(lanes::set_window_split(t_.lanes(), "main", true).ok());

  auto no_focus = open_desk_folder(t_.ctx(), "main", folder, "");
  ASSERT_FALSE(no_focus.ok());
  EXPECT_EQ(no_focus.error(), "Split view has no focused chat.");

  auto given = open_desk_folder(t_.ctx(), "main", folder, " c1 ");
  ASSERT_TRUE(given.ok()) << given.error();
  EXPECT_EQ(given->desk_chat_id, "c1");
  EXPECT_EQ(given->folder, folder);
  EXPECT_EQ(lanes::binding_for_chat(t_.lanes(), "c1")->main.folder, folder);
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), std::nullopt);
  EXPECT_EQ(t_.watcher_starts(), 0);
  EXPECT_EQ(t_.registry_root("main"), "");
  EXPECT_EQ(thread_count(folder), 0u);
  EXPECT_EQ(t_.event_names(),
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://window-view-changed"}));
}

TEST_F(DeskChats, NewDeskChatInTheDeskFolder) {
  const std::string folder = t_.folder("app");
  const std::string prior = open_desk_folder(t_.ctx(), "main", folder, "").value().desk_chat_id;
  t_.clear_events();

  Result<DeskOpenResult> opened = new_desk_chats(1).at(0);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_FALSE(opened->cancelled);
  EXPECT_FALSE(opened->opened_folder);
  EXPECT_NE(opened->thread_id, prior);
  EXPECT_EQ(opened->folder, folder);
  EXPECT_EQ(opened->prior_chat_id, prior);
  EXPECT_EQ(to_json(*opened).dump(), "{\"cancelled\":false,\"openedFolder\":false,\"threadId\":\"" +
                                         opened->thread_id + "\",\"folder\":\"" + folder + "\",\"priorChatId\":\"" +
                                         prior + "\"}");
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), opened->thread_id);
  EXPECT_EQ(thread_count(folder), 2u);

  EXPECT_EQ(t_.event_names(),
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://chat-lane-desk-changed",
                                      "vantor://window-view-changed", "vantor://open-lanes-changed",
                                      "vantor://desktop-brain-notify", "vantor://desk-chat-opened"}));
  const Json opened_event = t_.events().back().payload;
  EXPECT_EQ(opened_event["threadId"], opened->thread_id);
  EXPECT_EQ(opened_event["folder"], folder);
  EXPECT_EQ(opened_event["priorChatId"], prior);
  EXPECT_EQ(opened_event["thread"]["title"], "New Chat");
  EXPECT_EQ(opened_event["windowLabel"], "main");
}

TEST_F(DeskChats, NewDeskChatInSplitViewGoesToTheFocusedColumn) {
  ASSERT_TRUE(lanes::set_window_split(t_.lanes(), "main", true).ok());
  Result<DeskOpenResult> opened = new_desk_chats(1).at(0);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto view = lanes::window_view_for(t_.lanes(), "main");
  ASSERT_TRUE(view.desk.has_value());
  EXPECT_EQ(opened->thread_id, *view.desk);
  EXPECT_NE(std::find(view.columns.begin(), view.columns.end(), opened->thread_id), view.columns.end());
  EXPECT_FALSE(opened->cancelled);
  EXPECT_FALSE(opened->opened_folder);
  EXPECT_EQ(opened->folder, "");
  EXPECT_EQ(opened->prior_chat_id, "");
}

TEST_F(DeskChats, NewDeskChatWithoutAFolderAsksForOne) {
  const std::string picked = t_.folder("picked");
  t_.backend().queue_dialog_answer(std::nullopt);
  t_.backend().queue_dialog_answer(fs::path(picked + "/."));
  auto opened = new_desk_chats(2);
  const Result<DeskOpenResult>& cancelled = opened.at(0);
  const Result<DeskOpenResult>& chosen = opened.at(1);

  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  EXPECT_EQ(to_json(*cancelled).dump(),
            R"({"cancelled":true,"openedFolder":false,"threadId":"","folder":"","priorChatId":""})");
  ASSERT_TRUE(chosen.ok()) << chosen.error();
  EXPECT_EQ(to_json(*chosen).dump(), "{\"cancelled\":false,\"openedFolder\":true,\"threadId\":\"\",\"folder\":\"" +
                                         picked + "\",\"priorChatId\":\"\"}");
  EXPECT_EQ(t_.event_names(), std::vector<std::string>{"vantor://open-workspace"});
  EXPECT_EQ(t_.events()[0].payload, (Json{{"active", true}, {"rootPath", picked}, {"windowLabel", "main"}}));
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), std::nullopt) << "no chat is made";
  EXPECT_EQ(t_.registry_root("main"), "") << "nothing is attached";
}

// After a restart the window has no folder until its page takes up the one it worked on last; New
// Chat before that (the menu's shortcut as the window shows) is a chat of that folder, not a dialog.
TEST_F(DeskChats, NewDeskChatBeforeThePageRestoredItsFolderIsMadeInTheLastWorkspace) {
  const std::string last = t_.folder("last");
  ASSERT_TRUE(registry::save_recent_workspaces(t_.app_paths(), {{"last", last, 1}}).ok());

  Result<DeskOpenResult> opened = new_desk_chats(1).at(0);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_FALSE(opened->cancelled);
  EXPECT_FALSE(opened->opened_folder);
  EXPECT_EQ(opened->folder, last);
  EXPECT_FALSE(opened->thread_id.empty());
  EXPECT_EQ(lanes::desk_chat_for_window(t_.lanes(), "main"), opened->thread_id);
  EXPECT_EQ(lanes::binding_for_chat(t_.lanes(), opened->thread_id)->main.folder, last);
  EXPECT_EQ(t_.registry_root("main"), last);
  EXPECT_EQ(thread_count(last), 1u);
  // The page's own look then finds the folder attached and opens it on that chat.
  auto desk = open_desk_folder(t_.ctx(), "main", last, "");
  ASSERT_TRUE(desk.ok()) << desk.error();
  EXPECT_EQ(desk->desk_chat_id, opened->thread_id);
  EXPECT_EQ(thread_count(last), 1u);
}

TEST_F(DeskChats, ThreadForAFolderTouchesNoWindow) {
  const std::string folder = t_.folder("app");
  auto made = create_thread_for_folder(t_.ctx(), " " + folder + "/ ");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->folder, folder);
  EXPECT_EQ(lanes::binding_for_chat(t_.lanes(), made->thread_id)->main.folder, folder);
  EXPECT_TRUE(lanes::known_window_labels(t_.lanes()).empty());
  EXPECT_EQ(t_.event_names(),
            (std::vector<std::string>{"vantor://chat-lane-binding-changed", "vantor://desktop-brain-notify"}));
  EXPECT_EQ(create_thread_for_folder(t_.ctx(), folder + "/missing").error(), "Workspace folder does not exist.");
}

TEST_F(DeskChats, ThreadStatusChanges) {
  emit_thread_status_changed(t_.ctx().events, {}, "archived", "2026-01-01T00:00:00Z");
  EXPECT_TRUE(t_.events().empty());
  emit_thread_status_changed(t_.ctx().events, {"a", "b"}, "archived", "2026-01-01T00:00:00Z");
  ASSERT_EQ(t_.events().size(), 1u);
  EXPECT_EQ(t_.events()[0].event, "vantor://desktop-brain-notify");
  EXPECT_EQ(t_.events()[0].payload, (Json{{"action", "thread_status_changed"},
                                          {"threadId", "a"},
                                          {"threadIds", {"a", "b"}},
                                          {"status", "archived"},
                                          {"updatedAt", "2026-01-01T00:00:00Z"}}));
}

TEST_F(DeskChats, RevealShowsTheChatsOrTheWindowsFolder) {
  std::vector<system::LaunchRequest> shown;
  const system::ProgramLauncher record = [&](const system::LaunchRequest& request) -> Status {
    shown.push_back(request);
    return {};
  };
  const std::string folder = t_.folder("app");
  const std::string other = t_.folder("other");
  ASSERT_TRUE(lanes::bind_chat_folder(t_.lanes(), "side", other).ok());

  // Nothing to show: an unbound chat, a window without a folder.
  EXPECT_TRUE(reveal_chat_folder(t_.ctx(), "main", "unbound", record).ok());
  EXPECT_TRUE(reveal_chat_folder(t_.ctx(), "main", "  ", record).ok());
  EXPECT_TRUE(shown.empty());

  EXPECT_TRUE(reveal_chat_folder(t_.ctx(), "main", " side ", record).ok());
  ASSERT_TRUE(open_desk_folder(t_.ctx(), "main", folder, "").ok());
  EXPECT_TRUE(reveal_chat_folder(t_.ctx(), "main", "", record).ok());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].args, std::vector<std::string>{other});
  EXPECT_EQ(shown[1].args, std::vector<std::string>{folder});

  const system::ProgramLauncher failing = [](const system::LaunchRequest&) -> Status { return Err("no opener"); };
  EXPECT_EQ(reveal_chat_folder(t_.ctx(), "main", "", failing).error(), "no opener");
}

}  // namespace
}  // namespace quorvex::desk
