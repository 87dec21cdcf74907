// CURRENT VERSIONS in turns: the resync by content fingerprint through the real workspace read of a bound
// chat, the seat in the turn's tail, and the deposit a thread keeps in the real brain store between turns.

#include "agent/turn/context/current_versions_resync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "brain/thread_create.h"
#include "paths/brain_paths.h"
#include "agent/tools/shared/current_versions/current_versions_reading.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/tools/shared/current_versions/deposit_text.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/read_files/workspace_tool_fixture.h"
#include "agent/turn/context/current_versions_rounds.h"
#include "agent/turn/context/current_versions_seat.h"
#include "agent/turn/context/current_versions_storage.h"
#include "agent/turn/context/stopped_turn_versions.h"
#include "paths/path_forms.h"

namespace quorvex::turn {
namespace {

using Paths = std::vector<std::string>;

class CurrentVersionsTurns : public tools::WorkspaceToolTest {
 protected:
  CurrentVersionsTurns() : lanes_(bound(), app_paths()) {}

  // A deposit holding the files as the workspace read seals them now.
  Json sealed(const Paths& paths) {
    Json deposit = tools::empty_current_versions();
    tools::seal_inspected_paths(tools::workspace_paths_read(services()), lanes_, "chat-1", deposit, paths);
    return deposit;
  }
  lanes::ChatLaneHost& lanes() { return lanes_; }
  void resync(std::optional<Json>& deposit, const std::string& chat = "chat-1") {
    resync_current_versions(services(), lanes_, chat, deposit);
  }
  static std::string content_of(const Json& deposit, std::size_t entry) {
    return deposit["entries"][entry]["blocks"][0]["content"].get<std::string>();
  }

 private:
  lanes::PersistedLanes bound() const {
    lanes::PersistedLanes persisted;
    persisted.bindings["chat-1"] = binding();
    return persisted;
  }
  lanes::ChatLaneHost lanes_;
};

TEST_F(CurrentVersionsTurns, UnchangedFilesAreNotReadAgain) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "b.ts", "b\n");
  Json deposit = sealed({"a.ts", "b.ts"});
  ASSERT_EQ(tools::collect_current_versions_paths(deposit), (Paths{"/a.ts", "/b.ts"}));
  // Bodies that differ from the disk under the disk's fingerprints: a re-read would replace them.
  deposit["entries"][0]["blocks"][0]["content"] = "held a";
  deposit["entries"][1]["blocks"][0]["content"] = "held b";
  tools::store_current_versions_entries(deposit, deposit["entries"].get<std::vector<Json>>());
  std::optional<Json> value = deposit;
  resync(value);
  EXPECT_EQ(value, deposit);

  write(workspace() / "b.ts", "b changed\n");
  resync(value);
  ASSERT_TRUE(value);
  EXPECT_EQ(tools::collect_current_versions_paths(*value), (Paths{"/a.ts", "/b.ts"}));
  EXPECT_EQ(content_of(*value, 0), "held a");
  EXPECT_EQ(content_of(*value, 1), "b changed");
}

TEST_F(CurrentVersionsTurns, UntrustedFingerprintsAreReadAgain) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "b.ts", "b\n");
  const Json deposit = sealed({"a.ts", "b.ts"});
  const std::string real = deposit["entries"][0]["contentFingerprint"];

  const struct {
    const char* name;
    Json entries;
    Paths read_again;
  } cases[] = {
      {"a short entry fingerprint falls back to the block's",
       {{{"path", "/a.ts"}, {"contentFingerprint", "c_abc123"},
         {"blocks", {{{"path", "/a.ts"}, {"completeFile", true}, {"content", "held"}, {"content_fingerprint", real}}}}}},
       {}},
      {"without a usable fingerprint the file is read",
       {{{"path", "/a.ts"}, {"contentFingerprint", "c_abc123"},
         {"blocks", {{{"path", "/a.ts"}, {"completeFile", true}, {"content", "held"}}}}}},
       {"/a.ts"}},
      {"a second entry of the path lends its fingerprint",
       {{{"path", "a.ts"}, {"blocks", {{{"path", "/a.ts"}, {"completeFile", true}, {"content", "held"}}}}},
        {{"path", "\\a.ts"}, {"contentFingerprint", real}}},
       {}},
  };
  for (const auto& each : cases) {
    Json held = tools::empty_current_versions();
    tools::store_current_versions_entries(held, each.entries.get<std::vector<Json>>());
    std::optional<Json> value = held;
    resync(value);
    ASSERT_TRUE(value) << each.name;
    EXPECT_EQ(content_of(*value, 0) != "held", !each.read_again.empty()) << each.name;
  }
}

TEST_F(CurrentVersionsTurns, VanishedFilesLeaveTheDeposit) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "b.ts", "b\n");
  std::optional<Json> value = sealed({"a.ts", "b.ts"});
  std::filesystem::remove(workspace() / "b.ts");
  resync(value);
  ASSERT_TRUE(value);
  EXPECT_EQ(tools::collect_current_versions_paths(*value), (Paths{"/a.ts"}));

  std::filesystem::remove(workspace() / "a.ts");
  resync(value);
  EXPECT_FALSE(value);
}

TEST_F(CurrentVersionsTurns, ResyncNeedsPathsAndABinding) {
  write(workspace() / "a.ts", "a\n");
  Json deposit = sealed({"a.ts"});
  write(workspace() / "a.ts", "changed\n");
  for (const std::optional<Json>& untouched :
       {std::optional<Json>(), std::optional<Json>(Json("x")), std::optional<Json>(tools::empty_current_versions())}) {
    std::optional<Json> value = untouched;
    resync(value);
    EXPECT_EQ(value, untouched);
  }
  std::optional<Json> value = deposit;
  resync(value, "nobody");
  EXPECT_EQ(value, deposit);
}

TEST_F(CurrentVersionsTurns, ReseatPutsTheDepositInTheTail) {
  write(workspace() / "a.ts", "a\n");
  const Json deposit = sealed({"a.ts"});
  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("system", "earlier cv"),
                                                    llm::new_chat_message("user", "u")};
  messages[0].context_slot = 8;
  messages.push_back(messages[0]);
  std::optional<Json> last;

  reseat_current_versions(messages, 1, deposit, true, last);
  ASSERT_EQ(messages.size(), 2u);  // the tail's seat goes even when seating is skipped
  EXPECT_FALSE(last);

  reseat_current_versions(messages, 1, deposit, false, last);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].content, *tools::render_current_versions_text(deposit));
  EXPECT_EQ(messages[2].metadata, (Json{{"/a.ts", deposit["entries"][0]["contentFingerprint"]}}));
  EXPECT_EQ(messages[2].context_slot, 8);
  EXPECT_EQ(last, deposit);

  reseat_current_versions(messages, 1, std::nullopt, false, last);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_FALSE(last);

  const Json unfingerprinted = {{"entries", {{{"path", "/n.md"}, {"blocks", {{{"path", "n.md"}, {"content", "n"}}}}}}}};
  reseat_current_versions(messages, 1, unfingerprinted, false, last);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].metadata, std::nullopt);
  EXPECT_EQ(messages[2].content, *tools::render_current_versions_text(unfingerprinted));
}

TEST_F(CurrentVersionsTurns, TheThreadKeepsItsDepositBetweenTurns) {
  brain::HistoryStores stores;
  const Json deposit = {{"entries", Json::array()}, {"paths", {"/a.ts"}}};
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
  store_current_versions_deposit(app_paths(), stores, workspace(), "no-such-thread", deposit);
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), "no-such-thread"), std::nullopt);
  store_current_versions_deposit(app_paths(), stores, workspace(), id, std::nullopt);
  EXPECT_EQ(load_turn_current_versions_deposit(app_paths(), stores, workspace(), id), std::nullopt);
}

TEST_F(CurrentVersionsTurns, ToolRoundsFoldIntoTheDeposit) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "c.ts", "c\n");
  TurnCurrentVersions state;
  state.deposit = sealed({"a.ts"});
  const std::vector<tools::ToolResult> first = tools::tool_results_from_json({
      {{"wireKind", "mutation"}, {"completedChanges", {{{"path", "c.ts"}, {"kind", "create"}}}}},
      {{"wireKind", " inspect "},
       {"deferredDepositBlocks", {{{"path", "docs/x.md"}, {"completeFile", true}, {"content", "x"}}}}}});
  fold_round_into_current_versions(services(), lanes(), "chat-1", state, first);
  ASSERT_TRUE(state.deposit);
  EXPECT_EQ(tools::collect_current_versions_paths(*state.deposit), (Paths{"/a.ts", "/docs/x.md"}));
  EXPECT_EQ((*state.deposit)["entries"][0]["retainWakes"], 5);  // aged: the round created a file
  EXPECT_EQ(state.touched_paths, (Paths{"/c.ts"}));
  ASSERT_TRUE(state.coverage);
  EXPECT_TRUE(state.coverage->contains("/docs/x.md"));

  // The next round reads the file the last one created; it did no edit, so nothing ages.
  fold_round_into_current_versions(services(), lanes(), "chat-1", state, {});
  EXPECT_EQ(tools::collect_current_versions_paths(*state.deposit), (Paths{"/a.ts", "/docs/x.md", "/c.ts"}));
  EXPECT_EQ((*state.deposit)["entries"][0]["retainWakes"], 5);

  finish_turn_current_versions(services(), lanes(), "chat-1", state);
  EXPECT_EQ(tools::collect_current_versions_paths(*state.deposit), (Paths{"/c.ts"}));

  TurnCurrentVersions without;
  fold_round_into_current_versions(services(), lanes(), "chat-1", without, first);
  EXPECT_FALSE(without.deposit);
  EXPECT_FALSE(without.coverage);
  EXPECT_EQ(without.touched_paths, (Paths{"/c.ts"}));
}

TEST_F(CurrentVersionsTurns, AStoppedTurnSealsWhatItHeld) {
  write(workspace() / "a.ts", "a\n");
  std::optional<Json> deposit = tools::empty_current_versions();
  std::vector<tools::PathNote> notes = {{{"a.ts"}, "read"}};
  std::vector<tools::PathNote> later = {{{"a.ts"}, " read "}, {{"b.ts"}, "edit"}};
  const Paths to_seal = {"a.ts"};
  const HostTurnOutcome stopped =
      seal_versions_and_stop_turn(services(), lanes(), StoppingTurn{"turn-7", "chat-1", deposit, to_seal, notes, later});
  ASSERT_TRUE(deposit);
  EXPECT_EQ(tools::collect_current_versions_paths(*deposit), (Paths{"/a.ts"}));
  EXPECT_EQ(stopped.kind, HostTurnOutcomeKind::StoppedByUser);
  EXPECT_EQ(stopped.chat_id, "chat-1");
  EXPECT_EQ(stopped.second_text, "turn-7");
  EXPECT_EQ(stopped.error, "Stopped by you.");
  EXPECT_EQ(stopped.current_versions, deposit);
  ASSERT_TRUE(stopped.current_versions_text);
  EXPECT_EQ(stopped.current_versions_text, tools::render_current_versions_text(*deposit));
  EXPECT_NE(stopped.current_versions_text->find("a.ts"), std::string::npos);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].text, "edit");
  EXPECT_TRUE(later.empty());

  std::optional<Json> none;
  const HostTurnOutcome bare =
      seal_versions_and_stop_turn(services(), lanes(), StoppingTurn{"", "chat-1", none, to_seal, notes, later});
  EXPECT_FALSE(none || bare.current_versions || bare.current_versions_text || bare.second_text);
  std::optional<Json> empty = tools::empty_current_versions();
  const Paths nothing;
  EXPECT_EQ(seal_versions_and_stop_turn(services(), lanes(), StoppingTurn{"t", "chat-1", empty, nothing, notes, later})
                .current_versions_text,
            "");
}

TEST(CurrentVersionsTurnPaths, FormsAndFingerprints) {
  const struct {
    std::string text;
    std::string cv;
  } paths[] = {{" \\src\\a.ts\\ ", "/src/a.ts"}, {"///", "/"}, {"  ", ""}, {"a//b/", "/a//b"}};
  for (const auto& each : paths) {
    EXPECT_EQ(paths::rooted_path_form_without_trailing_slashes(each.text), each.cv) << each.text;
  }

  const struct {
    std::string fingerprint;
    bool usable;
  } prints[] = {{"c_", true},      {"c_1a2b:40", true}, {"sha:abc", true}, {" c_abc123 ", false},
                {"c_ABC", false},  {"", false},         {"  ", false},     {"C_abc", true}};
  for (const auto& each : prints) {
    EXPECT_EQ(is_usable_content_fingerprint(each.fingerprint), each.usable) << each.fingerprint;
  }
}

}  // namespace
}  // namespace quorvex::turn
