// CURRENT VERSIONS in turns: the seat in the turn's tail of a deposit read through the real workspace read
// of a bound chat, and the deposit a thread keeps in the real brain store between turns.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/read_files/workspace_tool_fixture.h"
#include "agent/turn/context/current_versions_resync.h"
#include "agent/turn/context/current_versions_seat.h"
#include "agent/turn/context/current_versions_storage.h"
#include "brain/current_versions_deposit.h"
#include "brain/thread_create.h"
#include "paths/brain_paths.h"
#include "paths/path_forms.h"

namespace quorvex::turn {
namespace {

using Paths = std::vector<std::string>;
using records::CurrentVersionsDeposit;

class CurrentVersionsTurns : public tools::WorkspaceToolTest {
 protected:
  CurrentVersionsTurns() : lanes_(bound(), app_paths()) {}

  // A deposit holding the files as the workspace read seals them now.
  CurrentVersionsDeposit sealed(const Paths& paths) {
    CurrentVersionsDeposit deposit;
    auto inspected = tools::inspect_current_versions(tools::workspace_paths_read(services()), lanes_, "chat-1", paths,
                                                     std::nullopt);
    if (inspected.ok()) tools::upsert_current_versions_entries(deposit, tools::deposit_blocks_of(inspected->blocks));
    return deposit;
  }
  lanes::ChatLaneHost& lanes() { return lanes_; }

 private:
  lanes::PersistedLanes bound() const {
    lanes::PersistedLanes persisted;
    persisted.bindings["chat-1"] = binding();
    return persisted;
  }
  lanes::ChatLaneHost lanes_;
};

TEST_F(CurrentVersionsTurns, ReseatPutsTheDepositInTheTail) {
  write(workspace() / "a.ts", "a\n");
  const CurrentVersionsDeposit deposit = sealed({"a.ts"});
  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("system", "earlier cv"),
                                                    llm::new_chat_message("user", "u")};
  messages[0].context_slot = 8;
  messages.push_back(messages[0]);
  std::optional<CurrentVersionsDeposit> last;

  reseat_current_versions(messages, 1, deposit, true, last);
  ASSERT_EQ(messages.size(), 2u);  // the tail's seat goes even when seating is skipped
  EXPECT_FALSE(last);

  reseat_current_versions(messages, 1, deposit, false, last);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].content, *tools::render_current_versions_text(deposit));
  EXPECT_EQ(messages[2].metadata, (Json{{"/a.ts", deposit.entries[0].content_fingerprint}}));
  EXPECT_FALSE(deposit.entries[0].content_fingerprint.empty());
  EXPECT_EQ(messages[2].context_slot, 8);
  EXPECT_EQ(last, deposit);

  reseat_current_versions(messages, 1, std::nullopt, false, last);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_FALSE(last);

  const CurrentVersionsDeposit unfingerprinted = *tools::read_current_versions_deposit(
      Json{{"entries", {{{"path", "/n.md"}, {"blocks", {{{"path", "n.md"}, {"content", "n"}}}}}}}});
  reseat_current_versions(messages, 1, unfingerprinted, false, last);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].metadata, std::nullopt);
  EXPECT_EQ(messages[2].content, *tools::render_current_versions_text(unfingerprinted));
}

TEST_F(CurrentVersionsTurns, TheThreadKeepsItsDepositBetweenTurns) {
  brain::HistoryStores stores;
  const Json stored = {{"entries", Json::array()}, {"paths", {"/a.ts"}}, {"keep", {{"renderedContent", 1}}}};
  const CurrentVersionsDeposit deposit = *tools::read_current_versions_deposit(stored);
  // No brain store yet: nothing is written and none is made.
  store_current_versions_deposit(app_paths(), stores, workspace(), "t", deposit);
  auto file = paths::workspace_history_db_path_for_root(app_paths(), workspace());
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_FALSE(std::filesystem::exists(*file));
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), "t"), std::nullopt);

  auto store = stores.open(*file);
  ASSERT_TRUE(store.ok()) << store.error();
  auto thread = brain::create_thread(**store, records::stored::CreateThreadArgs{workspace().string(), {}, {}}, {});
  ASSERT_TRUE(thread.ok()) << thread.error();
  const std::string id = (*thread)["id"];

  store_current_versions_deposit(app_paths(), stores, workspace(), id, deposit);
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), id), deposit);
  // The thread keeps the deposit's stored form as it was read.
  auto kept = brain::load_thread_current_versions_deposit(**store, id);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(*kept, stored);
  store_current_versions_deposit(app_paths(), stores, workspace(), "no-such-thread", deposit);
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), "no-such-thread"), std::nullopt);
  store_current_versions_deposit(app_paths(), stores, workspace(), id, std::nullopt);
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), id), std::nullopt);
}

TEST(CurrentVersionsTurnPaths, Forms) {
  const struct {
    std::string text;
    std::string cv;
  } paths[] = {{" \\src\\a.ts\\ ", "/src/a.ts"}, {"///", "/"}, {"  ", ""}, {"a//b/", "/a//b"}};
  for (const auto& each : paths) {
    EXPECT_EQ(paths::rooted_path_form_without_trailing_slashes(each.text), each.cv) << each.text;
  }
}

TEST(CurrentVersionsFingerprints, OnlyFingerprintsThatNameTheirLengthAreTrusted) {
  const struct {
    std::string fingerprint;
    bool usable;
  } cases[] = {{"c_", true},        {"c_1a2b:14", true}, {" c_ff00:3 ", true}, {"sha-9f", true},
               {"c_1a2b", false},   {"c_abcXYZ09", false}, {"", false},       {"   ", false}};
  for (const auto& each : cases) {
    EXPECT_EQ(is_usable_content_fingerprint(each.fingerprint), each.usable) << "'" << each.fingerprint << "'";
  }
}

}  // namespace
}  // namespace quorvex::turn
