// The app's exit and the workspace history store, through the real app (the headless test host):
// a turn's writes, the ones after its seal too, land before the exit closes the store, so nothing
// opens the store again after its close (which would check the whole file before opening it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::TurnEvents;

constexpr const char* kWholeCheckLine = "workspace brain store checked whole before its open: ";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class ExitStoreClose : public testing::HostTurnTest {
 protected:
  fs::path history_file() const {
    auto file = paths::workspace_history_db_path(app_paths(), folder_);
    EXPECT_TRUE(file.ok()) << file.error();
    return file.ok() ? *file : fs::path();
  }

  // A completed turn of the chat, the host ended right after its seal.
  void turn_then_exit(const std::string& chat, const std::string& reply) {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
    provider_.enqueue(testing::text_reply(reply));
    start(chat, "What does the cart do?");
    TurnEvents events = until_seal();
    ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    const auto exit = host().close_and_wait();
    EXPECT_EQ(exit.exit_code, 0) << host().stderr_text();
  }

  // The rows the file holds for the chat, read after the host ended.
  struct StoredRows {
    long long threads = 0;
    long long turns = 0;
  };
  StoredRows stored_rows(const std::string& chat) const {
    sqlite::OpenOptions options;
    options.create = false;
    options.wal = false;
    auto db = sqlite::Connection::open(history_file(), options);
    EXPECT_TRUE(db.ok()) << db.error();
    StoredRows rows;
    if (!db.ok()) return rows;
    for (auto [table, column, count] : {std::tuple{"threads", "id", &rows.threads},
                                        std::tuple{"turns", "thread_id", &rows.turns}}) {
      auto stmt = db->prepare(std::string("SELECT count(*) FROM ") + table + " WHERE " + column + " = ?");
      EXPECT_TRUE(stmt.ok()) << stmt.error();
      if (!stmt.ok()) continue;
      EXPECT_TRUE(stmt->bind(1, chat).ok());
      auto row = stmt->step();
      EXPECT_TRUE(row.ok() && *row);
      *count = stmt->column_int64(0);
    }
    return rows;
  }
};

TEST_F(ExitStoreClose, ATurnEndedRightAfterItsSealLeavesItsRowsAndNoReopenedStore) {
  turn_then_exit("chat-1", "It sums the lines.");
  const std::string errors = host().stderr_text();
  // The store was made by this host, so only an open after the exit's close would check it.
  EXPECT_EQ(count_of(errors, kWholeCheckLine), 0u) << errors;
  EXPECT_FALSE(fs::exists(history_file().string() + "-wal")) << "the log was not folded in at the close";
  const StoredRows rows = stored_rows("chat-1");
  EXPECT_EQ(rows.threads, 1);
  EXPECT_EQ(rows.turns, 1);
}

TEST_F(ExitStoreClose, AnotherRunChecksTheFileOnceAtItsFirstOpen) {
  turn_then_exit("chat-1", "It sums the lines.");
  // A later run of the app meets the file it did not write: it checks it once, at its first open.
  auto later = start_host();
  auto loaded = later->call("vantor_desktop_brain_load_thread", Json{{"threadId", "chat-1"}});
  ASSERT_TRUE(loaded && (*loaded)["ok"] == true) << (loaded ? loaded->dump() : "no answer");
  auto again = later->call("vantor_desktop_brain_load_thread", Json{{"threadId", "chat-1"}});
  ASSERT_TRUE(again && (*again)["ok"] == true);
  const auto exit = later->close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  EXPECT_EQ(count_of(later->stderr_text(), kWholeCheckLine + history_file().string()), 1u) << later->stderr_text();
  const StoredRows rows = stored_rows("chat-1");
  EXPECT_EQ(rows.threads, 1);
  EXPECT_EQ(rows.turns, 1);
}

}  // namespace
}  // namespace quorvex::app
