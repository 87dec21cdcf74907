// The wire estimate and the cap: old history turns leave the previous-turns block of a recorded thread first;
// a Roduzazed-driven turn drops CURRENT VERSIONS files, those kept for the fewest wakes first.

#include "agent/turn/prompt/wire_cap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "agent/turn/prompt/previous_turns.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/turn/prompt/token_estimate.h"
#include "agent/turn/snapshot/turn_record.h"
#include "brain/history_stores.h"
#include "brain/prompt_budget.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "llm/message_wire_text.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::turn {
namespace {

using llm::ProviderChatMessage;
using Messages = std::vector<ProviderChatMessage>;

const std::string kCapTitle = "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

std::string capped_block_of(std::vector<int> turns) {
  std::string block = kCapTitle;
  for (int index : turns) {
    const std::string n = std::to_string(index);
    block += "\n\n[USER]\nPlease look at module " + n +
             " and tidy the imports.\n\n[AssistantToUser]\nThe imports of "
             "module " +
             n + " are tidy now.";
  }
  return block;
}

ProviderChatMessage slotted(std::string role, std::string content, std::optional<std::uint8_t> slot) {
  ProviderChatMessage message = llm::new_chat_message(role, content);
  message.context_slot = slot;
  return message;
}

TEST(WireEstimate, CountsContentCallsImagesAndSchemas) {
  ProviderChatMessage seven = llm::new_chat_message("user", "1234567");
  ProviderChatMessage one = llm::new_chat_message("user", "é");
  ProviderChatMessage empty = llm::new_chat_message("tool", "");
  ProviderChatMessage pictures = llm::new_chat_message("user", "");
  pictures.images = std::vector<std::string>{"a", "b", "c"};
  ProviderChatMessage no_pictures = llm::new_chat_message("user", "");
  no_pictures.images = std::vector<std::string>{};
  ProviderChatMessage reasoning = llm::new_chat_message("assistant", "");
  reasoning.reasoning = std::string(700, 'r');
  reasoning.tool_calls = std::vector<llm::ProviderToolCall>{};
  ProviderChatMessage calls =
      llm::new_assistant_tool_calls_message("", {llm::ProviderToolCall{"c1", "function", {"read", "{}"}}});
  // [{"function":{"arguments":"{}","name":"read"},"id":"c1","type":"function"}]: 75 characters.
  const Json schema = {{"name", "x"}};  // {"name":"x"}: 12 characters

  struct Case {
    const char* name;
    Messages messages;
    std::vector<Json> schemas;
    std::uint64_t tokens;
  };
  const std::vector<Case> cases = {
      {"seven characters", {seven}, {}, 2},
      {"one two-byte character", {one}, {}, 1},
      {"empty content", {empty}, {}, 0},
      {"three images", {pictures}, {}, 4800},
      {"an empty image list", {no_pictures}, {}, 0},
      {"reasoning and an empty call list do not count", {reasoning}, {}, 0},
      {"tool calls as JSON", {calls}, {}, 22},
      {"a schema", {}, {schema}, 4},
      {"sums", {seven, one, pictures, calls}, {schema, schema}, 2 + 1 + 4800 + 22 + 8},
  };
  for (const Case& c : cases) EXPECT_EQ(estimate_wire_tokens(c.messages, c.schemas), c.tokens) << c.name;
  EXPECT_EQ(estimate_character_tokens(UINT64_MAX), UINT64_MAX / 7 * 2 + (UINT64_MAX % 7 * 2 + 6) / 7);
  EXPECT_EQ(saturating_add(UINT64_MAX - 1, 5), UINT64_MAX);
}

// A message whose wire text was written keeps its estimate with that text, shared by its copies; a message
// changed since (content, calls or images) is measured again, and a copy that was not changed keeps the kept one.
TEST(WireEstimate, TheEstimateKeptWithTheWireTextFollowsChanges) {
  const llm::WireDialect dialect = llm::wire_dialect("vendor/model", true);
  ProviderChatMessage calls =
      llm::new_assistant_tool_calls_message("1234567", {llm::ProviderToolCall{"c1", "function", {"read", "{}"}}});
  (void)llm::message_wire_text(calls, "vendor/model", dialect);
  Messages messages = {calls};
  EXPECT_EQ(estimate_wire_tokens(messages, {}), 2u + 22u);
  ASSERT_TRUE(messages[0].kept_wire);
  EXPECT_EQ(messages[0].kept_wire->size_estimate.load(), 2u + 22u) << "kept with the shared wire text";
  EXPECT_EQ(estimate_wire_tokens({calls}, {}), 2u + 22u) << "a copy reads the kept estimate";

  struct Change {
    const char* name;
    void (*apply)(ProviderChatMessage&);
    std::uint64_t tokens;
  };
  const std::vector<Change> changes = {
      {"content", [](ProviderChatMessage& m) { m.content = std::string(14, 'x'); }, 4 + 22},
      {"a call's arguments", [](ProviderChatMessage& m) { (*m.tool_calls)[0].function.arguments = "{\"a\":1}"; },
       2 + 24},
      {"calls dropped", [](ProviderChatMessage& m) { m.tool_calls.reset(); }, 2},
      {"images", [](ProviderChatMessage& m) { m.images = std::vector<std::string>{"a"}; }, 2 + 22 + 1600},
      {"reasoning (not counted)", [](ProviderChatMessage& m) { m.reasoning = "long"; }, 2 + 22},
  };
  for (const Change& change : changes) {
    Messages changed = {calls};
    change.apply(changed[0]);
    EXPECT_EQ(estimate_wire_tokens(changed, {}), change.tokens) << change.name;
    EXPECT_EQ(estimate_wire_tokens({calls}, {}), 2u + 22u) << change.name << ": the unchanged message";
  }
}

class WireCapTest : public ::testing::Test {
 protected:
  WireCapTest() {
    paths_.data = dir_.path() / "data";
    paths_.cache = dir_.path() / "cache";
    auto path = paths::workspace_history_db_path(paths_, root_);
    auto store = stores_.open(*path);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(brain::upsert_brain_turn(**store, "thread-1", testing::sample_tool_turn(i)).ok());
    }
  }

  // System prompt, previous-turns block, the user message, the turn's own work from index 4.
  TurnWorld window_world(std::uint64_t cap) const {
    TurnWorld world;
    world.turn_id = "turn-live";
    world.wire_cap = cap;
    world.messages = {slotted("system", std::string(70, 'p'), std::nullopt),
                      slotted("system", capped_block_of({1, 2, 3}), 0), slotted("user", "go on", std::nullopt),
                      slotted("system", "notes", 9),
                      slotted("assistant", std::string(140, 'a'), std::nullopt)};
    world.tool_schemas = {Json{{"name", "x"}}};
    world.turn_start_mark = 4;
    return world;
  }

  WireCapReport cap(TurnWorld& world, std::string thread = "thread-1") {
    std::optional<records::CurrentVersionsDeposit> no_versions;
    return cap_turn_wire(world, no_versions, false, StoredThreadSource{paths_, stores_}, root_, thread);
  }

  testing::TempDir dir_;
  std::string root_ = (dir_.path() / "app").string();
  ports::AppPaths paths_;
  brain::HistoryStores stores_;
};

std::vector<std::string> contents(const Messages& messages) {
  std::vector<std::string> out;
  for (const ProviderChatMessage& message : messages) out.push_back(message.content);
  return out;
}

TEST_F(WireCapTest, WindowTurnLeavesOutTheOldestTurnsFirst) {
  const TurnWorld sample = window_world(0);
  const std::uint64_t base =
      estimate_wire_tokens(sample.messages, sample.tool_schemas) - estimate_text_tokens(capped_block_of({1, 2, 3}));
  const std::vector<std::string> blocks = {capped_block_of({1, 2, 3}), capped_block_of({2, 3}), capped_block_of({3}), ""};

  for (std::size_t kept = 1; kept < blocks.size(); ++kept) {
    TurnWorld world = window_world(base + estimate_text_tokens(blocks[kept]));
    const std::uint64_t before = estimate_wire_tokens(world.messages, world.tool_schemas);
    const WireCapReport report = cap(world);
    std::vector<std::string> expected = {std::string(70, 'p'), blocks[kept], "go on", "notes",
                                         std::string(140, 'a')};
    if (blocks[kept].empty()) expected.erase(expected.begin() + 1);
    EXPECT_EQ(contents(world.messages), expected) << kept;
    EXPECT_EQ(world.turn_start_mark, blocks[kept].empty() ? 3u : 4u);
    EXPECT_EQ(report,
              (WireCapReport{before - estimate_wire_tokens(world.messages, world.tool_schemas), 0, kept}));
  }

  struct Unchanged {
    const char* name;
    std::uint64_t cap;
    std::string thread;
  };
  const std::vector<Unchanged> unchanged = {
      {"no cap", 0, "thread-1"},
      {"within the cap", estimate_wire_tokens(sample.messages, sample.tool_schemas), "thread-1"},
      {"nothing fits", base - 1, "thread-1"},
      {"a thread the store does not hold", base, "no-such-thread"},
  };
  for (const Unchanged& c : unchanged) {
    TurnWorld world = window_world(c.cap);
    EXPECT_EQ(cap(world, c.thread), WireCapReport{}) << c.name;
    EXPECT_EQ(contents(world.messages), contents(sample.messages)) << c.name;
    EXPECT_EQ(world.turn_start_mark, 4u) << c.name;
  }

  TurnWorld without_block = window_world(1);
  without_block.messages.erase(without_block.messages.begin() + 1);
  EXPECT_EQ(cap(without_block), WireCapReport{});
  EXPECT_EQ(without_block.messages.size(), 4u);
}

// A stored turn of the window's chat: the sample turn, with an edit of an existing file among its events, its
// reply dropped or the turn left unfinished as asked.
Json stored_turn(std::int64_t index, const std::optional<std::string>& id, bool with_edit, bool with_reply,
                 bool completed) {
  Json turn = testing::sample_tool_turn(index, 1);
  if (id) turn["id"] = *id;
  Json& events = turn["rawEvents"];
  if (!with_reply) events.erase(events.size() - 1);
  if (with_edit) {
    const std::string path = "src/edited_" + std::to_string(index) + ".ts";
    events.push_back({{"id", turn["id"].get<std::string>() + "-edit"},
                      {"type", "tool_result"},
                      {"toolCallId", "edit-" + std::to_string(index)},
                      {"name", "edit_file"},
                      {"status", "completed"},
                      {"result", "edited"},
                      {"observation",
                       {{"kind", "edit"},
                        {"completed_changes",
                         {{{"path", path}, {"kind", "edit"}, {"old_content", "a\nb " + std::to_string(index) + "\n"},
                           {"new_content", "a\nB " + std::to_string(index) + "\n"}, {"content_bytes", 9}}}}}},
                      {"createdAt", "2026-12-17T10:00:00.000+00:00"}});
  }
  if (!completed) turn.erase("completedAt");
  return turn;
}

// Every cap at the edges of each count of turns left out gives the block and the count the thread's fewest
// turns left out give, found by rendering the block of the stored thread for every count.
TEST_F(WireCapTest, WindowTurnSendsTheBlockOfTheFewestTurnsLeftOutThatFit) {
  struct StoredCase {
    const char* name;
    std::vector<Json> turns;
    const char* must_hold;  // a piece the whole block holds, so the case tries what it names
  };
  std::vector<Json> edited;
  for (int i = 1; i <= 12; ++i) edited.push_back(stored_turn(i, std::nullopt, true, i != 5, i != 7));
  const std::vector<StoredCase> cases = {
      {"plain turns", {stored_turn(1, std::nullopt, false, true, true), stored_turn(2, std::nullopt, false, true, true),
                       stored_turn(3, std::nullopt, false, true, true), stored_turn(4, std::nullopt, false, true, true)},
       "module 4 are tidy"},
      {"edits, a missing reply and an unfinished turn among twelve", edited, "--- src/edited_12.ts"},
      {"the current turn stored among them",
       {stored_turn(1, std::nullopt, true, true, true), stored_turn(2, std::string("turn-live"), false, true, true),
        stored_turn(3, std::nullopt, false, false, true)},
       "module 3 and tidy"},
      {"the current turn stored last, unfinished",
       {stored_turn(1, std::nullopt, false, true, true), stored_turn(2, std::nullopt, true, true, true),
        stored_turn(3, std::string("turn-live"), false, true, false)},
       "--- src/edited_2.ts"},
      {"the current turn stored last, finished",
       {stored_turn(1, std::nullopt, false, true, true), stored_turn(2, std::string("turn-live"), true, true, true)},
       "module 1 are tidy"},
  };
  auto store = stores_.open(*paths::workspace_history_db_path(paths_, root_));
  ASSERT_TRUE(store.ok());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const StoredCase& stored = cases[c];
    const std::string thread = "thread-case-" + std::to_string(c);
    for (const Json& turn : stored.turns) ASSERT_TRUE(brain::upsert_brain_turn(**store, thread, turn).ok()) << stored.name;

    // The blocks of the thread as the store gives it, for every count of turns left out.
    auto connection = (*store)->reader();
    ASSERT_TRUE(connection.ok());
    auto loaded = brain::load_thread_with_turns(*connection, thread);
    ASSERT_TRUE(loaded.ok() && *loaded) << stored.name;
    const StoredThread read = read_stored_thread(**loaded);
    const std::vector<const StoredTurn*> history = tools::history_turns(read);
    std::vector<std::string> blocks;
    for (std::size_t k = 0; k <= history.size(); ++k) {
      blocks.push_back(tools::render_previous_turns(history, k, std::string("turn-live")));
    }
    ASSERT_NE(blocks[0].find(stored.must_hold), std::string::npos) << stored.name << "\n" << blocks[0];

    TurnWorld sample = window_world(0);
    sample.messages[1].content = blocks[0];
    const std::uint64_t whole = estimate_wire_tokens(sample.messages, sample.tool_schemas);
    const std::uint64_t base = whole - estimate_text_tokens(blocks[0]);
    std::vector<std::uint64_t> caps = {base - 1};
    for (const std::string& block : blocks) {
      caps.push_back(base + estimate_text_tokens(block));
      caps.push_back(base + estimate_text_tokens(block) - 1);
    }
    for (const std::uint64_t limit : caps) {
      TurnWorld world = window_world(limit);
      world.messages[1].content = blocks[0];
      const WireCapReport report = cap(world, thread);
      std::optional<std::size_t> fewest;
      for (std::size_t k = 0; k < blocks.size() && !fewest; ++k) {
        if (base + estimate_text_tokens(blocks[k]) <= limit) fewest = k;
      }
      TurnWorld expected = window_world(limit);
      expected.messages[1].content = blocks[0];
      WireCapReport expected_report;
      if (limit < whole && fewest) {
        if (blocks[*fewest].empty()) {
          expected.messages.erase(expected.messages.begin() + 1);
          expected.turn_start_mark = 3;
        } else {
          expected.messages[1].content = blocks[*fewest];
        }
        expected_report = {whole - estimate_wire_tokens(expected.messages, expected.tool_schemas), 0, *fewest};
      }
      EXPECT_EQ(contents(world.messages), contents(expected.messages)) << stored.name << ", cap " << limit - base;
      EXPECT_EQ(world.turn_start_mark, expected.turn_start_mark) << stored.name << ", cap " << limit - base;
      EXPECT_EQ(report, expected_report) << stored.name << ", cap " << limit - base;
    }
  }
}

// Every shortening of a turn's block under the wire cap takes it from the turn's one reading of its thread, made
// by its opening or by its first shortening: a turn the store gains meanwhile stays out of the block.
TEST_F(WireCapTest, EveryShorteningOfATurnTakesTheBlockFromItsOneReadingOfTheThread) {
  struct ReadCase {
    const char* name;
    bool read_by_the_opening;
  };
  const std::vector<ReadCase> cases = {{"read by the first shortening", false}, {"read by the opening", true}};
  auto store = stores_.open(*paths::workspace_history_db_path(paths_, root_));
  ASSERT_TRUE(store.ok());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const ReadCase& read = cases[c];
    const std::string thread = "thread-read-once-" + std::to_string(c);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(brain::upsert_brain_turn(**store, thread, testing::sample_tool_turn(i)).ok()) << read.name;
    }
    TurnWorld world = window_world(0);
    if (read.read_by_the_opening) {
      const std::optional<StoredThread> opened = load_turn_thread(StoredThreadSource{paths_, stores_}, root_, thread);
      ASSERT_TRUE(opened.has_value()) << read.name;
      world.previous_turns = std::make_shared<const tools::PreviousTurnsPieces>(
          tools::history_turns(*opened), std::optional<std::string>(world.turn_id));
    }
    const std::uint64_t base =
        estimate_wire_tokens(world.messages, world.tool_schemas) - estimate_text_tokens(capped_block_of({1, 2, 3}));
    world.wire_cap = base + estimate_text_tokens(capped_block_of({2, 3}));
    EXPECT_EQ(cap(world, thread).history_turns_dropped, 1u) << read.name;
    EXPECT_EQ(world.messages[1].content, capped_block_of({2, 3})) << read.name;
    ASSERT_NE(world.previous_turns, nullptr) << read.name;

    // The store gains two turns, and the turn's next request one message more.
    for (int i = 4; i <= 5; ++i) {
      ASSERT_TRUE(brain::upsert_brain_turn(**store, thread, testing::sample_tool_turn(i)).ok()) << read.name;
    }
    world.messages.push_back(slotted("assistant", std::string(140, 'b'), std::nullopt));
    world.wire_cap = base + estimate_text_tokens(std::string(140, 'b')) + estimate_text_tokens(capped_block_of({3}));
    EXPECT_EQ(cap(world, thread).history_turns_dropped, 2u) << read.name;
    EXPECT_EQ(world.messages[1].content, capped_block_of({3})) << read.name;
  }
}

Json file_block(std::string path, char fill) {
  return {{"path", std::move(path)},
          {"content", std::string(300, fill)},
          {"contentFingerprint", std::string("fp-") + fill}};
}

Json stored_versions() {
  Json entry_a = {{"path", "src/a.ts"}, {"blocks", {file_block("src/a.ts", 'a')}}, {"retainWakes", 1}};
  Json entry_b = {{"path", "\\src\\b.ts"}, {"blocks", {file_block("src/b.ts", 'b')}}};
  Json entry_c = {{"path", "src/c.ts"}, {"blocks", {file_block("src/c.ts", 'c')}}, {"retainWakes", 3}};
  return {{"entries", {entry_a, entry_b, entry_c}},
          {"paths", {"/src/a.ts", "/src/b.ts", "/src/c.ts"}},
          {"renderedContent", "old"}};
}

records::CurrentVersionsDeposit versions_value() { return *tools::read_current_versions_deposit(stored_versions()); }

TEST(WireCap, RoduzazedTurnDropsTheFilesKeptForTheFewestWakesFirst) {
  const std::string full_text = *tools::render_current_versions_text(versions_value());
  const std::vector<tools::CurrentVersionsEntryMeasure> entries =
      tools::measure_current_versions_entries(versions_value());
  ASSERT_EQ(entries.size(), 3u);
  const std::uint64_t size = entries[0].rendered_chars;
  ASSERT_EQ(entries[1].rendered_chars, size);
  const std::uint64_t characters = brain::count_scalar_values(full_text);
  auto world_with = [&](std::uint64_t cap) {
    TurnWorld world;
    world.wire_cap = cap;
    world.messages = {slotted("system", std::string(700, 'p'), std::nullopt),
                      slotted("user", "brief", std::nullopt)};
    ProviderChatMessage seated = slotted("system", full_text, 8);
    seated.metadata = Json(tools::current_versions_blocks_by_path(versions_value()));
    world.messages.push_back(seated);
    return world;
  };
  const TurnWorld sample = world_with(0);
  const std::uint64_t base = estimate_wire_tokens({sample.messages[0], sample.messages[1]}, {});
  const ports::AppPaths no_paths;
  brain::HistoryStores no_stores;
  const StoredThreadSource unused{no_paths, no_stores};

  struct Case {
    const char* name;
    std::uint64_t cap;
    std::vector<std::string> kept;  // entries left, by fill
  };
  const std::vector<Case> cases = {
      {"the entry kept one wake goes first", base + estimate_character_tokens(characters - size), {"b", "c"}},
      {"then the one kept three wakes; an entry without a count counts six",
       base + estimate_character_tokens(characters - size) - 1,
       {"b"}},
      {"everything", base + 1, {}},
  };
  for (const Case& c : cases) {
    TurnWorld world = world_with(c.cap);
    const std::uint64_t before = estimate_wire_tokens(world.messages, world.tool_schemas);
    std::optional<records::CurrentVersionsDeposit> versions = versions_value();
    const WireCapReport report = cap_turn_wire(world, versions, true, unused, std::nullopt, "t");

    records::CurrentVersionsDeposit expected = versions_value();
    std::vector<std::string> kept_paths;
    for (const std::string& fill : c.kept) kept_paths.push_back("src/" + fill + ".ts");
    tools::retain_current_versions_paths(expected, kept_paths);
    EXPECT_EQ(versions, expected) << c.name;
    EXPECT_EQ(world.current_versions, expected) << c.name;
    if (c.kept.empty()) {
      EXPECT_EQ(world.messages.size(), 2u) << c.name;
    } else {
      ASSERT_EQ(world.messages.size(), 3u) << c.name;
      // Rewritten as the seat writes it: the narrowed deposit's text and its fingerprints by path.
      EXPECT_EQ(world.messages[2].content, *tools::render_current_versions_text(expected)) << c.name;
      Json fingerprints = Json::object();
      for (const std::string& fill : c.kept) fingerprints["/src/" + fill + ".ts"] = "fp-" + fill;
      EXPECT_EQ(world.messages[2].metadata, fingerprints) << c.name;
      EXPECT_EQ(world.messages[2].context_slot, 8) << c.name;
    }
    EXPECT_EQ(report, (WireCapReport{before - estimate_wire_tokens(world.messages, world.tool_schemas),
                                     3 - c.kept.size(), 0}))
        << c.name;
  }

  struct Unchanged {
    const char* name;
    std::uint64_t cap;
    std::optional<records::CurrentVersionsDeposit> versions;
    bool seated;
  };
  const std::vector<Unchanged> unchanged = {
      {"the rest alone is over the cap", base - 1, versions_value(), true},
      {"no value", base + 1, std::nullopt, true},
      {"a value without entries", base + 1, tools::read_current_versions_deposit(Json{{"blocks", Json::array()}}), true},
      {"no seated message", 1, versions_value(), false},
      {"no cap", 0, versions_value(), true},
  };
  for (const Unchanged& c : unchanged) {
    TurnWorld world = world_with(c.cap);
    if (!c.seated) world.messages.pop_back();
    const std::vector<std::string> before = contents(world.messages);
    std::optional<records::CurrentVersionsDeposit> versions = c.versions;
    EXPECT_EQ(cap_turn_wire(world, versions, true, unused, std::nullopt, "t"), WireCapReport{}) << c.name;
    EXPECT_EQ(contents(world.messages), before) << c.name;
    EXPECT_EQ(versions, c.versions) << c.name;
    EXPECT_FALSE(world.current_versions.has_value()) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::turn
