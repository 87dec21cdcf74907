// The remote brain commands on the brain store of a real project: saving and reading back threads,
// the tab map and the workspace record, the feed, upserts and the reset of the window's cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "gateway/remote/remote_sync_fixture.h"
#include "paths/brain_paths.h"
#include "ports/app_paths.h"
#include "registry/window_registry.h"

namespace quorvex::gateway::remote {
namespace {
namespace fs = std::filesystem;

// The ids of the listed threads (the desk chat opening the folder made one of its own).
std::vector<std::string> thread_ids(const Json& state) {
  std::vector<std::string> ids;
  for (const Json& thread : state["threads"]) ids.push_back(thread.value("id", ""));
  std::sort(ids.begin(), ids.end());
  return ids;
}

Json thread_named(const std::string& id, const std::string& title) {
  return Json::parse(R"({"id": ")" + id + R"(", "title": ")" + title + R"(", "createdAt": "2026-01-01T00:00:00Z",
    "turns": [{"id": "turn-1", "userMessage": {"id": "m-1", "content": "hello"},
               "rawEvents": [{"id": "e1", "type": "message", "role": "assistant", "content": "hi"}]}]})");
}

class RemoteSyncBrainTest : public RemoteSyncTest {
 protected:
  void SetUp() override {
    root_ = project("app");
    open_in_window("main", root_);
    // A thread is a chat: read by its id, it is found in the store of the folder it is bound to.
    for (const char* id : {"t-1", "t-2", "t-9", "missing"}) bind_chat(id, root_);
  }
  GatewayCommandResult on_project(Json payload) {
    payload["workspaceRootPath"] = root_.string();
    return dispatch(payload);
  }
  fs::path root_;
};

TEST_F(RemoteSyncBrainTest, SavedStateReadsBack) {
  GatewayCommandResult saved = on_project({{"type", "workspace_brain_save_state"},
                                           {"threads", {thread_named("t-1", "First"), thread_named("t-2", "Second")}},
                                           {"tabThreadMap", {{"tab-a", "t-1"}}},
                                           {"project", {{"name", "App"}}}});
  ASSERT_EQ(saved.type, "done") << saved.text;
  EXPECT_EQ(saved.text, "workspace brain state saved");

  GatewayCommandResult state = on_project({{"type", "workspace_brain_load_state"}});
  ASSERT_EQ(state.type, "done") << state.text;
  EXPECT_TRUE(state.extra.is_null());
  const Json read = Json::parse(state.text);
  const auto ids = thread_ids(read);
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), "t-1"));
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), "t-2"));
  EXPECT_EQ(read["tabThreadMap"], (Json{{"tab-a", "t-1"}}));
  EXPECT_EQ(read["project"]["name"], "App");
  EXPECT_FALSE(read.contains("roduzazedThreads"));

  GatewayCommandResult thread = on_project({{"type", "workspace_brain_get_thread"}, {"threadId", "t-2"}});
  ASSERT_EQ(thread.type, "done") << thread.text;
  EXPECT_EQ(thread.text, "");
  EXPECT_EQ(thread.extra["thread"]["title"], "Second");

  GatewayCommandResult feed = on_project({{"type", "workspace_brain_load_feed"}, {"thread_id", "t-1"}});
  ASSERT_EQ(feed.type, "done") << feed.text;
  ASSERT_TRUE(feed.extra["items"].is_array());
  EXPECT_EQ(feed.extra,
            (Json{{"items", feed.extra["items"]}, {"turnRunning", false}, {"waitingRequests", Json::array()}, {"queued", Json::array()}}));
  EXPECT_EQ(Json::parse(feed.text), feed.extra);

  GatewayCommandResult none = on_project({{"type", "workspace_brain_get_thread"}, {"threadId", "missing"}});
  ASSERT_EQ(none.type, "done") << none.text;
  EXPECT_EQ(none.extra, (Json{{"thread", nullptr}}));
}

TEST_F(RemoteSyncBrainTest, AFailingSaveStopsThereAndKeepsWhatWasSavedBefore) {
  GatewayCommandResult saved = on_project({{"type", "workspace_brain_save_state"},
                                           {"threads", {thread_named("t-1", "Kept"), Json{{"title", "no id"}},
                                                        thread_named("t-3", "Never")}},
                                           {"tabThreadMap", {{"tab", "t-1"}}}});
  EXPECT_EQ(saved.type, "error");
  EXPECT_EQ(saved.text, "thread.id is required");
  const Json read = Json::parse(on_project({{"type", "workspace_brain_load_state"}}).text);
  const auto ids = thread_ids(read);
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), "t-1"));
  EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(), "t-3"));
  EXPECT_EQ(read["tabThreadMap"], (Json{{"tab", "t-1"}}));
}

TEST_F(RemoteSyncBrainTest, UpsertsAThreadWithItsMapAndRefusesAPayloadWithoutOne) {
  GatewayCommandResult upserted = on_project({{"type", "workspace_brain_upsert_thread"},
                                              {"thread", thread_named("t-9", "Upserted")},
                                              {"tabThreadMap", {{"tab-z", "t-9"}}}});
  ASSERT_EQ(upserted.type, "done") << upserted.text;
  EXPECT_EQ(upserted.text, "thread upserted");
  EXPECT_EQ(on_project({{"type", "workspace_brain_get_thread"}, {"threadId", "t-9"}}).extra["thread"]["title"],
            "Upserted");

  GatewayCommandResult refused = on_project({{"type", "workspace_brain_upsert_thread"}});
  EXPECT_EQ(refused.type, "error");
  EXPECT_EQ(refused.text.rfind("Invalid workspace_brain_upsert_thread payload: ", 0), 0u) << refused.text;
  EXPECT_EQ(on_project({{"type", "workspace_brain_get_thread"}}).text, "threadId is required");
  EXPECT_EQ(on_project({{"type", "workspace_brain_load_feed"}, {"threadId", 1}}).text, "threadId is required");
}

TEST_F(RemoteSyncBrainTest, TheStoreIsOnlyEverThatOfAnOpenFolder) {
  const fs::path unopened = project("unopened");
  GatewayCommandResult refused = dispatch({{"type", "workspace_brain_save_state"},
                                           {"workspaceRootPath", unopened.string()},
                                           {"threads", {thread_named("t-1", "x")}}});
  EXPECT_EQ(refused.type, "error");
  EXPECT_EQ(refused.text, std::string(workspace::kCanvasFolderNotOpen) + unopened.string());
  auto store = paths::workspace_history_db_path_for_root(app().state().get<ports::AppPaths>(), unopened);
  ASSERT_TRUE(store.ok());
  EXPECT_FALSE(fs::exists(*store));

  // A chat names its bound folder's store.
  const fs::path chat_folder = project("chat-folder");
  bind_chat("chat-1", chat_folder);
  ASSERT_EQ(dispatch({{"type", "workspace_brain_upsert_thread"}, {"threadId", "chat-1"},
                      {"thread", thread_named("chat-1", "Chat")}})
                .type,
            "done");
  EXPECT_EQ(dispatch({{"type", "workspace_brain_get_thread"}, {"workspaceRootPath", chat_folder.string()},
                      {"threadId", "chat-1"}})
                .extra["thread"]["title"],
            "Chat");
}

TEST_F(RemoteSyncBrainTest, ResettingTheCacheEmptiesTheWindowsBrainFolder) {
  ASSERT_EQ(on_project({{"type", "workspace_brain_upsert_thread"}, {"thread", thread_named("t-1", "Gone")}}).type,
            "done");
  auto cache = registry::window_brain_cache_path(app().state().get<registry::AppRegistry>(), "main");
  ASSERT_TRUE(cache.ok()) << cache.error();
  ASSERT_FALSE(fs::is_empty(*cache));

  GatewayCommandResult reset = dispatch({{"type", "workspace_brain_reset_cache"}});
  ASSERT_EQ(reset.type, "done") << reset.text;
  EXPECT_EQ(reset.text, "workspace brain cache reset");
  EXPECT_TRUE(fs::is_directory(*cache));
  EXPECT_TRUE(fs::is_empty(*cache));
  EXPECT_EQ(on_project({{"type", "workspace_brain_get_thread"}, {"threadId", "t-1"}}).extra["thread"], nullptr);
}

}  // namespace
}  // namespace quorvex::gateway::remote
