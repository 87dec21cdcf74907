// Job entries and progress labels of research and analysis calls.

#include "agent/tools/shared/job_entries/tool_job_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(build_tool_event("c:0", "  q ", "running", c.answer, c.error), c.entry);
}

TEST(ToolJobEntries, CompletedCallGetsOneEntryPerQuery) {
  const std::vector<std::string> three{"a", "b", "c"};
  const std::vector<Json> entries = completed_tool_event("call_7", three, " brief ");
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i]["id"], "call_7:" + std::to_string(i));
    EXPECT_EQ(entries[i]["question"], three[i]);
    EXPECT_EQ(entries[i]["status"], "completed");
    EXPECT_EQ(entries[i]["answer"], "brief");
  }
  EXPECT_TRUE(completed_tool_event("call_7", {}, "brief").empty());
  const std::vector<std::string> one{"only"};
  const std::vector<Json> blank = completed_tool_event("c", one, "   ");
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_FALSE(blank[0].contains("answer"));
  EXPECT_FALSE(blank[0].contains("summary"));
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
