// Store operations on brain stores that turn out damaged: the store is set aside (and reported)
// when first met or when an operation fails on it, and the operation runs once more on a fresh one.

#include "brain/sound_brain_stores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "brain/thread_list.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::brain {
namespace {

namespace fs = std::filesystem;

class SoundBrainStoresTest : public ::testing::Test {
 protected:
  // A store of three threads with twelve turns each, written by a store object of its own and closed.
  fs::path written_store(const std::string& folder) {
    const fs::path store = dir_.path() / folder / std::string(paths::kBrainFileName);
    {
      auto writer = quorvex::testing::open_history_store(store);
      for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 12; ++i) {
          const auto turn = quorvex::testing::sample_tool_turn(t * 1000 + i);
          EXPECT_TRUE(upsert_brain_turn(*writer, "thread-" + std::to_string(t), turn).ok());
        }
      }
    }
    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
    return store;
  }

  // Cuts the store to half its size; its bytes as they then are.
  static std::string cut_in_half(const fs::path& store) {
    fs::resize_file(store, fs::file_size(store) / 2);
    return testing::read_text(store);
  }

  static Result<std::optional<Json>> load_last_thread(HistoryStore& store) {
    return load_stored_thread(store, "thread-2");
  }

  // The store object of `store` from this test's owner.
  HistoryStore& opened(const fs::path& store) {
    auto object = stores_.open(store);
    if (!object.ok()) throw std::runtime_error(object.error());
    return **object;
  }

  quorvex::testing::TempDir dir_;
  HistoryStores stores_;
};

TEST_F(SoundBrainStoresTest, StoreCutShortBeforeItsFirstOpenIsSetAsideBeforeTheWork) {
  const fs::path written = written_store("a");
  const fs::path store = dir_.path() / "b" / std::string(paths::kBrainFileName);
  fs::create_directories(store.parent_path());
  fs::copy_file(written, store);
  const std::string bytes = cut_in_half(store);

  std::vector<sqlite::SetAsideStore> set_aside;
  int runs = 0;
  auto index = run_on_sound_brain(stores_, store, set_aside, [&](HistoryStore& object) {
    ++runs;
    return list_brain_threads(object);
  });
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_TRUE(index->threads.empty());
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(set_aside.size(), 1u);
  EXPECT_EQ(set_aside[0].store, "history");
  EXPECT_EQ(set_aside[0].path, store);
  EXPECT_NE(set_aside[0].reason.find("database disk image is malformed"), std::string::npos);
  EXPECT_EQ(testing::read_text(set_aside[0].set_aside_path), bytes);
}

TEST_F(SoundBrainStoresTest, DamageAnOperationMeetsSetsTheStoreAsideAndTheOperationRunsAgain) {
  const fs::path store = written_store("a");
  // Vetted and open while sound; held here, so the object that replaces it cannot take its address.
  auto first = stores_.open(store);
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string bytes = cut_in_half(store);

  std::vector<sqlite::SetAsideStore> set_aside;
  std::vector<std::string> failures;
  HistoryStore* first_object = nullptr;
  auto loaded = run_on_sound_brain(stores_, store, set_aside, [&](HistoryStore& object) {
    if (first_object == nullptr) first_object = &object;
    auto thread = load_last_thread(object);
    if (!thread.ok()) failures.push_back(thread.error());
    return thread;
  });
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded->has_value()) << "answered from the fresh store";
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("database disk image is malformed"), std::string::npos) << failures[0];
  ASSERT_EQ(set_aside.size(), 1u);
  EXPECT_EQ(testing::read_text(set_aside[0].set_aside_path), bytes);
  EXPECT_EQ(set_aside[0].set_aside_path.parent_path(), store.parent_path());

  // The fresh store serves every later operation, through a new object.
  EXPECT_EQ(first_object, first->get());
  EXPECT_NE(&opened(store), first_object);
  EXPECT_TRUE(upsert_brain_turn(opened(store), "thread-9", quorvex::testing::sample_tool_turn(1)).ok());
  auto index = list_brain_threads(opened(store));
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(index->threads.size(), 1u);
}

TEST_F(SoundBrainStoresTest, FailureOfASoundStoreIsAnsweredAsItIs) {
  const fs::path store = written_store("a");
  std::vector<sqlite::SetAsideStore> set_aside;
  int runs = 0;
  // Words of damage in a failure (here quoting what a caller sent) are only a hint.
  Status outcome = run_on_sound_brain(stores_, store, set_aside, [&](HistoryStore&) -> Status {
    ++runs;
    return Err("thread not found: file is not a database");
  });
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "thread not found: file is not a database");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(set_aside.empty());
  EXPECT_TRUE(fs::exists(store));
}

TEST_F(SoundBrainStoresTest, StoreReplacedByAnotherOperationMeanwhileIsRetriedWithoutASecondReport) {
  const fs::path store = written_store("a");
  std::vector<sqlite::SetAsideStore> set_aside;
  std::vector<sqlite::SetAsideStore> set_aside_by_other;
  int runs = 0;
  auto loaded = run_on_sound_brain(stores_, store, set_aside, [&](HistoryStore& object) {
    if (++runs == 1) {
      // This run fails on the damaged store while another operation sets it aside.
      cut_in_half(store);
      auto failed = load_last_thread(object);
      EXPECT_FALSE(failed.ok());
      auto other = run_on_sound_brain(stores_, store, set_aside_by_other,
                                      [&](HistoryStore& other_object) { return load_last_thread(other_object); });
      EXPECT_TRUE(other.ok());
      EXPECT_TRUE(object.closed()) << "the object on the damaged file is closed before it is set aside";
      return failed;
    }
    return load_last_thread(object);
  });
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(set_aside.empty());
  EXPECT_EQ(set_aside_by_other.size(), 1u);
}

}  // namespace
}  // namespace quorvex::brain
