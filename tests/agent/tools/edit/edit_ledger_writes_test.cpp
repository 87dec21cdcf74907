// A mutation call's writes recorded in the brain store of the folder written: the window's latest-
// mutation read finds them, the newest first even within one second.

#include "agent/tools/edit/edit_ledger_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/mutation_ledger.h"
#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"

namespace quorvex::tools::edit {
namespace {

// Many are made within one microsecond.
TEST(MutationLedgerWrites, IdsSortInTheOrderTheyWereMade) {
  std::string earlier = new_edit_id();
  for (int i = 0; i < 10'000; ++i) {
    const std::string later = new_edit_id();
    ASSERT_LT(earlier, later);
    ASSERT_EQ(later.size(), std::string("mutation-").size() + 16 + 1 + 8) << later;
    earlier = later;
  }
}

TEST(MutationLedgerWrites, TheNewestChangeOfAFileIsFoundFirst) {
  quorvex::testing::TempDataHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  brain::HistoryStores stores;
  const ToolCall call{"c1", "files_make_edits", "t", Json::object()};
  std::vector<std::string> ids;
  for (const char* after : {"b", "c", "d"}) {
    ids.push_back(new_edit_id());
    const FileWrite write{root, paths::RootedPath::from_text("/a.ts"), true, "before", after, 1};
    const std::vector<LedgerRecord> records = edit_ledger_records(ids.back(), call, {write}, "thread-1");
    ASSERT_TRUE(record_edit_in_ledger(stores, home.app_paths(), records).ok());
  }
  auto file = paths::workspace_history_db_path_for_root(home.app_paths(), root);
  ASSERT_TRUE(file.ok());
  auto store = stores.open(*file);
  ASSERT_TRUE(store.ok()) << store.error();
  auto latest = brain::latest_applied_mutation(**store, std::string_view("/a.ts"));
  ASSERT_TRUE(latest.ok() && *latest);
  EXPECT_EQ((**latest)["id"], ids.back());
  EXPECT_EQ((**latest)["files"][0]["afterContent"], "d");
}

}  // namespace
}  // namespace quorvex::tools::edit
