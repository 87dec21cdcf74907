// The thread commands of the brain store, dispatched to an application on the headless backend.

#include "commands/brain/brain_thread_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/turn_upsert.h"
#include "brain_command_app.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "paths/brain_paths.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::BrainCommandApp;

Json user_turn(const std::string& id, const std::string& text) {
  return {
      {"id", id},
      {"userMessage", {{"id", id + "-user"}, {"role", "user"}, {"content", text}}},
      {"rawEvents",
       {{{"id", id + "-reply"}, {"type", "message"}, {"role", "assistant"}, {"content", "re: " + text}},
        {{"id", id + "-note"}, {"type", "message"}, {"role", "assistant"}, {"content", "note " + text}}}}};
}

std::vector<std::string> turn_ids(const Json& thread) {
  std::vector<std::string> ids;
  for (const Json& turn : thread.value("turns", Json::array())) ids.push_back(turn["id"].get<std::string>());
  return ids;
}

class BrainThreadCommands : public ::testing::Test {
 protected:
  // Creates a thread in `folder` through the command; its id.
  std::string create(const fs::path& folder, const std::string& title = "Chat") {
    Json thread = app.value("vantor_desktop_brain_create_thread",
                            {{"args", {{"folder", folder.string()}, {"title", title}}}});
    return thread.value("id", "");
  }

  BrainCommandApp app;
};

TEST_F(BrainThreadCommands, ParametersAndPathsRefuseBeforeAnyStoreWork) {
  EXPECT_EQ(app.error("vantor_desktop_brain_load_thread"),
            "command vantor_desktop_brain_load_thread missing required key threadId");
  EXPECT_EQ(app.error("vantor_desktop_brain_load_thread", {{"threadId", 7}})
                .rfind("invalid args `threadId` for command `vantor_desktop_brain_load_thread`: ", 0),
            0u);
  EXPECT_NE(app.error("vantor_desktop_brain_load_feed", {{"threadId", "t"}}, "no-such-window")
                .find("vantor_desktop_brain_load_feed"),
            std::string::npos);
  EXPECT_EQ(app.error("vantor_desktop_brain_load_thread", {{"threadId", " \t "}}),
            "Chat id is required for brain I/O.");
  EXPECT_EQ(app.error("vantor_desktop_brain_update_thread_meta", {{"args", {{"thread", {{"id", 12}}}}}}),
            "Chat id is required for brain I/O.");
  EXPECT_EQ(app.error("vantor_desktop_brain_load_index"),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(app.error("vantor_desktop_brain_truncate_thread",
                      {{"args", {{"threadId", "t"}, {"turns", Json::array()}}}}),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(app.error("vantor_desktop_brain_create_thread", {{"args", {{"folder", "  "}}}}),
            "Chat create requires a folder (lane bind).");
  EXPECT_FALSE(fs::exists(app.root() / "cache" / "WorkspaceBrain"));
  EXPECT_TRUE(app.take_brain_events().empty());
}

TEST(BrainThreadCommandsState, UnregisteredStateRejectsTheCallNamingKeyAndCommand) {
  BrainCommandApp bare(/*with_state=*/false);
  EXPECT_EQ(bare.error("vantor_desktop_brain_load_index"),
            "state not managed for key `registry` (type quorvex::registry::AppRegistry) of command "
            "`vantor_desktop_brain_load_index`; register it before the command runs");
}

TEST_F(BrainThreadCommands, CreateBindsTheChatAndTheIndexListsIt) {
  const fs::path folder = app.workspace("alpha");
  app.open_workspace(folder);
  Json thread =
      app.value("vantor_desktop_brain_create_thread",
                {{"args", {{"folder", "  " + folder.string() + " "}, {"title", "Plan"}, {"extra", 1}}}});
  const std::string id = thread["id"].get<std::string>();
  EXPECT_EQ(thread["title"], "Plan");
  {
    auto bound = app.lanes().lanes().bindings.lock_or_fatal();
    ASSERT_EQ(bound->count(id), 1u);
    EXPECT_EQ(bound->at(id).main.folder, folder.string());
    EXPECT_TRUE(bound->at(id).main.is_writable);
  }

  auto events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "thread_created");
  EXPECT_EQ(events[0]["folder"], folder.string());
  EXPECT_EQ(events[0]["thread"]["id"], id);
  EXPECT_EQ(events[0].begin().key(), "action");

  Json index = app.value("vantor_desktop_brain_load_index");
  EXPECT_EQ(index["tabThreadMap"], Json::object());
  EXPECT_TRUE(index["project"].is_null());
  ASSERT_EQ(index["threads"].size(), 1u);
  EXPECT_EQ(index["threads"][0]["id"], id);

  EXPECT_TRUE(app.value("vantor_desktop_brain_save_thread_map", {{"tabThreadMap", {{"__workspace__", id}}}})
                  .is_null());
  EXPECT_TRUE(
      app.value("vantor_desktop_brain_save_workspace_meta", {{"project", {{"name", "alpha"}}}}).is_null());
  index = app.value("vantor_desktop_brain_load_index");
  EXPECT_EQ(index["tabThreadMap"], (Json{{"__workspace__", id}}));
  EXPECT_EQ(index["project"], (Json{{"name", "alpha"}}));
  app.value("vantor_desktop_brain_save_thread_map", {{"tabThreadMap", "not a map"}});
  EXPECT_EQ(app.value("vantor_desktop_brain_load_index")["tabThreadMap"], Json::object());
  EXPECT_TRUE(app.take_brain_events().empty()) << "saving the map or the record announces nothing";
}

TEST_F(BrainThreadCommands, TruncateKeepsGivenTurnsThenRewindsAndDeletesMessages) {
  const fs::path folder = app.workspace("alpha");
  app.open_workspace(folder);
  const std::string id = create(folder);
  app.take_brain_events();

  Json kept =
      app.value("vantor_desktop_brain_truncate_thread",
                {{"args",
                  {{"threadId", id},
                   {"turns", {user_turn("t1", "one"), user_turn("t2", "two"), user_turn("t3", "three")}}}}});
  EXPECT_EQ(turn_ids(kept), (std::vector<std::string>{"t1", "t2", "t3"}));
  auto events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "thread_truncated");
  EXPECT_EQ(events[0]["threadId"], id);
  EXPECT_FALSE(events[0]["feed"].empty());

  EXPECT_EQ(turn_ids(app.value("vantor_desktop_brain_load_thread", {{"threadId", id}})),
            (std::vector<std::string>{"t1", "t2", "t3"}));
  const Json feed = app.value("vantor_desktop_brain_load_feed", {{"threadId", id}});
  ASSERT_TRUE(feed.is_array());
  EXPECT_EQ(feed, events[0]["feed"]);

  // Delete one raw event: its turn and the later ones stay.
  Json cut = app.value("vantor_desktop_brain_truncate_after",
                       {{"args", {{"threadId", id}, {"messageId", "t2-note"}, {"mode", " DELETE "}}}});
  EXPECT_TRUE(cut["rewoundMessage"].is_null());
  EXPECT_EQ(turn_ids(cut["thread"]), (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_EQ(cut["thread"]["turns"][1]["rawEvents"].size(), 1u);

  // Rewind to the second user message: only the first turn stays.
  cut = app.value("vantor_desktop_brain_truncate_after",
                  {{"args", {{"threadId", id}, {"messageId", "t2-user"}, {"mode", "rewind"}}}});
  EXPECT_EQ(turn_ids(cut["thread"]), std::vector<std::string>{"t1"});
  EXPECT_EQ(cut["rewoundMessage"]["content"], "two");
  events = app.take_brain_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["action"], "thread_truncated");
  EXPECT_EQ(events[1]["rewoundMessage"]["content"], "two");
  EXPECT_EQ(events[1]["feed"], cut["feed"]);

  EXPECT_EQ(app.error("vantor_desktop_brain_truncate_after",
                      {{"args", {{"threadId", id}, {"messageId", "t1-user"}, {"mode", "undo"}}}}),
            "truncate_after mode must be rewind or delete, got `undo`");
  EXPECT_EQ(app.error("vantor_desktop_brain_truncate_after",
                      {{"args", {{"threadId", " "}, {"messageId", "x"}, {"mode", "rewind"}}}}),
            "Chat id is required for brain I/O.");
  EXPECT_TRUE(app.take_brain_events().empty());
  EXPECT_EQ(turn_ids(app.value("vantor_desktop_brain_load_thread", {{"threadId", id}})),
            std::vector<std::string>{"t1"});
}

TEST_F(BrainThreadCommands, UnboundChatsReadTheUnboundStore) {
  auto unbound = paths::unbound_brain_db_path(app.app_paths());
  ASSERT_TRUE(unbound.ok()) << unbound.error();
  ASSERT_TRUE(brain::upsert_brain_turn(*quorvex::testing::open_history_store(*unbound), "loose", user_turn("t1", "hello")).ok());
  EXPECT_EQ(turn_ids(app.value("vantor_desktop_brain_load_thread", {{"threadId", "loose"}})),
            std::vector<std::string>{"t1"});
  EXPECT_TRUE(app.value("vantor_desktop_brain_load_thread", {{"threadId", "missing"}}).is_null());
  EXPECT_EQ(app.value("vantor_desktop_brain_load_feed", {{"threadId", "missing"}}), Json::array());
}

TEST_F(BrainThreadCommands, ForkCopiesFromTheSourceChatsWorkspace) {
  const fs::path source_folder = app.workspace("source");
  const fs::path target_folder = app.workspace("target");
  const std::string source = create(source_folder, "Source");
  auto source_store = paths::workspace_history_db_path_for_root(app.app_paths(), source_folder);
  ASSERT_TRUE(source_store.ok());
  ASSERT_TRUE(brain::upsert_brain_turn(*quorvex::testing::open_history_store(*source_store), source, user_turn("s1", "copy me")).ok());
  app.take_brain_events();

  Json fork =
      app.value("vantor_desktop_brain_create_thread",
                {{"args", {{"folder", target_folder.string()}, {"forkFromThreadId", " " + source + " "}}}});
  const std::string fork_id = fork["id"].get<std::string>();
  EXPECT_NE(fork_id, source);
  EXPECT_EQ(fork["turns"].size(), 1u);
  // The fork is stored in the target folder's store and its chat is bound there.
  auto target_store = paths::workspace_history_db_path_for_root(app.app_paths(), target_folder);
  ASSERT_TRUE(target_store.ok());
  EXPECT_EQ(turn_ids(app.value("vantor_desktop_brain_load_thread", {{"threadId", fork_id}})).size(), 1u);
  EXPECT_EQ(app.take_brain_events().size(), 1u);

  EXPECT_EQ(app.error("vantor_desktop_brain_create_thread",
                      {{"args", {{"folder", target_folder.string()}, {"forkFromThreadId", "nobody"}}}}),
            "Fork source `nobody` has no folder bind. Cannot clone from an unbound chat.");
  (*app.lanes().lanes().bindings.lock_or_fatal())["ghost"] =
      lanes::ChatBinding{"ghost", lanes::BoundFolder{source_folder.string(), true}, {}};
  EXPECT_EQ(app.error("vantor_desktop_brain_create_thread",
                      {{"args", {{"folder", target_folder.string()}, {"forkFromThreadId", "ghost"}}}}),
            "fork source thread not found: ghost");
  // A blank fork id creates a plain thread.
  Json plain = app.value("vantor_desktop_brain_create_thread",
                         {{"args", {{"folder", target_folder.string()}, {"forkFromThreadId", "  "}}}});
  EXPECT_TRUE(plain.value("turns", Json::array()).empty());
  EXPECT_EQ(app.take_brain_events().size(), 1u);
}

TEST_F(BrainThreadCommands, MetaPatchAndWhiteboardTombstoneAnnounceTheirOutcome) {
  const fs::path folder = app.workspace("alpha");
  const std::string id = create(folder);
  app.take_brain_events();

  Json patched = app.value("vantor_desktop_brain_update_thread_meta",
                           {{"args", {{"thread", {{"id", id}, {"title", "Renamed"}}}}}});
  EXPECT_EQ(patched["title"], "Renamed");
  const Json missing_patch = {{"id", "nobody"}, {"title", "x"}};
  EXPECT_EQ(app.value("vantor_desktop_brain_update_thread_meta", {{"args", {{"thread", missing_patch}}}}),
            missing_patch);
  auto events = app.take_brain_events();
  ASSERT_EQ(events.size(), 2u);
  // Each save is told with the thread as saved, the one shape every writer of the notice gives it.
  EXPECT_EQ(events[0]["action"], "thread_meta_updated");
  EXPECT_EQ(events[0]["thread"]["title"], "Renamed");
  EXPECT_EQ(events[0]["thread"]["id"], id);
  EXPECT_EQ(events[1], (Json{{"action", "thread_meta_updated"}, {"thread", missing_patch}}));
  // A save the store refuses changed nothing: the caller hears why, the windows hear nothing.
  EXPECT_FALSE(app.error("vantor_desktop_brain_update_thread_meta", {{"args", {{"thread", {{"title", "x"}}}}}}).empty());
  EXPECT_TRUE(app.take_brain_events().empty());

  auto store = paths::workspace_history_db_path_for_root(app.app_paths(), folder);
  ASSERT_TRUE(store.ok());
  Json turn = user_turn("t1", "draw");
  turn["rawEvents"].push_back({{"id", "wb-result"},
                               {"type", "tool_result"},
                               {"toolCallId", "wb"},
                               {"name", "explain_with_whiteboard"}});
  ASSERT_TRUE(brain::upsert_brain_turn(*quorvex::testing::open_history_store(*store), id, turn).ok());

  EXPECT_EQ(app.error("vantor_desktop_brain_tombstone_whiteboard",
                      {{"args", {{"threadId", id}, {"turnId", "t1"}, {"toolCallId", "other"}}}}),
            "No whiteboard tool result matched that turn and tool call.");
  EXPECT_TRUE(app.take_brain_events().empty());
  Json body = app.value("vantor_desktop_brain_tombstone_whiteboard",
                        {{"args", {{"threadId", " " + id}, {"turnId", "t1"}, {"toolCallId", "wb"}}}});
  ASSERT_TRUE(body.contains("thread"));
  events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "thread_body_updated");
  EXPECT_EQ(events[0]["threadId"], id);
  EXPECT_EQ(events[0]["feed"], body["feed"]);
}

TEST_F(BrainThreadCommands, RoduzazedUnitsArchiveAndDeleteTogetherUnlessTheirJobIsLive) {
  const fs::path folder = app.workspace("alpha");
  app.open_workspace(folder);
  const std::string a = create(folder);
  const std::string b = create(folder);
  const std::string other = create(folder);
  app.take_brain_events();

  Json archived = app.value("vantor_desktop_brain_archive_thread", {{"threadId", a},
                                                                    {"updatedAt", " 2026-01-01T00:00:00Z "},
                                                                    {"roduzazedJobId", "job-1"},
                                                                    {"threadIdB", b}});
  EXPECT_EQ(archived, (Json{a, b}));
  auto events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Json{{"action", "thread_status_changed"},
                             {"threadId", a},
                             {"threadIds", {a, b}},
                             {"status", "archived"},
                             {"updatedAt", " 2026-01-01T00:00:00Z "}}));
  EXPECT_EQ(app.value("vantor_desktop_brain_load_thread", {{"threadId", b}})["status"], "archived");

  (*app.controller().jobs.lock_or_fatal())["job-1"] = orchestrator::table::OrchestratorJobEntry{{.kind = "full", .status = "running"}, "job-1"};
  EXPECT_EQ(app.error("vantor_desktop_brain_unarchive_thread", {{"threadId", b}, {"updatedAt", "later"}}),
            "Pause the run before unarchiving it.");
  EXPECT_EQ(app.error("vantor_desktop_brain_delete_threads", {{"args", {{"threadIds", {a}}}}}),
            "Pause the run before deleting it.");
  EXPECT_EQ(app.error("vantor_desktop_brain_archive_roduzazed_units",
                      {{"args", {{"units", {{{"jobId", "job-1"}, {"threadId", a}}}}, {"updatedAt", "t"}}}}),
            "Pause the run before archiving it.");
  EXPECT_TRUE(app.take_brain_events().empty());

  (*app.controller().jobs.lock_or_fatal())["job-1"].status = "paused";
  EXPECT_EQ(app.value("vantor_desktop_brain_unarchive_thread", {{"threadId", b}, {"updatedAt", "later"}}),
            (Json{b, a}));
  EXPECT_EQ(app.value("vantor_desktop_brain_archive_roduzazed_units",
                      {{"args", {{"units", Json::array()}, {"updatedAt", "t"}}}}),
            Json::array());
  EXPECT_EQ(app.error("vantor_desktop_brain_archive_roduzazed_units",
                      {{"args", {{"units", {{{"jobId", "j"}, {"threadId", " "}}}}, {"updatedAt", "t"}}}}),
            "Chat id is required for brain I/O.");
  events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["status"], "active");

  Json deleted =
      app.value("vantor_desktop_brain_delete_threads",
                {{"args", {{"threadIds", {" ", a, a}}, {"tabThreadMap", {{"__workspace__", other}}}}}});
  EXPECT_EQ(deleted, (Json{a, b}));
  events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Json{{"action", "threads_deleted"}, {"threadIds", {a, b}}}));
  EXPECT_TRUE(app.value("vantor_desktop_brain_load_thread", {{"threadId", b}}).is_null());
  Json index = app.value("vantor_desktop_brain_load_index");
  EXPECT_EQ(index["threads"].size(), 1u);
  EXPECT_EQ(index["tabThreadMap"], (Json{{"__workspace__", other}}));

  // No usable id: the window's store, nothing deleted, still announced.
  EXPECT_EQ(app.value("vantor_desktop_brain_delete_threads", {{"args", {{"threadIds", Json::array()}}}}),
            Json::array());
  events = app.take_brain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["threadIds"], Json::array());
}

}  // namespace
}  // namespace quorvex::commands
