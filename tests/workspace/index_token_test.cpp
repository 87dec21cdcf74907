#include "workspace/index_token.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {

namespace fs = std::filesystem;

TEST(WorkspaceIndexToken, ConcernTokenRule) {
  std::vector<std::string> tokens;
  for (const char* word : {" `Foo` ", "/src", "a", "of", "JSON", "\"'Bar'\"", "x", "foo", "  ` /Lib ` ",
                           "UNDEFINED", "caf\xc3\x89"}) {
    push_concern_token(tokens, word);
  }
  // Slashes go before the last trim, so " /Lib " inside backquotes keeps its slash.
  EXPECT_EQ(tokens, (std::vector<std::string>{"foo", "src", "bar", "/lib", "caf\xc3\x89"}));

  std::vector<std::string> long_ones;
  push_concern_token(long_ones, std::string(255, 'q'));
  push_concern_token(long_ones, std::string(256, 'r'));
  EXPECT_EQ(long_ones, (std::vector<std::string>{std::string(255, 'q')}));
}

TEST(WorkspaceIndexToken, ListStopsAtSixtyFourTokens) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 65; ++i) push_concern_token(tokens, "word" + std::to_string(i));
  ASSERT_EQ(tokens.size(), 64u);
  EXPECT_EQ(tokens.back(), "word63");
}

TEST(WorkspaceIndexToken, ImportSpecifiersAndUnseenTexts) {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
  for (const std::string& text : {std::string("ab"), std::string("abc"), std::string(240, 'x'),
                                  std::string(241, 'y'), std::string("abc")}) {
    push_import_specifier(list, seen, text);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"abc", std::string(240, 'x')}));

  std::vector<std::string> texts;
  std::unordered_set<std::string> texts_seen;
  for (const char* text : {"b", "a", "b", "c", "a"}) push_unseen(texts, texts_seen, text);
  EXPECT_EQ(texts, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(WorkspaceIndexToken, TakeDistinctByPath) {
  struct Entry {
    std::string path;
    int id;
  };
  const std::vector<Entry> entries = {
      {"src/a.ts", 1}, {"  src/a.ts ", 2}, {"  ", 3}, {"b.ts", 4}, {"c.ts", 5}};
  std::unordered_set<std::string> seen;
  auto taken = take_distinct_by_path(entries, seen, 2, [](const Entry& e) { return e.path; });
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, 1);
  EXPECT_EQ(taken[1].id, 4);
}

TEST(WorkspaceIndexToken, ExistingPromptPathsStayInsideTheRoot) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "w";
  fs::create_directories(root / "src");
  std::ofstream(root / "src" / "a.ts") << "x";
  std::ofstream(dir.path() / "outside.txt") << "x";
  fs::create_symlink(dir.path() / "outside.txt", root / "leak.txt");

  std::vector<std::string> list;
  for (const char* path :
       {"/src/a.ts", "src/a.ts", "src/missing.ts", "../outside.txt", "leak.txt", "///src"}) {
    push_existing_prompt_path(root, list, path);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"src/a.ts", "src"}));
}

TEST(WorkspaceIndexToken, GlimmerodErrorTexts) {
  const std::error_code error = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(glimmerod_create_error("/x/a.zip", error),
            "glimmerod.analyze: create /x/a.zip: " + error.message());
  EXPECT_EQ(glimmerod_extract_error("/x/b", error), "glimmerod.analyze: extract /x/b: " + error.message());
}

}  // namespace
}  // namespace quorvex::workspace
