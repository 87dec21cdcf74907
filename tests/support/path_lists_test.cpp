// The path list routines: one result per input path, in order.

#include "support/path_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

struct PathCase {
  std::string input;
  std::string relative;  // normalize_rel_path
  std::string parent;    // parent_folders
  std::string name;      // file_names_and_stems: name
  std::string stem;      // file_names_and_stems: stem
};

TEST(PathLists, EachRoutineGivesOneResultPerPathInOrder) {
  const std::vector<PathCase> cases = {
      {"src/app/main.ts", "src/app/main.ts", "src/app", "main.ts", "main"},
      {"  \\src\\lib\\util.rs ", "src/lib/util.rs", "src/lib", "  \\src\\lib\\util.rs ", "  \\src\\lib\\util"},
      {"///README.md", "README.md", "", "README.md", "README"},
      {"main.c", "main.c", "", "main.c", "main"},
      {"   ", "", "", "   ", "   "},
      {"", "", "", "", ""},
      {"pkg/archive.tar.gz", "pkg/archive.tar.gz", "pkg", "archive.tar.gz", "archive.tar"},
      {"cfg/.eslintrc", "cfg/.eslintrc", "cfg", ".eslintrc", ".eslintrc"},
      {"cfg/.eslintrc.json", "cfg/.eslintrc.json", "cfg", ".eslintrc.json", ".eslintrc"},
      {"docs/", "docs/", "docs", "", ""},
      {"Makefile", "Makefile", "", "Makefile", "Makefile"},
  };
  std::vector<std::string> inputs;
  for (const PathCase& c : cases) inputs.push_back(c.input);
  const std::vector<std::string> relative = normalize_rel_paths(inputs);
  const std::vector<std::string> parents = parent_folders(inputs);
  const std::vector<FileNameAndStem> names = file_names_and_stems(inputs);
  ASSERT_EQ(relative.size(), cases.size());
  ASSERT_EQ(parents.size(), cases.size());
  ASSERT_EQ(names.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("input \"" + cases[i].input + "\"");
    EXPECT_EQ(relative[i], cases[i].relative);
    EXPECT_EQ(parents[i], cases[i].parent);
    EXPECT_EQ(names[i].name, cases[i].name);
    EXPECT_EQ(names[i].stem, cases[i].stem);
  }
}

TEST(PathLists, SlashesForBackslashesKeepsTheLength) {
  EXPECT_EQ(slashes_for_backslashes("a\\b\\\\c/d"), "a/b//c/d");
  EXPECT_EQ(slashes_for_backslashes(" \\ "), " / ");
  EXPECT_EQ(slashes_for_backslashes(""), "");
}

TEST(PathLists, FirstRankedEntriesCopiesAtMostTheLimit) {
  const std::vector<std::string> ranked = {"a", "b", "c"};
  EXPECT_EQ(first_ranked_entries(ranked, 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(first_ranked_entries(ranked, 40), ranked);
  EXPECT_TRUE(first_ranked_entries(ranked, 0).empty());
  EXPECT_TRUE(first_ranked_entries(std::vector<std::string>{}, 5).empty());
}

TEST(PathLists, EntriesAtPositionsClampsToTheLastEntry) {
  const std::vector<std::string> entries = {"x", "y", "z"};
  EXPECT_EQ(entries_at_positions(entries, {2, 0, 1, 3, 99}),
            (std::vector<std::string>{"z", "x", "y", "z", "z"}));
  EXPECT_TRUE(entries_at_positions(entries, {}).empty());
  EXPECT_TRUE(entries_at_positions(std::vector<std::string>{}, {0, 4}).empty());
}

}  // namespace
}  // namespace quorvex
