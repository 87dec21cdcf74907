#include "brain/thread_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brain/brain_open.h"
#include "brain/thread_load.h"
#include "testing/temp_dir.h"

namespace quorvex::brain {
namespace {

using records::stored::UpsertThreadArgs;

class BrainThreadSave : public ::testing::Test {
 protected:
  std::filesystem::path store() const { return dir_.path() / "workspace-history.sqlite"; }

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

  // Every row of a query, its columns joined by '|' and the rows by ';'.
  std::string rows(const std::string& sql) {
    auto connection = open_workspace_brain(store());
    auto statement = connection->prepare(sql);
    EXPECT_TRUE(statement.ok()) << statement.error();
    std::string out;
    for (;;) {
      auto row = statement->step();
      if (!row.ok() || !*row) return out;
      if (!out.empty()) out += ";";
      for (int i = 0; i < statement->column_count(); ++i) {
        out += (i > 0 ? "|" : "") + statement->column_optional_text(i).value_or("NULL");
      }
    }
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

  testing::TempDir dir_;
};

TEST_F(BrainThreadSave, SavingALoadedThreadBackChangesNothing) {
  save(three_turn_thread());
  const Json loaded = load("t");
  const std::string traces = rows("SELECT * FROM model_call_traces ORDER BY storage_id");
  const std::string turns = rows("SELECT * FROM turns ORDER BY turn_index");
  save(loaded);
  EXPECT_EQ(load("t"), loaded);
  EXPECT_EQ(rows("SELECT * FROM model_call_traces ORDER BY storage_id"), traces);
  EXPECT_EQ(rows("SELECT * FROM turns ORDER BY turn_index"), turns);
}

TEST_F(BrainThreadSave, ATurnDroppedFromTheListGoesWithItsEventsAndTraces) {
  save(three_turn_thread());
  Json loaded = load("t");
  loaded["turns"].erase(1);
  save(loaded);
  EXPECT_EQ(rows("SELECT id, turn_index, metadata_json FROM turns ORDER BY turn_index"),
            R"(a|0|{"hostTurn":true,"n":1};c|1|{"n":3})");
  EXPECT_EQ(rows("SELECT DISTINCT turn_id FROM raw_events"), "a");
  EXPECT_EQ(rows("SELECT storage_id FROM model_call_traces ORDER BY storage_id"), "a:0;a:1;c:0");
}

TEST_F(BrainThreadSave, TheMapAndTheProjectAreWrittenOnlyWhenGiven) {
  save({{"id", "t"}}, Json::parse(R"({"__workspace__": "t", "tab-2": 7, "tab-3": "u"})"),
       Json({{"name", "P"}}));
  EXPECT_EQ(rows("SELECT scope, thread_id FROM tab_thread_map ORDER BY scope"), "__workspace__|t;tab-3|u");
  EXPECT_EQ(rows("SELECT value_json FROM meta WHERE key = 'workspace'"), R"({"name":"P"})");

  save({{"id", "t"}}, std::nullopt, Json(nullptr));
  save({{"id", "t"}}, Json(nullptr));
  EXPECT_EQ(rows("SELECT scope FROM tab_thread_map ORDER BY scope"), "__workspace__;tab-3");
  EXPECT_EQ(rows("SELECT value_json FROM meta WHERE key = 'workspace'"), R"({"name":"P"})");

  save({{"id", "t"}}, Json::object());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM tab_thread_map"), "0");
}

TEST_F(BrainThreadSave, AFailureLeavesEverythingAsItWas) {
  save(three_turn_thread(), Json({{"__workspace__", "t"}}), Json({{"name", "P"}}));
  const std::string before = rows("SELECT * FROM threads") + "/" + rows("SELECT * FROM turns") + "/" +
                             rows("SELECT * FROM model_call_traces") + "/" +
                             rows("SELECT * FROM raw_events") + "/" + rows("SELECT * FROM tab_thread_map") +
                             "/" + rows("SELECT * FROM meta");
  Json broken =
      Json::parse(R"({"id": "t", "title": "Changed", "turns": [{"id": "a"}, {"userMessage": "no id"}]})");
  auto st = save_brain_state(store(), UpsertThreadArgs{broken, Json::object(), Json("other")});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "turn.id is required");
  const std::string after = rows("SELECT * FROM threads") + "/" + rows("SELECT * FROM turns") + "/" +
                            rows("SELECT * FROM model_call_traces") + "/" + rows("SELECT * FROM raw_events") +
                            "/" + rows("SELECT * FROM tab_thread_map") + "/" + rows("SELECT * FROM meta");
  EXPECT_EQ(after, before);
}

TEST_F(BrainThreadSave, RefusesAThreadWithoutAUsableIdBeforeOpening) {
  for (const Json& thread : {Json{{"title", "x"}}, Json{{"id", 3}}, Json{{"id", " "}}, Json(nullptr)}) {
    auto st = save_brain_state(store(), UpsertThreadArgs{thread, std::nullopt, std::nullopt});
    ASSERT_FALSE(st.ok()) << thread.dump();
    EXPECT_EQ(st.error(), "thread.id is required");
  }
  EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace quorvex::brain
