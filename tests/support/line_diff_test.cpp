// Changed-line counts and the rendered line diff.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/line_diff.h"

namespace quorvex::support {
namespace {

TEST(LineDiff, CountsAndRendersPositionByPosition) {
  struct Case {
    std::string old_text, new_text;
    ChangedLines counts;
  } cases[] = {
      {"a\nb", "a\nc\nd", {2, 1}}, {"same\n", "same\n", {0, 0}},
      {"", "x", {1, 1}},            // the empty text is one empty line
      {"a\r\nb", "a\nb", {1, 1}},   // carriage returns belong to the line
      {"a\nb", "x\na\nb", {3, 2}},  // no alignment
      {"a\nb\nc", "a\nB", {1, 2}},
      {"x\ny", "", {1, 2}},
      {"a\n", "a", {0, 1}},  // a final line feed leaves a last empty line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_changed_lines(c.old_text, c.new_text), c.counts) << c.old_text << " -> " << c.new_text;
  }
  EXPECT_EQ(render_line_diff("a", "b", "/f.txt"), "--- a/f.txt\n+++ b/f.txt\n-a\n+b");
  EXPECT_EQ(render_line_diff("k\nold\ngone", "k\nnew", "/g"), "--- a/g\n+++ b/g\n k\n-old\n+new\n-gone");
  EXPECT_EQ(render_line_diff("x\ny", "", "/gone.txt"), "--- a/gone.txt\n+++ b/gone.txt\n-x\n+\n-y");
  EXPECT_EQ(render_line_diff("a\nb", "a\nc\nd", "/f"), "--- a/f\n+++ b/f\n a\n-b\n+c\n+d");
}

TEST(LineDiff, ChangedRunLiesBetweenTheCommonHeadAndTail) {
  struct Case {
    std::string old_text, new_text;
    std::size_t head;
    std::vector<std::string> removed, added;
  } cases[] = {
      {"a\nb\nc", "a\nB\nc", 1, {"b"}, {"B"}},
      {"a\nb\nc\n", "a\nc\n", 1, {"b"}, {}},
      {"x\nx", "x\nx\nx", 2, {}, {"x"}},  // the tail never reaches into the head
      {"", "x\n", 0, {}, {"x"}},
      {"x\ny", "", 0, {"x", "y"}, {""}},  // the empty text is one empty line
      {"a\r\nb", "a\nb", 0, {"a\r"}, {"a"}},
      {"a\nb\nc\nd", "a\nX\nY\nd", 1, {"b", "c"}, {"X", "Y"}},
      {"same", "same", 1, {}, {}},
  };
  const auto lines_of_run = [](std::string_view run, std::size_t count) {
    std::vector<std::string> lines;
    for_each_run_line(run, count, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
  };
  for (const Case& c : cases) {
    const ChangedLineRun run = changed_line_run(c.old_text, c.new_text);
    EXPECT_EQ(run.head, c.head) << c.old_text << " -> " << c.new_text;
    EXPECT_EQ(lines_of_run(run.removed, run.removed_lines), c.removed) << c.old_text << " -> " << c.new_text;
    EXPECT_EQ(lines_of_run(run.added, run.added_lines), c.added) << c.old_text << " -> " << c.new_text;
  }
}

}  // namespace
}  // namespace quorvex::support
