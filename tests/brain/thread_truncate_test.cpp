#include "brain/thread_truncate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brain/thread_load.h"
#include "brain/thread_save.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using records::stored::TruncateAfterArgs;
using records::stored::TruncateThreadArgs;

class BrainThreadTruncate : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    const Json thread =
        Json::parse(R"({"id": "t", "title": "Plan", "createdAt": "c", "updatedAt": "old", "turns": [
      {"id": "a", "userMessage": {"id": "u-a", "content": "one"}, "metadata": {"n": 1},
       "modelCallTraces": [{"model": "x"}, {"model": "y"}],
       "rawEvents": [{"id": "a1", "type": "message", "role": "assistant", "content": "sure"},
                     {"id": "c-a", "type": "tool_call", "toolCallId": "c-a", "name": "ls", "metadata": {"k": 1}},
                     {"id": "r-a", "type": "tool_result", "toolCallId": "c-a", "name": "ls", "result": "ok"}]},
      {"id": "b", "userMessage": {"id": "u-b", "content": "two", "type": "user"}, "metadata": {"n": 2},
       "modelCallTraces": [{"model": "z"}],
       "rawEvents": [{"id": "b1", "type": "message", "role": "assistant", "content": "b one"},
                     {"id": "b2", "type": "message", "role": "assistant", "content": "b two"},
                     {"id": "b3", "type": "system", "content": "note", "images": ["i"]},
                     {"id": "dup", "type": "message", "role": "assistant", "content": "first dup"}]},
      {"id": "c", "userMessage": {"id": "u-c", "content": "three"}, "metadata": {"n": 3},
       "modelCallTraces": [{"model": "w"}],
       "rawEvents": [{"id": "c1", "type": "tool_call", "toolCallId": "dup", "name": "grep"}]}
    ]})");
    auto st =
        save_brain_state(store(), records::stored::UpsertThreadArgs{thread, std::nullopt, std::nullopt});
    ASSERT_TRUE(st.ok()) << st.error();
  }

  Json load() {
    auto loaded = load_stored_thread(store(), "t");
    EXPECT_TRUE(loaded.ok() && loaded->has_value()) << (loaded.ok() ? "no thread" : loaded.error());
    return loaded.ok() && loaded->has_value() ? **loaded : Json();
  }

  std::string everything() {
    return joined_rows("SELECT * FROM threads") + "/" + joined_rows("SELECT * FROM turns ORDER BY id") + "/" +
           joined_rows("SELECT * FROM raw_events ORDER BY storage_id") + "/" +
           joined_rows("SELECT * FROM model_call_traces ORDER BY storage_id");
  }

  std::string trace_rows(const std::string& turn_id) {
    return joined_rows("SELECT * FROM model_call_traces WHERE turn_id = '" + turn_id +
                       "' ORDER BY trace_index");
  }

  Json after(const std::string& message_id, const std::string& mode) {
    auto result = truncate_thread_after(store(), TruncateAfterArgs{" t ", message_id, mode});
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : Json();
  }

  static std::string turn_ids(const Json& thread) {
    std::string out;
    for (const auto& turn : thread["turns"]) {
      out += turn["id"].get<std::string>() + "(";
      for (const auto& event : turn["rawEvents"]) out += event["id"].get<std::string>() + " ";
      out += ")";
    }
    return out;
  }
};

TEST_F(BrainThreadTruncate, RefusesBadArgumentsAndChangesNothing) {
  const std::string before = everything();
  struct Case {
    std::string thread;
    std::vector<Json> turns;
    const char* error;
  };
  const Case cases[] = {
      {"  ", {}, "truncate_thread requires thread_id"},
      {"t", {Json{{"id", "a"}}, Json{{"id", 1}}}, "truncate_thread: every kept turn requires id"},
      {"t", {Json{{"id", "a"}}, Json("b")}, "truncate_thread: every kept turn requires id"},
      {"t", {Json{{"id", "a"}}, Json{{"id", "a"}}}, "truncate_thread: duplicate turn id in kept turns"},
      {" gone ", {}, "truncate_thread: thread not found: gone"},
      {"t",
       {Json{{"id", "a"}, {"rawEvents", {{{"id", "e"}, {"type", "m"}, {"args", {{"p", "\xff"}}}}}}}},
       nullptr},
  };
  for (const auto& c : cases) {
    auto result = truncate_thread(store(), TruncateThreadArgs{c.thread, c.turns});
    ASSERT_FALSE(result.ok()) << c.thread;
    if (c.error != nullptr) {
      EXPECT_EQ(result.error(), c.error);
    }
  }
  EXPECT_EQ(everything(), before);
}

TEST_F(BrainThreadTruncate, KeepsExactlyTheGivenTurnsInTheGivenOrder) {
  Json loaded = load();
  const std::string traces_a = trace_rows("a");
  const std::string traces_c = trace_rows("c");
  auto result = truncate_thread(
      store(),
      TruncateThreadArgs{
          " t ", {loaded["turns"][2], loaded["turns"][0], Json{{"id", "new"}, {"metadata", {{"n", 4}}}}}});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(turn_ids(*result), "c(c1 )a(a1 c-a r-a )new()");
  EXPECT_EQ(joined_rows("SELECT id, turn_index, metadata_json FROM turns ORDER BY turn_index"),
            R"(c|0|{"n":3};a|1|{"n":1};new|2|{"n":4})");
  EXPECT_EQ(joined_rows("SELECT COUNT(*) FROM raw_events WHERE turn_id = 'b'"), "0");
  EXPECT_EQ(joined_rows("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'b'"), "0");
  EXPECT_EQ(trace_rows("a"), traces_a);
  EXPECT_EQ(trace_rows("c"), traces_c);
  EXPECT_NE((*result)["updatedAt"], "old");

  result = truncate_thread(store(), TruncateThreadArgs{"t", {}});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ((*result)["turns"], Json::array());
  EXPECT_EQ(joined_rows("SELECT COUNT(*) FROM turns") + joined_rows("SELECT COUNT(*) FROM model_call_traces"),
            "00");
}

TEST_F(BrainThreadTruncate, AfterRefusesBadArgumentsAndChangesNothing) {
  const std::string before = everything();
  struct Case {
    TruncateAfterArgs args;
    const char* error;
  };
  const Case cases[] = {
      {{" ", "b1", "rewind"}, "truncate_after requires thread_id"},
      {{"t", "\t", "rewind"}, "truncate_after requires message_id"},
      {{"gone", "b1", "rewind"}, "truncate_after: thread not found: gone"},
      {{"t", "b1", " Undo "}, "truncate_after mode must be rewind or delete, got `undo`"},
      {{"t", " zzz ", "rewind"}, "truncate_after: message not found: zzz"},
      {{"t", "zzz", "delete"}, "truncate_after: message not found: zzz"},
  };
  for (const auto& c : cases) {
    auto result = truncate_thread_after(store(), c.args);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(everything(), before);
}

TEST_F(BrainThreadTruncate, RewindCutsJustBeforeTheMessage) {
  struct Case {
    const char* message;
    const char* kept;
    const char* rewound;
  };
  const Case cases[] = {
      {"u-a", "", R"({"id": "u-a", "content": "one", "type": "user"})"},
      {"u-b", "a(a1 c-a r-a )", R"({"id": "u-b", "content": "two", "type": "user"})"},
      {"b3", "a(a1 c-a r-a )b(b1 b2 )",
       R"({"id": "b3", "type": "system", "role": "system", "content": "note", "metadata": null, "images": ["i"]})"},
      {"b1", "a(a1 c-a r-a )", R"({"id": "b1", "type": "message", "role": "assistant", "content": "b one",
                                   "metadata": null, "images": null})"},
      // The tool call comes before its result: the rewind stops at the call.
      {"c-a", "a(a1 )", R"({"id": "c-a", "type": "tool_call", "role": "assistant", "content": "ls",
                           "metadata": {"k": 1}, "images": null})"},
      // An event id and a later toolCallId: the first in turn and event order wins.
      {"dup", "a(a1 c-a r-a )b(b1 b2 b3 )", R"({"id": "dup", "type": "message", "role": "assistant",
                                               "content": "first dup", "metadata": null, "images": null})"},
  };
  for (const auto& c : cases) {
    SetUp();  // back to the three stored turns
    const Json result = after(c.message, " Rewind ");
    EXPECT_EQ(turn_ids(result["thread"]), c.kept) << c.message;
    EXPECT_EQ(result["rewoundMessage"], Json::parse(c.rewound)) << c.message;
    EXPECT_EQ(result["found"], true);
    EXPECT_TRUE(result["feed"].is_array());
  }
}

TEST_F(BrainThreadTruncate, DeleteRemovesTheMessageAlone) {
  struct Case {
    const char* message;
    const char* kept;
  };
  const Case cases[] = {
      {"c-a", "a(a1 )b(b1 b2 b3 dup )c(c1 )"},
      {"u-b", "a(a1 c-a r-a )c(c1 )"},
      {"c1", "a(a1 c-a r-a )b(b1 b2 b3 dup )"},
      {"dup", "a(a1 c-a r-a )b(b1 b2 b3 )"},
  };
  for (const auto& c : cases) {
    SetUp();
    const Json result = after(c.message, "delete");
    EXPECT_EQ(turn_ids(result["thread"]), c.kept) << c.message;
    EXPECT_TRUE(result["rewoundMessage"].is_null());
    EXPECT_EQ(turn_ids(load()), c.kept) << c.message;
  }
}

// Turns kept by a rewind or a delete come from the thread load, which spreads the stored metadata over
// the turn and carries no traces: they keep both.
TEST_F(BrainThreadTruncate, KeptTurnsKeepTheirMetadataAndTraces) {
  const std::string traces_a = trace_rows("a");
  const std::string traces_b = trace_rows("b");
  after("b2", "rewind");
  EXPECT_EQ(joined_rows("SELECT id, metadata_json FROM turns ORDER BY turn_index"), R"(a|{"n":1};b|{"n":2})");
  EXPECT_EQ(trace_rows("a"), traces_a);
  EXPECT_EQ(trace_rows("b"), traces_b);
  after("b1", "delete");
  EXPECT_EQ(joined_rows("SELECT id, metadata_json FROM turns ORDER BY turn_index"), R"(a|{"n":1})");
  EXPECT_EQ(trace_rows("a"), traces_a);
  EXPECT_EQ(joined_rows("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'b'"), "0");
  EXPECT_EQ(load()["turns"][0]["n"], 1);
}

}  // namespace
}  // namespace quorvex::brain
