// Changed-line counts and the rendered line diff.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quorvex::support
