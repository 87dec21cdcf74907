#include "brain/thread_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brain/thread_load.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using records::stored::UpsertThreadArgs;

class BrainThreadSave : public quorvex::testing::BrainStoreTest {
 protected:
  void save(const Json& thread, std::optional<Json> map = std::nullopt,
            std::optional<Json> project = std::nullopt) {
    auto st = save_brain_state(store(), UpsertThreadArgs{thread, std::move(map), std::move(project)});
    ASSERT_TRUE(st.ok()) << st.error();
  }

  Json load(const std::string& id) {
    auto loaded = load_stored_thread(store(), id);
    EXPECT_TRUE(loaded.ok() && loaded->has_value()) << (loaded.ok() ? "no thread" : loaded.error());
    return loaded.ok() && loaded->has_value() ? **loaded : Json();
  }

  static Json three_turn_thread() {
    return Json::parse(R"({"id": "t", "title": "Plan", "createdAt": "2026-01-01T00:00:00Z", "turns": [
      {"id": "a", "userMessage": {"id": "m-a", "content": "one"}, "metadata": {"hostTurn": true, "n": 1},
       "modelCallTraces": [{"model": "x", "iteration": 1}, {"model": "y", "iteration": 2,
                            "response": {"usage": {"prompt_tokens": 4}, "toolCalls": [{"id": "c"}]}}],
       "rawEvents": [{"id": "c1", "type": "tool_call", "toolCallId": "c1", "name": "ls", "args": {"p": 1}},
                     {"id": "r1", "type": "tool_result", "toolCallId": "c1", "name": "ls", "result": "ok"}]},
      {"id": "b", "metadata": {"n": 2}, "modelCallTraces": [{"model": "z"}],
       "rawEvents": [{"id": "e2", "type": "message", "role": "assistant", "content": "hi"}]},
      {"id": "c", "metadata": {"n": 3}, "modelCallTraces": [{"model": "w"}]}
    ]})");
  }
};

TEST_F(BrainThreadSave, SavingALoadedThreadBackChangesNothing) {
  save(three_turn_thread());
  const Json loaded = load("t");
  const std::string traces = joined_rows("SELECT * FROM model_call_traces ORDER BY storage_id");
  const std::string turns = joined_rows("SELECT * FROM turns ORDER BY turn_index");
  save(loaded);
  EXPECT_EQ(load("t"), loaded);
  EXPECT_EQ(joined_rows("SELECT * FROM model_call_traces ORDER BY storage_id"), traces);
  EXPECT_EQ(joined_rows("SELECT * FROM turns ORDER BY turn_index"), turns);
}

TEST_F(BrainThreadSave, ATurnDroppedFromTheListGoesWithItsEventsAndTraces) {
  save(three_turn_thread());
  Json loaded = load("t");
  loaded["turns"].erase(1);
  save(loaded);
  EXPECT_EQ(joined_rows("SELECT id, turn_index, metadata_json FROM turns ORDER BY turn_index"),
            R"(a|0|{"hostTurn":true,"n":1};c|1|{"n":3})");
  EXPECT_EQ(joined_rows("SELECT DISTINCT turn_id FROM raw_events"), "a");
  EXPECT_EQ(joined_rows("SELECT storage_id FROM model_call_traces ORDER BY storage_id"), "a:0;a:1;c:0");
}

TEST_F(BrainThreadSave, TheMapAndTheProjectAreWrittenOnlyWhenGiven) {
  save({{"id", "t"}}, Json::parse(R"({"__workspace__": "t", "tab-2": 7, "tab-3": "u"})"),
       Json({{"name", "P"}}));
  EXPECT_EQ(joined_rows("SELECT scope, thread_id FROM tab_thread_map ORDER BY scope"),
            "__workspace__|t;tab-3|u");
  EXPECT_EQ(joined_rows("SELECT value_json FROM meta WHERE key = 'workspace'"), R"({"name":"P"})");

  save({{"id", "t"}}, std::nullopt, Json(nullptr));
  save({{"id", "t"}}, Json(nullptr));
  EXPECT_EQ(joined_rows("SELECT scope FROM tab_thread_map ORDER BY scope"), "__workspace__;tab-3");
  EXPECT_EQ(joined_rows("SELECT value_json FROM meta WHERE key = 'workspace'"), R"({"name":"P"})");

  save({{"id", "t"}}, Json::object());
  EXPECT_EQ(joined_rows("SELECT COUNT(*) FROM tab_thread_map"), "0");
}

TEST_F(BrainThreadSave, AFailureLeavesEverythingAsItWas) {
  save(three_turn_thread(), Json({{"__workspace__", "t"}}), Json({{"name", "P"}}));
  const auto everything = [&] {
    std::string out;
    for (const char* table :
         {"threads", "turns", "model_call_traces", "raw_events", "tab_thread_map", "meta"}) {
      out += joined_rows(std::string("SELECT * FROM ") + table) + "/";
    }
    return out;
  };
  const std::string before = everything();
  Json broken =
      Json::parse(R"({"id": "t", "title": "Changed", "turns": [{"id": "a"}, {"userMessage": "no id"}]})");
  auto st = save_brain_state(store(), UpsertThreadArgs{broken, Json::object(), Json("other")});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "turn.id is required");
  EXPECT_EQ(everything(), before);
}

TEST_F(BrainThreadSave, RefusesAThreadWithoutAUsableIdBeforeOpening) {
  // On a closed store object any use of the store fails: the refusal comes before it.
  store().close();
  for (const Json& thread : {Json{{"title", "x"}}, Json{{"id", 3}}, Json{{"id", " "}}, Json(nullptr)}) {
    auto st = save_brain_state(store(), UpsertThreadArgs{thread, std::nullopt, std::nullopt});
    ASSERT_FALSE(st.ok()) << thread.dump();
    EXPECT_EQ(st.error(), "thread.id is required");
  }
}

}  // namespace
}  // namespace quorvex::brain
