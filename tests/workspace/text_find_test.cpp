// Finding a text in a workspace's files: part of an identifier finds it, only
// files that hold the text are listed, each with its matching lines, under the
// workspace's ignore rules; the limit, the previews and the answer's shape.

#include "workspace/text_find.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/text.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using quorvex::testing::write_text;

struct Found {
  std::string path;
  std::uint64_t line;
  std::string preview;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.path << ":" << found.line << " " << found.preview;
}

class TextFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_);
  }

  std::vector<Found> find(const std::string& text, std::size_t limit = 40) {
    auto result = find_text_in_workspace(root_, text, limit);
    EXPECT_TRUE(result.ok()) << result.error();
    std::vector<Found> found;
    if (!result.ok()) return found;
    truncated_ = result->truncated;
    searched_ = result->searched_files;
    for (const TextFindLine& line : result->lines) found.push_back({line.path, line.line, line.preview});
    return found;
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  bool truncated_ = false;
  std::uint64_t searched_ = 0;
};

TEST_F(TextFindTest, PartOfAnIdentifierFindsTheFilesThatHoldItAndNoOthers) {
  write_text(root_ / "src/billing/invoice.ts",
             "import { round } from './round';\n\nexport const total_value_cents = round(4200);\n");
  write_text(root_ / "src/report.py", "def summary(order):\n    return order.total_value_cents / 100\n");
  // Files a ranking by words would offer: the words apart, an importer, a name that mentions them.
  write_text(root_ / "src/totals.ts", "const total = 1;\nconst value = total + 1;\n// total value\n");
  write_text(root_ / "src/checkout.ts", "import { total } from './billing/invoice';\n");
  write_text(root_ / "total_value.md", "Notes on totals.\n");
  // Files the search must not read: ignored, generated, binary.
  write_text(root_ / ".gitignore", "out/\n");
  write_text(root_ / "out/copy.ts", "export const total_value_cents = 1;\n");
  write_text(root_ / "node_modules/pkg/index.js", "total_value_cents\n");
  write_text(root_ / "data.bin.ts", std::string("total_value_cents\0", 18));
  write_text(root_ / "logo.png", "total_value_cents");

  const std::vector<Found> expected{
      {"/src/billing/invoice.ts", 3, "export const total_value_cents = round(4200);"},
      {"/src/report.py", 2, "return order.total_value_cents / 100"},
  };
  EXPECT_EQ(find("total_value"), expected);
  EXPECT_FALSE(truncated_);
  EXPECT_EQ(find("TOTAL_Value"), expected);  // ASCII letters without case
  EXPECT_EQ(find("value_cents / 1"), std::vector<Found>{expected[1]});  // spaces and signs as they stand
  EXPECT_TRUE(find("total_value_dollars").empty());
}

TEST_F(TextFindTest, EveryMatchingLineOnceWithItsNumber) {
  write_text(root_ / "a.txt", "x\r\nneedle and needle\r\n\r\nno\r\n  Needle  \r\nneedle");
  write_text(root_ / "b/c.txt", "needle\n");
  const std::vector<Found> expected{
      {"/a.txt", 2, "needle and needle"},
      {"/a.txt", 5, "Needle"},
      {"/a.txt", 6, "needle"},
      {"/b/c.txt", 1, "needle"},
  };
  EXPECT_EQ(find("needle"), expected);
  EXPECT_EQ(searched_, 2u);
}

TEST_F(TextFindTest, TextsThatFindNothing) {
  write_text(root_ / "a.txt", "one\ntwo\n");
  for (const std::string text : {"", "one\ntwo", "\n", "three"}) {
    EXPECT_TRUE(find(text).empty()) << text;
  }
  EXPECT_EQ(find(" ").size(), 0u);
  EXPECT_EQ(find("o").size(), 2u);
}

TEST_F(TextFindTest, TheLimitKeepsTheFirstLinesAndSaysWhenMoreHoldTheText) {
  std::string lines;
  for (int i = 0; i < 250; ++i) lines += "hit " + std::to_string(i) + "\n";
  write_text(root_ / "many.txt", lines);
  write_text(root_ / "z.txt", "hit\n");
  struct Case {
    std::size_t limit;
    std::size_t kept;
    bool truncated;
  };
  for (const Case& c : {Case{40, 40, true}, Case{0, 40, true}, Case{1, 1, true}, Case{251, 200, true},
                        Case{1000, 200, true}}) {
    const std::vector<Found> found = find("hit", c.limit);
    ASSERT_EQ(found.size(), c.kept) << c.limit;
    EXPECT_EQ(truncated_, c.truncated) << c.limit;
    EXPECT_EQ(found.back().line, c.kept) << c.limit;
  }
  write_text(root_ / "many.txt", "hit\nhit\n");
  EXPECT_EQ(find("hit", 3).size(), 3u);
  EXPECT_FALSE(truncated_);  // exactly as many as the limit
  EXPECT_EQ(find("hit", 2).size(), 2u);
  EXPECT_TRUE(truncated_);
}

TEST_F(TextFindTest, TheAnswerIsTheSameOnAnyNumberOfThreads) {
  // Hits spread unevenly over many files, a few files with many, some without any.
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (int line = 0; line < (i % 7 == 0 ? 30 : 3); ++line) text += line % 2 == i % 2 ? "miss\n" : "Hit here\n";
    write_text(root_ / ("d" + std::to_string(i % 13)) / ("f" + std::to_string(i) + ".txt"), text);
  }
  std::string text = "hit";
  const auto lines = [&](std::size_t limit, std::size_t threads) {
    auto result = find_text_in_workspace(root_, text, limit, threads);
    EXPECT_TRUE(result.ok());
    std::vector<std::string> out;
    for (const TextFindLine& line : result->lines) out.push_back(line.path + ":" + std::to_string(line.line));
    out.push_back(result->truncated ? "truncated" : "whole");
    return out;
  };
  for (std::size_t limit : {1u, 40u, 200u}) {
    const std::vector<std::string> alone = lines(limit, 1);
    EXPECT_EQ(alone.back(), "truncated") << limit;
    for (std::size_t threads : {2u, 3u, 8u}) EXPECT_EQ(lines(limit, threads), alone) << limit << " " << threads;
  }
  text = "rare";
  // A rare text: every file is read on every thread count, and the same three lines answer.
  for (const char* file : {"d12/f12.txt", "d5/f200.txt", "a.txt"}) write_text(root_ / file, "rare\n");
  const std::vector<std::string> rare = lines(40, 1);
  EXPECT_EQ(rare, (std::vector<std::string>{"/a.txt:1", "/d12/f12.txt:1", "/d5/f200.txt:1", "whole"}));
  for (std::size_t threads : {2u, 8u}) EXPECT_EQ(lines(40, threads), rare) << threads;
}

TEST_F(TextFindTest, LongLinesShowTheMatchWithValidText) {
  const std::string before(1000, 'a');
  const std::string after(1000, 'b');
  EXPECT_EQ(text_find_preview("  short line \t", 2), "short line");
  const std::string cut = text_find_preview(before + "needle" + after, 1000);
  EXPECT_NE(cut.find("needle"), std::string::npos);
  EXPECT_EQ(cut.rfind("…", 0), 0u);
  EXPECT_EQ(cut.substr(cut.size() - std::string("…").size()), "…");
  EXPECT_LE(cut.size(), kTextFindPreviewBytes + 2 * std::string("…").size());
  EXPECT_EQ(text_find_preview("needle" + after, 0).rfind("needle", 0), 0u);  // nothing cut before
  // Cuts never split a character, wherever the match sits among two-byte characters.
  std::string wide;
  for (int i = 0; i < 400; ++i) wide += "é";
  for (std::size_t match : {0u, 1u, 61u, 400u, 799u}) {
    const std::string preview = text_find_preview(wide, match);
    EXPECT_TRUE(is_valid_utf8(preview)) << match;
    EXPECT_LE(preview.size(), kTextFindPreviewBytes + 2 * std::string("…").size()) << match;
  }
  write_text(root_ / "min.js", before + "needle" + after + "\nlast needle\n");
  const std::vector<Found> found = find("NEEDLE");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].preview.find("needle"), std::string::npos);
  EXPECT_EQ(found[1], (Found{"/min.js", 2, "last needle"}));
  write_text(root_ / "bad.txt", "needle \xff\xfe end\n");
  for (const Found& line : find("needle")) EXPECT_TRUE(is_valid_utf8(line.preview)) << line.path;
}

TEST_F(TextFindTest, AnswerShape) {
  TextFindResult result;
  result.lines.push_back({"/src/a.ts", 12, "const total_value_cents = 1;"});
  result.searched_files = 3;
  result.truncated = true;
  EXPECT_EQ(OrderedJson(result).dump(),
            R"({"blocks":[{"id":"/src/a.ts:12","path":"/src/a.ts","start":12,"end":12,)"
            R"("preview":"const total_value_cents = 1;"}],"searchedFiles":3,"truncated":true})");
}

TEST_F(TextFindTest, AMissingRootFails) {
  EXPECT_FALSE(find_text_in_workspace(root_ / "gone", "x", 40).ok());
}

}  // namespace
}  // namespace quorvex::workspace
