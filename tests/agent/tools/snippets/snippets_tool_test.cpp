// The agent's snippet tools against a real snippet library in a temporary folder.

#include "agent/tools/snippets/snippets_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/snippets/snippet_library_tool.h"
#include "records/record_json.h"
#include "snippets/snippet_store.h"
#include "snippets/snippets_db.h"
#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

// A result's members read as the receipts read them.
SnippetResultBody body_of(const Json& result) { return read_tool_input_or_empty<SnippetResultBody>(result); }

class SnippetsTool : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_.path() / "data"; }

  snippets::SnippetRecord stash_directly(std::string content, std::string note = "",
                                         bool agent_visible = true, const char* creator = "user") {
    auto db = snippets::open_snippets_db_in(folder());
    EXPECT_TRUE(db.ok());
    records::StashSnippetInput input;
    input.content = std::move(content);
    input.note = std::move(note);
    input.agent_visible = agent_visible;
    auto record = snippets::stash_snippet(*db, input, creator);
    EXPECT_TRUE(record.ok()) << (record.ok() ? "" : record.error());
    return record.ok() ? *record : snippets::SnippetRecord{};
  }

  SnippetToolOutcome run(const std::string& name, Json arguments) {
    return run_snippets_tool(folder(), "thread-1", ToolCall{"call_1", name, "tc_1", std::move(arguments)});
  }

  testing::TempDir dir_;
};

TEST_F(SnippetsTool, StashWithoutContentFailsBeforeTheLibraryOpens) {
  for (const Json& arguments : {Json{{"content", " \n\u3000 "}}, Json::object(), Json{{"content", 5}}}) {
    const SnippetToolOutcome outcome = run("user_snippets_stash", arguments);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(*outcome.error, "user_snippets_stash requires content.");
    EXPECT_EQ(outcome.result.body["error"], "user_snippets_stash requires content.");
    EXPECT_EQ(outcome.result.body["snippetKind"], "stash");
    EXPECT_FALSE(outcome.result.body.contains("content"));
    EXPECT_FALSE(outcome.result.body.contains("hitCount"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(SnippetsTool, StashKeepsTrimmedTextsAsTheAgentInTheTurnsThread) {
  const SnippetToolOutcome outcome =
      run("user.snippets.stash", {{"content", "  keep me \n"}, {"note", " why "}});
  ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
  const std::string id = outcome.result.body["snippetId"];
  EXPECT_EQ(outcome.result_text, "Stashed snippet `" + id + "`.");
  EXPECT_EQ(outcome.result.body["content"], outcome.result_text);
  EXPECT_EQ(outcome.result.wire_kind, "snippet");
  EXPECT_EQ(outcome.result.body["snippetKind"], "stash");
  EXPECT_FALSE(outcome.result.body.contains("hitCount"));
  EXPECT_EQ(records::to_json_value(outcome.observation),
            Json({{"kind", "user.snippets.stash"}, {"snippetId", id}, {"mode", "stash"}}));

  auto db = snippets::open_snippets_db_in(folder());
  ASSERT_TRUE(db.ok());
  auto stored = snippets::read_snippet(*db, id, true);
  ASSERT_TRUE(stored.ok() && stored->has_value());
  const snippets::SnippetRecord& record = **stored;
  EXPECT_EQ(record.content, "keep me");
  EXPECT_EQ(record.note, "why");
  EXPECT_EQ(record.creator, "agent");
  EXPECT_EQ(record.conversation_id, "thread-1");
  EXPECT_EQ(record.source_role, "assistant");
  EXPECT_TRUE(record.agent_visible);
}

TEST_F(SnippetsTool, AnIdLoadsTheWholeSnippetAndIgnoresQueryAndLimit) {
  const std::string content(1000, 'x');
  const auto snippet = stash_directly(content, " a note ");
  stash_directly("another xxxx");
  const SnippetToolOutcome outcome = run(
      "user_snippets_search", {{"id", " " + snippet.id + " "}, {"query", "nothing matches"}, {"limit", 0}});
  ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
  EXPECT_EQ(outcome.result_text, "Snippet `" + snippet.id + "`\nNote: a note\n" + content);
  EXPECT_EQ(outcome.result.body["snippetKind"], "load");
  EXPECT_EQ(outcome.result.body["hitCount"], 1);
  EXPECT_FALSE(outcome.result.body.contains("query"));
  EXPECT_EQ(
      records::to_json_value(outcome.observation),
      Json({{"kind", "user_snippets_search"}, {"snippetId", snippet.id}, {"mode", "id"}, {"hitCount", 1}}));

  // The listing shows the first 800 characters only.
  const SnippetToolOutcome listed = run("user_snippets_search", {{"query", "xxxxxxxx"}});
  ASSERT_FALSE(listed.error.has_value());
  EXPECT_NE(listed.result_text.find("## `" + snippet.id + "`\nNote: a note\n" + std::string(800, 'x')),
            std::string::npos);
  EXPECT_EQ(listed.result_text.find(std::string(801, 'x')), std::string::npos);
}

TEST_F(SnippetsTool, LoadFailsForUnknownAndHiddenSnippets) {
  const auto hidden = stash_directly("private", "", false);
  for (const std::string& id : {hidden.id, std::string("no-such-id")}) {
    const SnippetToolOutcome outcome = run("user_snippets_search", {{"id", id}, {"query", "q"}});
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(*outcome.error, "Snippet not found: " + id);
    EXPECT_EQ(outcome.result.body["snippetKind"], "load");
    EXPECT_EQ(outcome.result.body["snippetId"], id);
    EXPECT_FALSE(outcome.result.body.contains("hitCount"));
  }
}

TEST_F(SnippetsTool, SearchLimitIsClampedAndDefaultsToTwenty) {
  for (int i = 0; i < 55; ++i) stash_directly("entry " + std::to_string(i));
  stash_directly("hidden entry", "", false);
  struct Case {
    Json arguments;
    int listed;
  };
  const Case cases[] = {
      {{{"limit", 0}}, 1},      {{{"limit", 500}}, 50},    {{{"limit", "7"}}, 7},
      {Json::object(), 20},     {{{"limit", " 12 "}}, 12}, {{{"limit", -3}}, 1},
      {{{"limit", "abc"}}, 20}, {{{"limit", 2.9}}, 2},     {{{"query", "entry"}, {"limit", 60}}, 50},
  };
  for (const Case& c : cases) {
    const SnippetToolOutcome outcome = run("user_snippets_search", c.arguments);
    ASSERT_FALSE(outcome.error.has_value()) << c.arguments.dump();
    EXPECT_EQ(outcome.result.body["hitCount"], c.listed) << c.arguments.dump();
    EXPECT_EQ(records::to_json_value(outcome.observation)["hitCount"], c.listed) << c.arguments.dump();
    EXPECT_EQ(outcome.result_text.find("hidden entry"), std::string::npos);
  }
}

TEST_F(SnippetsTool, SearchTextsForNoneOneAndSeveralHits) {
  stash_directly("alpha one", "first note");
  stash_directly("alpha two");

  const SnippetToolOutcome none = run("user_snippets_search", {{"query", " zeta "}});
  ASSERT_FALSE(none.error.has_value());
  EXPECT_EQ(none.result_text, "No snippets matched \"zeta\".");
  EXPECT_EQ(none.result.body["hitCount"], 0);
  EXPECT_EQ(records::to_json_value(none.observation),
            Json({{"kind", "user_snippets_search"}, {"query", "zeta"}, {"mode", "search"}, {"hitCount", 0}}));
  EXPECT_EQ(snippet_summary_label(body_of(none.result.body)), "✓ Searched snippets: \"zeta\" — 0 snippets");

  const SnippetToolOutcome one = run("user_snippets_search", {{"query", "one"}});
  ASSERT_FALSE(one.error.has_value());
  EXPECT_TRUE(one.result_text.starts_with("Snippet search: \"one\" — 1 snippets\n\n## `")) << one.result_text;
  EXPECT_TRUE(one.result_text.ends_with("`\nNote: first note\nalpha one")) << one.result_text;
  EXPECT_EQ(snippet_summary_label(body_of(one.result.body)), "✓ Searched snippets: \"one\" — 1 snippet");

  const SnippetToolOutcome all = run("user_snippets_search", Json::object());
  ASSERT_FALSE(all.error.has_value());
  EXPECT_TRUE(all.result_text.starts_with("Snippet search: \"\" — 2 snippets")) << all.result_text;
  EXPECT_FALSE(all.result.body.contains("query"));
  EXPECT_EQ(snippet_summary_label(body_of(all.result.body)), std::nullopt);  // a search without a query has no label
}

TEST_F(SnippetsTool, ArgumentsOfTheWrongShapeReadAsNone) {
  const snippets::SnippetRecord kept = stash_directly("alpha kept");
  for (const Json& arguments : {Json::array({"content"}), Json("alpha"), Json{{"content", Json::array({"x"})}}}) {
    const SnippetToolOutcome outcome = run("user_snippets_stash", arguments);
    ASSERT_TRUE(outcome.error.has_value()) << arguments.dump();
    EXPECT_EQ(*outcome.error, "user_snippets_stash requires content.");
  }
  struct Case {
    Json arguments;
    std::string result;  // the result body
  };
  const std::vector<Case> cases = {
      {Json::array({kept.id}), "search"},
      {Json{{"id", 5}, {"query", true}, {"limit", Json::array()}}, "search"},
      {Json{{"id", "  " + kept.id + "  "}, {"query", " alpha "}, {"limit", "x"}}, "load"},
      {Json{{"query", " alpha "}, {"limit", nullptr}}, "search alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    const SnippetToolOutcome outcome = run("user_snippets_search", c.arguments);
    ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
    const std::string kind = outcome.result.body["snippetKind"];
    EXPECT_EQ(kind + (outcome.result.body.contains("query") ? " " + std::string(outcome.result.body["query"]) : ""),
              c.result);
    EXPECT_EQ(outcome.result.body["hitCount"], 1);
  }
}

TEST_F(SnippetsTool, AliasesChooseTheirOperation) {
  stash_directly("existing");
  struct Case {
    const char* name;
    const char* kind;
  };
  const Case cases[] = {{"housetools.user.read_snippet", "search"},
                        {"housetools.user.stash_snippet", "stash"},
                        {"UserTools_snippets_stash", "stash"},
                        {" user_snippets_stash ", "stash"},
                        {"", "search"},
                        {"something_else", "search"}};
  for (const Case& c : cases) {
    const SnippetToolOutcome outcome = run(c.name, {{"content", "new text"}});
    EXPECT_EQ(outcome.result.body["snippetKind"], c.kind) << c.name;
    EXPECT_FALSE(outcome.error.has_value()) << c.name;
  }
}

TEST_F(SnippetsTool, ADamagedLibraryIsSetAsideAndTheCallGoesOn) {
  std::filesystem::create_directories(folder());
  std::ofstream(folder() / "snippets.sqlite", std::ios::binary) << std::string(4096, 'z');
  const SnippetToolOutcome outcome = run("user_snippets_stash", {{"content", "survives"}});
  ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
  EXPECT_EQ(outcome.set_aside.size(), 1u);
  const SnippetToolOutcome found = run("user_snippets_search", {{"query", "survives"}});
  EXPECT_EQ(found.result.body["hitCount"], 1);
}

TEST_F(SnippetsTool, ALibraryThatCannotBeMadeFailsWithTheStoresMessage) {
  std::ofstream(dir_.path() / "data") << "a file where the folder should be";
  const SnippetToolOutcome outcome = run("user_snippets_search", {{"query", " q "}});
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_FALSE(outcome.error->empty());
  EXPECT_EQ(outcome.result.body["error"], *outcome.error);
  EXPECT_EQ(outcome.result.body["snippetKind"], "search");
  EXPECT_EQ(outcome.result.body["query"], "q");
  EXPECT_EQ(outcome.result.body["hitCount"], 0);
}

TEST(SnippetSummaryLabel, ByOperation) {
  const std::string long_query(100, 'q');
  struct Case {
    Json result;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {{{"snippetKind", "load"}, {"snippetId", " s1 "}}, "✓ Loaded snippet: s1"},
      {{{"snippetKind", "stash"}, {"snippetId", "s2"}}, "✓ Stashed snippet: s2"},
      {{{"snippetKind", "stash"}}, std::nullopt},
      {{{"snippetKind", "search"}, {"query", "q"}}, "✓ Searched snippets: \"q\""},
      {{{"snippetKind", "search"}, {"query", "q"}, {"hitCount", 7}},
       "✓ Searched snippets: \"q\" — 7 snippets"},
      {{{"snippetKind", "search"}, {"query", "q"}, {"hitCount", 1.5}}, "✓ Searched snippets: \"q\""},
      {{{"snippetKind", "search"}, {"query", long_query}, {"hitCount", 1}},
       "✓ Searched snippets: \"" + std::string(89, 'q') + "…\" — 1 snippet"},
      {{{"snippetKind", "other"}, {"snippetId", "x"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(snippet_summary_label(body_of(c.result)), c.label) << c.result.dump();
}


// A snippet call's result keeps its body as its answer, the same as read back from its members, so its
// receipt reads the same either way.
TEST(SnippetSummaryLabel, TheResultsAnswerIsItsBodyAsReadBack) {
  const ToolCall call{"s1", "user_snippets_search", "t1", Json::object()};
  struct Case {
    std::string_view operation;
    std::string_view id;
    std::string_view query;
    std::uint64_t hits;
    std::string_view content;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {kSnippetSearch, "", " login ", 0, "", std::nullopt},
      {kSnippetSearch, "", "q", 3, "a\nb", std::nullopt},
      {"load", " s9 ", "", 0, "body", std::nullopt},
      {"stash", "", "", 0, "", std::string("Stash needs content.")},
  };
  for (const Case& c : cases) {
    const ToolResult result = snippet_call_observation(call, c.operation, c.id, c.query, c.hits, c.content, c.error);
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<SnippetResultBody>(), nullptr) << c.operation;
    EXPECT_EQ(*result.answer_as<SnippetResultBody>(), body_of(read.body)) << c.operation;
    for (bool failed : {false, true}) {
      EXPECT_EQ(snippets_tool_family().receipt_lines(result, failed), snippets_tool_family().receipt_lines(read, failed))
          << c.operation;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
