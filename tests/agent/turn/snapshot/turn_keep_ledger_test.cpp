// A running turn kept round by round holds, after every keep, the very rows a whole record written at
// that moment gives; and each keep writes the rows that changed, not the turn again.
#include "agent/turn/snapshot/turn_keep_ledger.h"
#include "agent/turn/snapshot/turn_record.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "brain/thread_delete.h"
#include "brain/thread_load.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "testing/store_rows.h"
#include "testing/temp_dir.h"

namespace quorvex::turn {
namespace {

constexpr const char* kCutOff = "Cut off when the app quit.";

// A store of its own in the unbound brain store of a temporary cache folder.
struct KeptStore {
  testing::TempDir dir;
  ports::AppPaths app{dir.path() / "data", dir.path() / "cache", dir.path() / "config", dir.path()};
  brain::HistoryStores stores;
  TurnStoreAccess access{app, stores};

  std::filesystem::path file() const { return paths::workspace_history_db_path(app, std::nullopt).value(); }
  brain::HistoryStore& store() { return **stores.open(file()); }
  std::string rows() {
    static const std::regex time(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)");
    return testing::store_rows(file(), [](std::string line) { return std::regex_replace(line, time, "<time>"); });
  }
};

// A tool call's event as a round's receipts give it: settled with a result and an observation.
Json read_call(const std::string& id, const std::string& path) {
  return Json{{"id", id},
              {"name", "workspace_read_files"},
              {"args", {{"paths", {path}}}},
              {"status", "success"},
              {"result", "export const total = 1;\n"},
              {"observation",
               {{"kind", "read"}, {"summary", "Read " + path}, {"path", path}, {"fileCount", 1}, {"paths", {path}}}}};
}

// An event the feed keeps as it is, written by the assistant (its last such event takes the cut-off mark).
Json assistant_note(const std::string& id, const std::string& text) {
  return Json{{"id", id}, {"type", "message"}, {"role", "assistant"}, {"content", text}};
}

TurnSnapshotState opened_turn() {
  TurnSnapshotState state;
  state.turn_id = "turn-1";
  state.thread_id = "thread-1";
  state.user_text = "Look at the cart.";
  state.started_at = "2026-12-18T10:00:00.000Z";
  state.model = "model-x";
  return state;
}

// One step of a running turn: a round settles, or the reply streams (each text kept in turn from the
// source taken when the stream began), the thread deleted behind the turn's back first when so marked (it
// stays deleted: no later keep of the turn brings it back).
struct Step {
  std::optional<AssistantSegment> round;
  std::vector<std::string> streamed;
  bool thread_deleted = false;
};

class TurnKeepLedgerTest : public ::testing::Test {
 protected:
  // Keeps `state` (with `text` streaming) both ways and checks the two stores hold the same rows.
  void keep_both(const TurnSnapshotState& state, const TurnKeepSource& source, const std::string& text,
                 const std::string& context) {
    EXPECT_TRUE(keep_turn_rows(by_rows.access, source, text, "thinking", kCutOff, ledger, text.empty() ? &state : nullptr))
        << context;
    keep_turn_snapshot(whole.access, state, text, "thinking", kCutOff);
    EXPECT_EQ(by_rows.rows(), whole.rows()) << context;
  }

  void run(const std::vector<Step>& steps) {
    bool deleted = false;
    TurnSnapshotState state = opened_turn();
    keep_both(state, take_turn_keep_source(state, ledger), "", "opened");
    for (std::size_t at = 0; at < steps.size(); ++at) {
      const Step& step = steps[at];
      const std::string context = "step " + std::to_string(at);
      if (step.thread_deleted) {
        deleted = true;
        for (KeptStore* kept : {&by_rows, &whole})
          ASSERT_TRUE(brain::delete_brain_threads(kept->store(), {"thread-1"}, std::nullopt, "", "", {}).ok()) << context;
      }
      const TurnKeepSource source = take_turn_keep_source(state, ledger);
      for (const std::string& text : step.streamed) keep_both(state, source, text, context + " streaming " + text);
      if (step.round) {
        state.segments.push_back(*step.round);
        state.tool_count += static_cast<std::uint32_t>(step.round->tool_events.size());
        state.usage.prompt_tokens += 100;
        keep_both(state, take_turn_keep_source(state, ledger), "", context + " settled");
      }
      if (deleted) {
        for (KeptStore* kept : {&by_rows, &whole}) {
          auto thread = brain::load_stored_thread(kept->store(), "thread-1");
          ASSERT_TRUE(thread.ok()) << thread.error();
          EXPECT_FALSE(thread->has_value()) << context;
        }
      }
    }
  }

  KeptStore by_rows;
  KeptStore whole;
  TurnKeepLedger ledger;
};

TEST_F(TurnKeepLedgerTest, EveryKeepHoldsTheRowsOfTheWholeRecord) {
  run({
      {AssistantSegment{"Let me look.", "", {read_call("c1", "src/cart.ts")}}, {"Let me", "Let me look."}, false},
      {AssistantSegment{"", "", {read_call("c2", "src/a.ts"), read_call("c3", "src/b.ts")}}, {"  "}, false},
      {AssistantSegment{"", "", {assistant_note("n1", "A note."), read_call("c4", "src/c.ts")}}, {}, false},
      {AssistantSegment{"", "pondering", {assistant_note("n2", "Another note.")}}, {"Almost"}, false},
      {AssistantSegment{"Found it.", "", {read_call("c5", "src/d.ts")}}, {}, false},
      {AssistantSegment{"", "", {}}, {"Then", "Then the total."}, false},
      {AssistantSegment{"Checked again.", "", {read_call("c6", "src/e.ts")}}, {}, true},
      {AssistantSegment{"", "", {read_call("c7", "src/f.ts")}}, {"Still streaming"}, false},
      {AssistantSegment{"Done.", "", {}}, {}, false},
  });
}

// The final record over the kept one holds the rows of the whole final record, however the turn ends, also
// when the closing reply rewrites what the last round said after it was kept.
TEST_F(TurnKeepLedgerTest, TheFinalRecordOverTheKeptOneHoldsTheRowsOfTheWholeRecord) {
  struct Case {
    const char* status;
    std::optional<std::string> error;
    const char* last_round_says;  // after its keep; null: unchanged
  };
  const Case cases[] = {{"turn_complete", std::nullopt, nullptr},
                        {"turn_complete", std::nullopt, "The total is computed in cart.ts."},
                        {"cancelled", std::nullopt, nullptr},
                        {"failed", std::string("boom"), "Partly done."}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string context = std::string(c.status) + " " + std::to_string(++n);
    ledger = TurnKeepLedger{};
    TurnSnapshotState state = opened_turn();
    state.turn_id = "turn-" + std::to_string(n);
    const auto keep = [&](const std::string& text) {
      ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), text, "", kCutOff, ledger,
                                 text.empty() ? &state : nullptr));
      keep_turn_snapshot(whole.access, state, text, "", kCutOff);
    };
    keep("");
    for (const AssistantSegment& round :
         {AssistantSegment{"Let me look.", "", {read_call("c1", "src/cart.ts")}},
          AssistantSegment{"", "", {read_call("c2", "src/a.ts"), assistant_note("n1", "A note.")}},
          AssistantSegment{"", "", {read_call("c3", "src/b.ts")}}}) {
      keep("Streaming " + std::to_string(state.segments.size()));
      state.segments.push_back(round);
      state.usage.prompt_tokens += 100;
      keep("");
    }
    if (c.last_round_says != nullptr) state.segments.back().content = c.last_round_says;
    state.model_call_traces = {Json{{"actor", "coding"}, {"iteration", 0}, {"messageCount", 3}}};
    TurnSnapshotState by_rows_state = state;
    finish_turn_snapshot(by_rows.access, by_rows_state, "", c.status, c.error, &ledger);
    finish_turn_snapshot(whole.access, state, "", c.status, c.error);
    EXPECT_FALSE(ledger.stored) << context << ": the final record was not written over the kept one";
    EXPECT_TRUE(by_rows_state.model_call_traces.empty()) << context;
    EXPECT_EQ(by_rows.rows(), whole.rows()) << context;
  }
}

// What a keep writes: the new round's events and the one or two earlier events whose marks moved.
TEST_F(TurnKeepLedgerTest, EachKeepWritesOnlyTheRowsThatChanged) {
  TurnSnapshotState state = opened_turn();
  ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), "", "", kCutOff, ledger));
  {
    auto db = sqlite::Connection::open(by_rows.file());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("CREATE TABLE written (storage_id TEXT);"
                         "CREATE TRIGGER count_written AFTER INSERT ON raw_events "
                         "BEGIN INSERT INTO written VALUES (new.storage_id); END;")
                    .ok());
  }
  const auto written = [this] {
    auto db = sqlite::Connection::open(by_rows.file());
    const std::int64_t count = db->query_int("SELECT COUNT(*) FROM written").value_or(-1);
    (void)db->exec("DELETE FROM written");
    return count;
  };
  for (int round = 1; round <= 30; ++round) {
    const std::string call = "c" + std::to_string(round);
    state.segments.push_back(
        AssistantSegment{"Step " + std::to_string(round) + ".", "", {read_call(call, "src/" + call + ".ts")}});
    ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), "", "", kCutOff, ledger));
    // The round's message and its call's two events, and the message before it, which gives up the closing
    // metadata and the cut-off mark.
    EXPECT_EQ(written(), round == 1 ? 3 : 4) << "round " << round;
  }
  // The reply streaming writes its own event alone, again and again, and the message before it once.
  const TurnKeepSource source = take_turn_keep_source(state, ledger);
  ASSERT_TRUE(keep_turn_rows(by_rows.access, source, "Almost", "", kCutOff, ledger));
  EXPECT_EQ(written(), 2);
  ASSERT_TRUE(keep_turn_rows(by_rows.access, source, "Almost there", "", kCutOff, ledger));
  EXPECT_EQ(written(), 1);
}


// A turn kept before the model said anything holds a text-less reply that says it was cut off, should the
// app end now; the first words streamed take its place, and a stop before any words keeps one that says so.
TEST_F(TurnKeepLedgerTest, ATurnKeptBeforeItsFirstWordSaysItWasCutOff) {
  const auto raw_events = [this] {
    auto thread = brain::load_stored_thread(by_rows.store(), "thread-1");
    EXPECT_TRUE(thread.ok() && thread->has_value());
    return (**thread)["turns"][0]["rawEvents"];
  };
  const auto silent = [](const Json& events) {
    std::vector<std::string> ends;
    for (const Json& event : events)
      if (is_silent_cut_off(event, kCutOff)) ends.push_back(event["metadata"]["error"].get<std::string>());
    return ends;
  };
  TurnSnapshotState state = opened_turn();
  ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), "", "", kCutOff, ledger, &state));
  Json events = raw_events();
  ASSERT_EQ(events.size(), 2u) << events.dump();
  EXPECT_EQ(silent(events), std::vector<std::string>{kCutOff}) << events.dump();

  ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), "Hello", "", kCutOff, ledger));
  events = raw_events();
  ASSERT_EQ(events.size(), 2u) << events.dump();
  EXPECT_TRUE(silent(events).empty()) << events.dump();
  EXPECT_EQ(events[1]["content"], "Hello");
  EXPECT_EQ(events[1]["metadata"]["error"], kCutOff);

  // Another turn, stopped before its first word: its final record says so in a reply of its own.
  ledger = TurnKeepLedger{};
  state.turn_id = "turn-2";
  ASSERT_TRUE(keep_turn_rows(by_rows.access, take_turn_keep_source(state, ledger), "", "", kCutOff, ledger, &state));
  finish_turn_snapshot(by_rows.access, state, "", "cancelled", std::nullopt, &ledger);
  auto thread = brain::load_stored_thread(by_rows.store(), "thread-1");
  ASSERT_TRUE(thread.ok() && thread->has_value());
  const Json& stopped = (**thread)["turns"][1]["rawEvents"];
  ASSERT_EQ(stopped.size(), 2u) << stopped.dump();
  EXPECT_EQ(stopped[1]["role"], "assistant");
  EXPECT_EQ(stopped[1]["content"], "");
  EXPECT_EQ(stopped[1]["metadata"]["stopped"], true);
  EXPECT_EQ(stopped[1]["metadata"]["error"], "Stopped by you.");
}

}  // namespace
}  // namespace quorvex::turn
