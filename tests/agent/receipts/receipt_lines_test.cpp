// Receipt lines built and narrowed here: research and Glimmerod lines, seated paths, the truncation note.

#include "agent/receipts/receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools::wire {
namespace {

// The lines of results given as JSON, read as the receipt summary reads them.
ReceiptLine research_line_of(const Json& result) {
  return research_receipt_line(read_tool_input_or_empty<ResearchReceiptResult>(result));
}
ReceiptLine analysis_line_of(const Json& result) {
  return rerireda_receipt_line(read_tool_input_or_empty<AnalysisReceiptResult>(result));
}

TEST(ReceiptLines, ResearchLines) {
  const ReceiptLine line = research_line_of({{"queries", Json::array({" a ", " ", 3, "b"})},
                                                  {"query", "q"},
                                                  {"content", " "},
                                                  {"displayResult", " shown "}});
  const auto* researched = std::get_if<receipt::Researched>(&line);
  ASSERT_NE(researched, nullptr);
  EXPECT_EQ(researched->queries, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(researched->detail, "shown");
  EXPECT_EQ(researched->detail_level, kShownContentLevel);

  const ReceiptLine single = research_line_of({{"queries", Json::array({" "})}, {"query", " q "}});
  ASSERT_TRUE(std::holds_alternative<receipt::Researched>(single));
  EXPECT_EQ(std::get<receipt::Researched>(single).queries, std::vector<std::string>{"q"});

  EXPECT_TRUE(std::holds_alternative<receipt::NothingToReport>(
      research_line_of({{"queries", Json::array({" ", 4})}, {"query", ""}})));
}

TEST(ReceiptLines, GlimmerodLines) {
  struct Case {
    Json result;
    std::string overview;
    std::optional<std::uint64_t> count;
    std::string detail;
  };
  const Case cases[] = {
      {Json::object(), "_glimmerod_blueprints/OVERVIEW.md", std::nullopt, ""},
      {{{"path", " p.md "}, {"fileCount", 12}, {"content", " c "}}, "p.md", 12, "c"},
      {{{"overviewPath", "o.md"}, {"path", "p.md"}, {"fileCount", -1}, {"displayResult", "d"}},
       "o.md",
       std::nullopt,
       "d"},
      {{{"fileCount", 2.5}}, "_glimmerod_blueprints/OVERVIEW.md", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const ReceiptLine line = analysis_line_of(c.result);
    const auto& observed = std::get<receipt::AnalysisSummary>(line);
    EXPECT_EQ(observed.summary, c.overview) << c.result.dump();
    EXPECT_EQ(observed.file_count, c.count) << c.result.dump();
    EXPECT_EQ(observed.detail, c.detail) << c.result.dump();
    EXPECT_EQ(observed.detail_level, kShownContentLevel);
  }
}

TEST(ReceiptLines, CollectsSeatedPaths) {
  const std::vector<ReceiptLine> lines = {
      receipt::Edited{{"/src/a.ts", "src\\a.ts", "src/b.ts"}}, receipt::Researched{{"q"}, "", 0},
      receipt::ReadIntoCurrentVersions{{" c.ts "}}, receipt::TerminalSeatedPaths{{"src/b.ts", "d.ts"}}};
  EXPECT_EQ(collect_tool_call_paths(lines),
            (std::vector<std::string>{"/src/a.ts", "/src/b.ts", "/c.ts", "/d.ts"}));
  EXPECT_EQ(collect_tool_call_paths({receipt::Created{{" ", "/"}}, receipt::QueryPaths{{"q.ts"}}}),
            std::nullopt);
}

TEST(ReceiptLines, DropsPathsThatLeave) {
  terminal::ToolchainRecord node;
  node.language = "node";
  terminal::ToolchainRecord rust;
  rust.language = "rust";
  brain::FileCheckEntry kept_check{"src/a.ts", "node_check", "node check", true, ""};
  brain::FileCheckEntry gone_check{"src/b.ts", "node_check", "node check", true, ""};
  std::vector<ReceiptLine> lines = {
      receipt::Edited{{"src/a.ts", "src/b.ts"}}, receipt::ArchitectureFileChecks{{kept_check, gone_check}},
      receipt::ArchitectureToolchains{{node, rust}}, receipt::Researched{{"q"}, "d", 4}};
  drop_paths_from_tool_calls(lines, {"\\src\\a.ts"});
  EXPECT_EQ(std::get<receipt::Edited>(lines[0]).paths, std::vector<std::string>{"src/a.ts"});
  ASSERT_EQ(std::get<receipt::ArchitectureFileChecks>(lines[1]).checks.size(), 1u);
  EXPECT_EQ(std::get<receipt::ArchitectureFileChecks>(lines[1]).checks[0].path, "src/a.ts");
  ASSERT_EQ(std::get<receipt::ArchitectureToolchains>(lines[2]).toolchains.size(), 1u);
  EXPECT_EQ(std::get<receipt::ArchitectureToolchains>(lines[2]).toolchains[0].language, "node");
  EXPECT_EQ(std::get<receipt::Researched>(lines[3]).queries, std::vector<std::string>{"q"});

  std::vector<ReceiptLine> styles = {receipt::ArchitectureToolchains{{node, rust}}};
  drop_paths_from_tool_calls(styles, {"a.css", "b.css"});
  EXPECT_TRUE(std::get<receipt::ArchitectureToolchains>(styles[0]).toolchains.empty());

  std::vector<ReceiptLine> none = {receipt::Created{{"a"}}};
  drop_paths_from_tool_calls(none, {" "});
  EXPECT_TRUE(std::get<receipt::Created>(none[0]).paths.empty());
}

TEST(ReceiptLines, TruncationNotes) {
  std::map<std::string, std::vector<ReceiptLine>> lines = {
      {"write", {receipt::Created{{"a.ts"}}}},
      {"read", {receipt::ReadIntoCurrentVersions{{"b.ts"}}}},
      {"unflagged", {receipt::Edited{{"c.ts"}}}},
      {"empty edit", {receipt::Edited{{}}}},
  };
  const std::vector<SalvagedCallMark> calls = {
      {"write", true}, {"read", true}, {"unflagged", false}, {"empty edit", true}, {"missing", true}};
  attach_truncation_notes(lines, calls);
  attach_truncation_notes(lines, calls);
  ASSERT_EQ(lines["write"].size(), 2u);
  EXPECT_EQ(std::get<receipt::PlainText>(lines["write"][1]).text, kTransportTruncationNote);
  EXPECT_EQ(kTransportTruncationNote.size(), 148u);
  EXPECT_EQ(lines["read"].size(), 1u);
  EXPECT_EQ(lines["unflagged"].size(), 1u);
  EXPECT_EQ(lines["empty edit"].size(), 1u);
  EXPECT_EQ(lines.count("missing"), 0u);
}

}  // namespace
}  // namespace quorvex::tools::wire
