// The normal forms of workspace path texts and of line breaks, over the same tricky texts: each column
// is one form, and the columns show where the forms part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/path_forms.h"
#include "paths/path_rules.h"
#include "support/line_endings.h"

namespace quorvex {
namespace {

struct PathFormRow {
  std::string input;
  std::string folded;            // backslashes as "/", nothing else
  std::string relative;          // trimmed, folded, no leading "/"
  std::string rooted;            // trimmed, folded, one leading "/"; "/" for nothing left
  std::string untrimmed_rooted;  // as rooted, white space kept
  std::string rooted_or_empty;   // as rooted, but empty for nothing left
  std::string rooted_no_trail;   // as rooted, trailing "/" dropped; empty for a blank text
  std::string pairs_merged;      // as rooted, each non-overlapping "//" made "/"
};

const std::vector<PathFormRow>& path_form_rows() {
  static const std::vector<PathFormRow> rows = {
      {"a\\b", "a/b", "a/b", "/a/b", "/a/b", "/a/b", "/a/b", "/a/b"},
      {"./a", "./a", "./a", "/./a", "/./a", "/./a", "/./a", "/./a"},
      {"a//b", "a//b", "a//b", "/a//b", "/a//b", "/a//b", "/a//b", "/a/b"},
      {"a///b", "a///b", "a///b", "/a///b", "/a///b", "/a///b", "/a///b", "/a//b"},
      {"a/", "a/", "a/", "/a/", "/a/", "/a/", "/a", "/a/"},
      {"/", "/", "", "/", "/", "", "/", "/"},
      {"", "", "", "/", "/", "", "", "/"},
      {"   ", "   ", "", "/", "/   ", "", "", "/"},
      {"..", "..", "..", "/..", "/..", "/..", "/..", "/.."},
      {"C:\\x", "C:/x", "C:/x", "/C:/x", "/C:/x", "/C:/x", "/C:/x", "/C:/x"},
      {"\xC3\xBC/\xC3\xB1.ts", "\xC3\xBC/\xC3\xB1.ts", "\xC3\xBC/\xC3\xB1.ts", "/\xC3\xBC/\xC3\xB1.ts",
       "/\xC3\xBC/\xC3\xB1.ts", "/\xC3\xBC/\xC3\xB1.ts", "/\xC3\xBC/\xC3\xB1.ts", "/\xC3\xBC/\xC3\xB1.ts"},
      {"a.ts  ", "a.ts  ", "a.ts", "/a.ts", "/a.ts  ", "/a.ts", "/a.ts", "/a.ts"},
      {"  \\\\src\\a.ts ", "  //src/a.ts ", "src/a.ts", "/src/a.ts", "/  //src/a.ts ", "/src/a.ts", "/src/a.ts",
       "/src/a.ts"},
      {"//a///b//", "//a///b//", "a///b//", "/a///b//", "/a///b//", "/a///b//", "/a///b", "/a//b/"},
  };
  return rows;
}

TEST(PathForms, FoldedSlashes) {
  for (const PathFormRow& row : path_form_rows()) {
    EXPECT_EQ(paths::forward_slashes(row.input), row.folded) << row.input;
  }
}

TEST(PathForms, RelativeForm) {
  for (const PathFormRow& row : path_form_rows()) {
    EXPECT_EQ(paths::relative_path_form(row.input), row.relative) << row.input;
  }
}

TEST(PathForms, RootedForms) {
  for (const PathFormRow& row : path_form_rows()) {
    EXPECT_EQ(paths::rooted_path_form(row.input), row.rooted) << row.input;
    EXPECT_EQ(paths::untrimmed_rooted_path_form(row.input), row.untrimmed_rooted) << row.input;
    EXPECT_EQ(paths::rooted_path_form_or_empty(row.input), row.rooted_or_empty) << row.input;
    EXPECT_EQ(paths::rooted_path_form_without_trailing_slashes(row.input), row.rooted_no_trail) << row.input;
    EXPECT_EQ(paths::rooted_path_form_merging_slash_pairs(row.input), row.pairs_merged) << row.input;
  }
}

TEST(LineBreakForms, CrLfPairsBecomeLineFeeds) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", ""},           {"a\r\nb", "a\nb"},   {"\r\r\n", "\r\n"},          {"\r", "\r"},
      {"\n\r", "\n\r"},   {"a\r\n\r\n", "a\n\n"}, {"\r\n\n", "\n\n"},         {"x\r", "x\r"},
      {"\r\n\r", "\n\r"}, {"\xC3\xBC\r\n", "\xC3\xBC\n"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(normalize_crlf(input), expected) << input;
  }
}

}  // namespace
}  // namespace quorvex
