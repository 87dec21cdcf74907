// The brain store under the commands as the window meets it, through the test host: many writes
// at once, and stores that were cut short or are not databases at all. The host's data folders are
// the test's own, so the test reaches the very stores the host works on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"
#include "testing/file_text.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::answer_error;
using quorvex::testing::answer_value;
using quorvex::testing::TestHostProcess;

constexpr const char* kStoreNotify = "vantor://desktop-brain-notify";
constexpr int kWrites = 20;

class BrainStoreHost : public quorvex::testing::HostTest {
 protected:
  BrainStoreHost() {
    folder_ = fs::canonical(root()) / "projects" / "alpha";
    fs::create_directories(folder_);
    auto store = paths::workspace_history_db_path_for_root(app_paths(), folder_);
    EXPECT_TRUE(store.ok()) << store.error();
    if (store.ok()) store_ = *store;
  }

  // Starts the host on the test's data folders and opens the folder in the window's desk chat,
  // which lists the folder's threads (and makes one when there is none); the desk chat's id.
  std::string start_host() {
    host_ = HostTest::start_host();
    const Json desk =
        answer_value(host_->call("vantor_desk_open_folder", {{"request", {{"folder", folder_.string()}}}}));
    EXPECT_EQ(desk["folder"], folder_.string());
    return desk.value("deskChatId", std::string());
  }

  // Threads with finished turns written straight into the store, as the turn loop writes them.
  void write_threads(int threads, int turns_each) {
    auto writer = quorvex::testing::open_history_store(store_);
    ASSERT_TRUE(writer);
    for (int t = 0; t < threads; ++t) {
      for (int i = 0; i < turns_each; ++i) {
        Json turn = quorvex::testing::sample_tool_turn(t * 1000 + i);
        ASSERT_TRUE(brain::upsert_brain_turn(*writer, "thread-" + std::to_string(t), turn).ok());
      }
    }
  }

  // Cuts the store to half its size; its bytes as they then are.
  std::string cut_store_in_half() {
    const std::string log = store_.string() + "-wal";
    EXPECT_EQ(fs::exists(log) ? fs::file_size(log) : 0u, 0u) << "every write is in the file itself";
    fs::resize_file(store_, fs::file_size(store_) / 2);
    return quorvex::testing::read_text(store_);
  }

  // Writes bytes that are no database at the store's path; the bytes.
  std::string write_garbage() {
    const std::string garbage = "not a brain store\n" + std::string(8192, 'g');
    fs::create_directories(store_.parent_path());
    std::ofstream(store_, std::ios::binary) << garbage;
    return garbage;
  }

  // The store files set aside beside the store. A store set aside while open takes its log and
  // shared-memory index along under its new name ("<name>-wal", "<name>-shm"); those go with the
  // file they belong to and are not counted as stores of their own.
  std::vector<fs::path> set_aside_files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(store_.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(store_.stem().string() + ".unreadable-", 0) != 0) continue;
      if (entry.path().extension() == store_.extension()) found.push_back(entry.path());
    }
    return found;
  }

  // The payloads of the store-set-aside notices the host has written.
  std::vector<Json> set_aside_notices() const {
    std::vector<Json> notices;
    for (const Json& line : host_->events()) {
      if (line["event"] == kStoreNotify && line["payload"]["action"] == "store_set_aside") {
        EXPECT_TRUE(line["target"].is_null()) << "every window hears it";
        notices.push_back(line["payload"]);
      }
    }
    return notices;
  }

  // The store was set aside once with `bytes` intact, the window heard of it, and the commands
  // now work on a fresh store.
  void expect_set_aside_once(const std::string& bytes, const std::string& reason_part) {
    const auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].extension(), ".sqlite");
    EXPECT_EQ(quorvex::testing::read_text(aside[0]), bytes) << "the old file keeps its bytes";
    const auto notices = set_aside_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]["store"], "history");
    EXPECT_EQ(notices[0]["path"], store_.string());
    EXPECT_EQ(notices[0]["setAsidePath"], aside[0].string());
    EXPECT_NE(notices[0]["reason"].get<std::string>().find(reason_part), std::string::npos) << notices[0];

    const std::size_t before = answer_value(host_->call("vantor_desktop_brain_load_index"))["threads"].size();
    const Json created = answer_value(
        host_->call("vantor_desktop_brain_create_thread", {{"args", {{"folder", folder_.string()}}}}));
    const Json index = answer_value(host_->call("vantor_desktop_brain_load_index"));
    ASSERT_EQ(index["threads"].size(), before + 1) << index;
    bool listed = false;
    for (const Json& thread : index["threads"]) listed = listed || thread["id"] == created["id"];
    EXPECT_TRUE(listed) << index;
    EXPECT_EQ(set_aside_files().size(), 1u);
    EXPECT_EQ(set_aside_notices().size(), 1u);
  }

  fs::path folder_;
  fs::path store_;
  std::unique_ptr<TestHostProcess> host_;
};

TEST_F(BrainStoreHost, TruncatesOfTheWindowAndTurnUpsertsAtOnceAllSucceed) {
  start_host();
  write_threads(1, 4);
  auto stored = brain::load_stored_thread(*quorvex::testing::open_history_store(store_), "thread-0");
  ASSERT_TRUE(stored.ok() && stored->has_value());
  const Json thread = **stored;
  ASSERT_EQ(thread["turns"].size(), 4u);
  const Json kept = {thread["turns"][0], thread["turns"][1]};

  // The host truncates while this process upserts new turns into the same thread.
  std::vector<Json> ids;
  for (int i = 0; i < kWrites; ++i) {
    ids.push_back(host_->send_call("vantor_desktop_brain_truncate_thread",
                                   {{"args", {{"threadId", "thread-0"}, {"turns", kept}}}}));
  }
  std::vector<Status> upserts(kWrites);
  std::vector<std::thread> writers;
  auto writer = quorvex::testing::open_history_store(store_);
  ASSERT_TRUE(writer);
  for (int i = 0; i < kWrites; ++i) {
    writers.emplace_back([&, i] {
      upserts[i] = brain::upsert_brain_turn(*writer, "thread-0", quorvex::testing::sample_tool_turn(500 + i));
    });
  }
  for (auto& writer : writers) writer.join();
  for (const Json& id : ids) {
    auto answer = host_->next_answer(id);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ok"], true) << answer->dump();
  }
  for (const Status& upsert : upserts) EXPECT_TRUE(upsert.ok()) << upsert.error();

  // Every truncate and every upsert landed whole, one after the other.
  auto db = sqlite::Connection::open(store_);
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_EQ(*db->query_int("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
  EXPECT_EQ(*db->query_int("SELECT COUNT(*) FROM raw_events WHERE turn_id NOT IN (SELECT id FROM turns)"), 0);
  auto loaded = brain::load_stored_thread(*quorvex::testing::open_history_store(store_), "thread-0");
  ASSERT_TRUE(loaded.ok() && loaded->has_value());
  const Json& turns = (**loaded)["turns"];
  ASSERT_GE(turns.size(), 2u);
  EXPECT_EQ(turns[0]["id"], kept[0]["id"]);
  EXPECT_EQ(turns[1]["id"], kept[1]["id"]);
  std::set<std::string> upserted;
  for (int i = 0; i < kWrites; ++i) upserted.insert(quorvex::testing::sample_turn_id(500 + i));
  for (std::size_t i = 2; i < turns.size(); ++i) {
    EXPECT_EQ(upserted.count(turns[i]["id"].get<std::string>()), 1u) << turns[i]["id"];
  }
  EXPECT_EQ(*db->query_int("SELECT COUNT(DISTINCT turn_index) = COUNT(*) AND MAX(turn_index) = COUNT(*) - 1 "
                           "FROM turns WHERE thread_id = 'thread-0'"),
            1);
  EXPECT_EQ(host_->close_and_wait().exit_code, 0);
}

struct DamagedStore {
  const char* name;
  std::function<std::string()> damage;  // the store's bytes afterwards
  const char* reason_part;
};

TEST_F(BrainStoreHost, DamagedStoreMetWhenTheDeskFirstOpensItIsSetAsideAndTheWindowHears) {
  const std::vector<DamagedStore> cases = {
      {"cut short",
       [this] {
         write_threads(3, 12);
         return cut_store_in_half();
       },
       "malformed"},
      {"not a database", [this] { return write_garbage(); }, "not a database"},
  };
  for (const DamagedStore& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(store_.parent_path());
    const std::string bytes = c.damage();
    const std::string desk = start_host();
    const Json index = answer_value(host_->call("vantor_desktop_brain_load_index"));
    ASSERT_EQ(index["threads"].size(), 1u) << index;
    EXPECT_EQ(index["threads"][0]["id"], desk) << "the desk's new thread is in the fresh store";
    expect_set_aside_once(bytes, c.reason_part);
    EXPECT_EQ(host_->close_and_wait().exit_code, 0);
  }
}

TEST_F(BrainStoreHost, StoreCutShortWhileInUseIsSetAsideByTheCommandThatMeetsIt) {
  write_threads(3, 12);
  const std::string desk = start_host();
  // The desk's newest turns are the last rows written, in the half that will be gone.
  {
    auto writer = quorvex::testing::open_history_store(store_);
    ASSERT_TRUE(writer);
    for (int i = 0; i < 12; ++i) {
      ASSERT_TRUE(brain::upsert_brain_turn(*writer, desk, quorvex::testing::sample_tool_turn(5000 + i)).ok());
    }
    // The host keeps the store open, so its log stays: the writes are folded into the file here.
    auto db = writer->writer();
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
  }
  const Json index = answer_value(host_->call("vantor_desktop_brain_load_index"));
  ASSERT_EQ(index["threads"].size(), 3u) << "the store was sound when first opened; the desk took a thread";
  const std::string bytes = cut_store_in_half();

  // The desk chat is bound to the folder, so its thread is read from this store.
  const Json loaded = answer_value(host_->call("vantor_desktop_brain_load_thread", {{"threadId", desk}}));
  EXPECT_TRUE(loaded.is_null()) << "answered from the fresh store";
  expect_set_aside_once(bytes, "malformed");
  EXPECT_EQ(host_->close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
