// Gitignore patterns: wildcards, anchoring, folder-only patterns, negation and escapes.

#include "workspace/gitignore_matcher.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace quorvex::workspace {
namespace {

TEST(WorkspaceWildmatch, Globs) {
  struct Case {
    const char* glob;
    const char* text;
    bool match;
  };
  const std::vector<Case> cases = {
      {"*.log", "a.log", true},  {"*.log", "dir/a.log", false}, {"a?c", "abc", true},
      {"a?c", "a/c", false},     {"**/foo", "foo", true},       {"**/foo", "a/b/foo", true},
      {"a/**/b", "a/b", true},   {"a/**/b", "a/x/y/b", true},   {"a/**", "a/x/y", true},
      {"a/**", "a", false},      {"a**b", "axxb", true},        {"a**b", "ax/b", false},
      {"[a-c]x", "bx", true},    {"[!a-c]x", "bx", false},      {"[!a-c]x", "dx", true},
      {"\\*x", "*x", true},      {"\\*x", "ax", false},         {"[ab", "[ab", false},
      {"Build", "build", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildmatch(c.glob, c.text), c.match) << c.glob << " ~ " << c.text;
}

GitignoreMatcher matcher_of(std::initializer_list<const char*> lines) {
  GitignoreMatcher matcher;
  for (const char* line : lines) matcher.add_line(line);
  return matcher;
}

TEST(WorkspaceGitignore, AnchoringFoldersAndLastMatchWins) {
  const GitignoreMatcher m = matcher_of(
      {"# comment", "", "*.log", "!keep.log", "/top.txt", "out/", "docs/*.md", "\\#hash", "trail   "});
  EXPECT_EQ(m.matched("x/a.log", false), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("x/keep.log", false), IgnoreMatch::Whitelist);
  EXPECT_EQ(m.matched("top.txt", false), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("sub/top.txt", false), IgnoreMatch::None);
  EXPECT_EQ(m.matched("a/out", true), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("a/out", false), IgnoreMatch::None);
  EXPECT_EQ(m.matched("docs/a.md", false), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("x/docs/a.md", false), IgnoreMatch::None);
  EXPECT_EQ(m.matched("#hash", false), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("trail", false), IgnoreMatch::Ignore);
  EXPECT_EQ(m.matched("", true), IgnoreMatch::None);
  EXPECT_TRUE(matcher_of({"#only", "   "}).empty());
}

}  // namespace
}  // namespace quorvex::workspace
