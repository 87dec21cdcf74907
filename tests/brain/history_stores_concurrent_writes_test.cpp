// Many writers on one workspace brain store at once, as the commands of several windows and the
// turn loop write: half of them through one store object (its writes go one at a time), the others
// each through a store object of its own, as another process would write (they wait their turn on
// the busy time-out). Every write succeeds, and the store holds every write whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brain/current_versions_deposit.h"
#include "brain/mutation_ledger.h"
#include "brain/roduzazed_unit_threads.h"
#include "brain/thread_create.h"
#include "brain/thread_delete.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_save.h"
#include "brain/thread_titles.h"
#include "brain/thread_truncate.h"
#include "brain/turn_upsert.h"
#include "brain/whiteboard_tombstone.h"
#include "brain/workspace_meta_writes.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"

namespace quorvex::brain {
namespace {

namespace fs = std::filesystem;
using records::stored::CreateThreadArgs;
using records::stored::RoduzazedUnitBind;
using records::stored::TombstoneWhiteboardArgs;
using records::stored::TruncateThreadArgs;
using records::stored::UpsertThreadArgs;

constexpr int kWriters = 20;
constexpr const char* kThread = "thread-main";

// The thread every case starts from: three finished turns, the last with a whiteboard result.
Json whiteboard_turn() {
  return {{"id", "turn-board"},
          {"userMessage", {{"id", "board-user"}, {"role", "user"}, {"content", "draw it"}}},
          {"rawEvents",
           {{{"id", "wb"}, {"type", "tool_call"}, {"toolCallId", "wb"}, {"name", "explain_with_whiteboard"}},
            {{"id", "wb-result"},
             {"type", "tool_result"},
             {"toolCallId", "wb"},
             {"name", "explain_with_whiteboard"},
             {"content", "board"}}}}};
}

// Runs `write(i)` for i in [0, kWriters) on as many threads at once; the error texts of the
// writes that failed.
std::vector<std::string> write_at_once(const std::function<Status(int)>& write) {
  std::vector<Status> outcomes(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) writers.emplace_back([&, i] { outcomes[i] = write(i); });
  for (auto& writer : writers) writer.join();
  std::vector<std::string> failures;
  for (const Status& outcome : outcomes) {
    if (!outcome.ok()) failures.push_back(outcome.error());
  }
  return failures;
}

template <class T>
Status status_of(const Result<T>& result) {
  if (result.ok()) return {};
  return Err(result.error());
}

// Writes the main thread into the store; the thread as it loads back (null when it could not be written).
Json seed_thread(HistoryStore& store) {
  for (int i = 0; i < 2; ++i) {
    if (!upsert_brain_turn(store, kThread, quorvex::testing::sample_tool_turn(i)).ok()) return nullptr;
  }
  if (!upsert_brain_turn(store, kThread, whiteboard_turn()).ok()) return nullptr;
  auto loaded = load_stored_thread(store, kThread);
  if (!loaded.ok() || !loaded->has_value()) return nullptr;
  return **loaded;
}

class BrainConcurrentWritesTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    thread_ = seed_thread(store());
    ASSERT_FALSE(thread_.is_null());
  }

  // The stored turn indexes of the main thread, in order.
  std::vector<std::int64_t> turn_indexes() {
    std::vector<std::int64_t> indexes;
    for (const Json& row : rows("SELECT turn_index FROM turns WHERE thread_id = 'thread-main' ORDER BY 1")) {
      indexes.push_back(row[0].get<std::int64_t>());
    }
    return indexes;
  }

  Json thread_;
};

struct WriteCase {
  const char* name;
  std::function<Status(HistoryStore& store, const Json& thread, int writer)> write;
};

TEST_F(BrainConcurrentWritesTest, EveryKindOfWriteWaitsItsTurn) {
  const std::vector<WriteCase> cases = {
      {"upsert a new turn",
       [](HistoryStore& store, const Json&, int i) {
         return upsert_brain_turn(store, kThread, quorvex::testing::sample_tool_turn(100 + i));
       }},
      {"truncate to the first two turns",
       [](HistoryStore& store, const Json& thread, int) {
         TruncateThreadArgs args{kThread, {thread["turns"][0], thread["turns"][1]}};
         return status_of(truncate_thread(store, args));
       }},
      {"fork the thread",
       [](HistoryStore& store, const Json& thread, int) {
         return status_of(create_thread(store, CreateThreadArgs{"/work", std::nullopt, kThread}, thread));
       }},
      {"save the thread with the tab map",
       [](HistoryStore& store, const Json& thread, int i) {
         Json saved = thread;
         saved["title"] = "Saved " + std::to_string(i);
         return save_brain_state(store, UpsertThreadArgs{saved, Json{{"tab", kThread}}, Json{{"name", "w"}}});
       }},
      {"tombstone the whiteboard",
       [](HistoryStore& store, const Json&, int) {
         return status_of(update_whiteboard_raw_event_metadata(
             store, TombstoneWhiteboardArgs{kThread, "turn-board", "wb"}));
       }},
      {"archive a Roduzazed unit",
       [](HistoryStore& store, const Json&, int) {
         return status_of(archive_roduzazed_units(store, {RoduzazedUnitBind{kThread, "job-1", ""}}, "t", {}));
       }},
      {"archive the thread",
       [](HistoryStore& store, const Json&, int) {
         return status_of(set_thread_archive_status(store, kThread, "", "", false, "t", {}));
       }},
      {"update the thread metadata",
       [](HistoryStore& store, const Json&, int i) {
         return status_of(update_thread_meta(store, Json{{"id", kThread}, {"summary", std::to_string(i)}}));
       }},
      {"save the tab map",
       [](HistoryStore& store, const Json&, int i) {
         return save_tab_thread_map(store, Json{{"tab-" + std::to_string(i), kThread}});
       }},
      {"save a current-versions deposit",
       [](HistoryStore& store, const Json&, int i) {
         return save_thread_current_versions_deposit(store, kThread, Json{{"n", i}});
       }},
      {"record a file mutation",
       [](HistoryStore& store, const Json&, int i) {
         const Json file = {{"path", "a.txt"}, {"beforeContent", "a"}, {"afterContent", "b"}};
         const Json mutation = {{"id", "m" + std::to_string(i)}, {"threadId", kThread}, {"files", {file}}};
         return record_workspace_mutation(store, mutation);
       }},
      {"retitle the thread",
       [](HistoryStore& store, const Json&, int i) {
         return status_of(save_generated_thread_title(store, kThread, "Title " + std::to_string(i)));
       }},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const quorvex::testing::TempDir dir;
    const fs::path store = dir.path() / std::string(paths::kBrainFileName);
    HistoryStores owner;
    auto shared = owner.open(store);
    ASSERT_TRUE(shared.ok()) << shared.error();
    const Json thread = seed_thread(**shared);
    ASSERT_FALSE(thread.is_null());

    EXPECT_EQ(write_at_once([&](int i) {
                if (i % 2 == 0) return c.write(**shared, thread, i);
                auto own = quorvex::testing::open_history_store(store);
                if (!own) return Status(Err("no store object"));
                return c.write(*own, thread, i);
              }),
              std::vector<std::string>{});
    auto db = sqlite::Connection::open(store);
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
  }
}

TEST_F(BrainConcurrentWritesTest, NewTurnsUpsertedAtOnceEachTakeTheirOwnIndex) {
  EXPECT_EQ(write_at_once([&](int i) {
              return upsert_brain_turn(store(), kThread, quorvex::testing::sample_tool_turn(100 + i));
            }),
            std::vector<std::string>{});
  std::vector<std::int64_t> expected;
  for (std::int64_t i = 0; i < 3 + kWriters; ++i) expected.push_back(i);
  EXPECT_EQ(turn_indexes(), expected);
}

TEST_F(BrainConcurrentWritesTest, TruncatesAtOnceLeaveTheKeptTurnsOnce) {
  TruncateThreadArgs args{kThread, {thread_["turns"][0], thread_["turns"][1]}};
  EXPECT_EQ(write_at_once([&](int) { return status_of(truncate_thread(store(), args)); }),
            std::vector<std::string>{});
  EXPECT_EQ(turn_indexes(), (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events WHERE turn_id NOT IN (SELECT id FROM turns)"), 0);
}

}  // namespace
}  // namespace quorvex::brain
