#include "brain/deleted_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brain/thread_delete.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_save.h"
#include "brain/turn_append.h"
#include "brain/turn_upsert.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// A chat deleted while a writer still held it: every writer of a chat, run on it afterwards, leaves it
// deleted (and succeeds, saying so on standard error), while the same write of a chat beside it lands.
class DeletedThreadsTest : public quorvex::testing::BrainStoreTest {
 protected:
  std::int64_t rows_of(const std::string& thread) {
    return count("SELECT (SELECT COUNT(*) FROM threads WHERE id = '" + thread +
                 "') + (SELECT COUNT(*) FROM turns WHERE thread_id = '" + thread + "')");
  }
  static Json turn(const std::string& id, const std::string& text) {
    return Json{{"id", id}, {"userMessage", Json{{"content", text}}}, {"startedAt", "2026-01-02T03:04:05Z"}};
  }
  static Json thread_object(const std::string& id) {
    return Json{{"id", id}, {"title", "Kept"}, {"status", "active"}, {"turns", Json::array({turn(id + "-w", "hi")})}};
  }
};

struct ChatWriter {
  const char* name;
  std::function<Status(HistoryStore&, const std::string& thread)> write;
  const char* logged;  // the start of what the refusal writes on standard error; empty: none
};

const std::vector<ChatWriter>& chat_writers() {
  static const std::vector<ChatWriter> table = {
      {"a turn's keep or seal",
       [](HistoryStore& store, const std::string& id) {
         return upsert_brain_turn(store, id, Json{{"id", id + "-late"}, {"userMessage", "late"}});
       },
       "[brain] turn "},
      {"a job's note, written last",
       [](HistoryStore& store, const std::string& id) {
         return write_brain_turn_last(store, id, Json{{"id", id + "-note"}, {"userMessage", "note"}});
       },
       "[brain] turn "},
      {"a device's save of the thread it read",
       [](HistoryStore& store, const std::string& id) {
         return save_brain_state(store, {Json{{"id", id}, {"title", "Back"}, {"status", "active"}}, std::nullopt,
                                         std::nullopt});
       },
       "[brain] thread of deleted chat "},
      {"a message kept in the chat's queue",
       [](HistoryStore& store, const std::string& id) -> Status {
         auto kept = append_queued_send(store, id, Json{{"key", "q1"}, {"content", "later"}});
         if (!kept) return Err(kept);
         return {};
       },
       ""},
      {"a rename",
       [](HistoryStore& store, const std::string& id) -> Status {
         auto updated = update_thread_meta(store, Json{{"id", id}, {"title", "Renamed"}}, std::nullopt);
         if (!updated) return Err(updated);
         return {};
       },
       ""},
  };
  return table;
}

TEST_F(DeletedThreadsTest, EveryWriterLeavesADeletedChatDeletedAndWritesTheChatBesideIt) {
  int row = 0;
  for (const ChatWriter& writer : chat_writers()) {
    const std::string gone = "gone-" + std::to_string(++row);
    const std::string kept = "kept-" + std::to_string(row);
    for (const std::string& id : {gone, kept}) {
      ASSERT_TRUE(upsert_brain_turn(store(), id, turn(id + "-1", "first"))) << writer.name;
    }
    auto deleted = delete_brain_threads(store(), {gone}, std::nullopt, "", "", {});
    ASSERT_TRUE(deleted) << deleted.error();

    ::testing::internal::CaptureStderr();
    const Status refused = writer.write(store(), gone);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused) << writer.name << ": " << refused.error();
    EXPECT_EQ(rows_of(gone), 0) << writer.name;
    if (*writer.logged) {
      EXPECT_EQ(logged.rfind(writer.logged, 0), 0u) << writer.name << ": " << logged;
      EXPECT_NE(logged.find(gone), std::string::npos) << logged;
    }

    ASSERT_TRUE(writer.write(store(), kept)) << writer.name;
    EXPECT_GE(rows_of(kept), 1) << writer.name;
  }
}

TEST_F(DeletedThreadsTest, TheDeletionOutlivesTheStoreObjectAsARestartDoes) {
  ASSERT_TRUE(upsert_brain_turn(store(), "t1", turn("t1-1", "first")));
  ASSERT_TRUE(delete_brain_threads(store(), {" t1 "}, std::nullopt, "", "", {}));
  stores_.close_all();

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(upsert_brain_turn(store(), "t1", turn("t1-2", "second")));
  EXPECT_TRUE(save_brain_state(store(), {thread_object("t1"), std::nullopt, std::nullopt}));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rows_of("t1"), 0);
  auto deleted = is_thread_deleted(store(), "t1");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(*deleted);
  EXPECT_FALSE(*is_thread_deleted(store(), "t2"));
}

// The table of deleted chats is made by the first deletion: a store nothing was deleted from is as it was.
TEST_F(DeletedThreadsTest, TheFirstDeletionMakesTheTableOfDeletedChats) {
  const std::string table = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'deleted_threads'";
  ASSERT_TRUE(upsert_brain_turn(store(), "t1", turn("t1-1", "first")));
  ASSERT_TRUE(remove_moved_thread(store(), "t1"));
  EXPECT_EQ(count(table), 0);
  EXPECT_FALSE(*is_thread_deleted(store(), "t1"));
  ASSERT_TRUE(upsert_brain_turn(store(), "t2", turn("t2-1", "first")));
  ASSERT_TRUE(delete_brain_threads(store(), {"t2"}, std::nullopt, "", "", {}));
  EXPECT_EQ(count(table), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM deleted_threads WHERE id = 't2'"), 1);
}

TEST_F(DeletedThreadsTest, ADeviceSaveOfADeletedChatStillSavesItsTabMapAndProject) {
  ASSERT_TRUE(upsert_brain_turn(store(), "t1", turn("t1-1", "first")));
  ASSERT_TRUE(delete_brain_threads(store(), {"t1"}, std::nullopt, "", "", {}));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(save_brain_state(store(), {thread_object("t1"), Json{{"tab", "t9"}}, Json{{"name", "p"}}}));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rows_of("t1"), 0);
  EXPECT_EQ(text_pairs("SELECT scope, thread_id FROM tab_thread_map"),
            (std::map<std::string, std::string>{{"tab", "t9"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key = 'workspace'"), 1);
}

// A chat whose folder changed leaves the store it moved away from, and may come back to it.
TEST_F(DeletedThreadsTest, AChatMovedAwayIsNotDeletedAndMayComeBack) {
  ASSERT_TRUE(save_brain_state(store(), {thread_object("t1"), std::nullopt, std::nullopt}));
  ASSERT_TRUE(remove_moved_thread(store(), "t1"));
  EXPECT_EQ(rows_of("t1"), 0);
  EXPECT_FALSE(*is_thread_deleted(store(), "t1"));
  ASSERT_TRUE(save_brain_state(store(), {thread_object("t1"), std::nullopt, std::nullopt}));
  EXPECT_EQ(rows_of("t1"), 2);
}

TEST_F(DeletedThreadsTest, ARefusedDeletionNotesNothing) {
  exec("INSERT INTO threads (id, title, metadata_json) VALUES ('t1', 't', '{\"roduzazedJobId\":\"J\"}')");
  ASSERT_FALSE(delete_brain_threads(store(), {"t1"}, std::nullopt, "", "", {"J"}));
  EXPECT_FALSE(*is_thread_deleted(store(), "t1"));
  ASSERT_TRUE(upsert_brain_turn(store(), "t1", turn("t1-1", "first")));
  EXPECT_EQ(rows_of("t1"), 2);
}

}  // namespace
}  // namespace quorvex::brain
