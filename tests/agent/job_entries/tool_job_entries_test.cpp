// Job entries and progress labels of research and analysis calls.

#include "agent/job_entries/tool_job_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(ToolJobEntries, BuildsOneEntryWithTrimmedTexts) {
  struct Case {
    std::optional<std::string> answer;
    std::optional<std::string> error;
    Json entry;
  };
  const Case cases[] = {
      {" found ",
       std::nullopt,
       {{"id", "c:0"},
        {"question", "q"},
        {"query", "q"},
        {"status", "running"},
        {"answer", "found"},
        {"summary", "found"}}},
      {"  ", "  ", {{"id", "c:0"}, {"question", "q"}, {"query", "q"}, {"status", "running"}}},
      {std::nullopt,
       " timed out ",
       {{"id", "c:0"}, {"question", "q"}, {"query", "q"}, {"status", "failed"}, {"error", "timed out"}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(records::to_json_value(tool_job_entry("c:0", "  q ", "running", c.answer, c.error)), c.entry);
}

TEST(ToolJobEntries, CompletedCallGetsOneEntryPerQuery) {
  const std::vector<std::string> three{"a", "b", "c"};
  const std::vector<ToolJobEntry> entries = completed_tool_jobs("call_7", three, " brief ");
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i], (ToolJobEntry{"call_7:" + std::to_string(i), three[i], "completed", "brief", std::nullopt}));
  }
  EXPECT_EQ(records::write_json_text(entries[0]).value(),
            R"({"id":"call_7:0","question":"a","query":"a","status":"completed","answer":"brief","summary":"brief"})");
  EXPECT_TRUE(completed_tool_jobs("call_7", {}, "brief").empty());
  const std::vector<std::string> one{"only"};
  const std::vector<ToolJobEntry> blank = completed_tool_jobs("c", one, "   ");
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(records::to_json_value(blank[0]).dump(), R"({"id":"c:0","query":"only","question":"only","status":"completed"})");
}

TEST(ToolJobEntries, FaceProgressLabels) {
  struct Case {
    ToolKind kind;
    std::size_t count;
    const char* label;
  };
  const Case cases[] = {
      {ToolKind::WebResearch, 0, "Web search"},
      {ToolKind::WebResearch, 1, "Web search"},
      {ToolKind::WebResearch, 4, "Web search · 4"},
      {ToolKind::CodebaseResearch, 2, "Workspace research · 2"},
      {ToolKind::CodebaseResearch, 1, "Workspace research"},
      {ToolKind::Analysis, 5, "Glimmerod"},
      {ToolKind::Edit, 3, "Applying changes"},
      {ToolKind::Terminal, 0, "Terminal"},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_face_progress_label(c.kind, c.count), c.label);
}

TEST(ToolJobEntries, FinishedLabels) {
  const std::string long_query(100, 'q');
  struct Case {
    ToolKind kind;
    std::vector<std::string> queries;
    std::size_t jobs;
    std::string label;
  };
  const Case cases[] = {
      {ToolKind::WebResearch, {"a", "b", "c"}, 0, "Web search · 3"},
      {ToolKind::WebResearch, {"a", "b", "c"}, 3, "Web search · 3"},
      {ToolKind::WebResearch, {" rust async "}, 0, "Web search: rust async"},
      {ToolKind::WebResearch, {"a"}, 2, "Web search · 2"},
      {ToolKind::WebResearch, {long_query}, 1, "Web search: " + std::string(71, 'q') + "…"},
      {ToolKind::WebResearch, {}, 0, "Web search"},
      {ToolKind::WebResearch, {"  "}, 0, "Web search"},
      {ToolKind::CodebaseResearch, {"where is auth"}, 0, "Workspace research: where is auth"},
      {ToolKind::CodebaseResearch, {"x", "y"}, 0, "Workspace research · 2"},
      {ToolKind::Analysis, {"x", "y"}, 2, "Glimmerod complete"},
      {ToolKind::Analysis, {}, 0, "Glimmerod complete"},
      {ToolKind::Snippet, {"x"}, 0, "Snippets"},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_progress_label(c.kind, c.queries, c.jobs), c.label);
}

}  // namespace
}  // namespace quorvex::tools
