// Receipt lines read and narrowed here: seated paths, the truncation note.

#include "agent/receipts/receipt_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools::wire {
namespace {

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
