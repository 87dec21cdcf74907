// Finding, stripping, extracting and hanging seated file blocks, and the seated-file maps of messages.

#include "agent/current_versions/seated_file_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

std::string block(std::string_view path, std::string_view body = "x") {
  return "###### FILE\nlines: 1-1\nsourceFile: " + std::string(path) + "\n```ts\n" + std::string(body) +
         "\n```\n###### END FILE";
}

std::string stub(std::string_view path) {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n[Superseded by newer version below]\n###### END FILE";
}

llm::ProviderChatMessage message(std::string role, std::string content, std::optional<Json> map = std::nullopt,
                                 std::optional<std::uint8_t> slot = std::nullopt) {
  llm::ProviderChatMessage m;
  m.role = std::move(role);
  m.content = std::move(content);
  m.metadata = std::move(map);
  m.context_slot = slot;
  return m;
}

TEST(SeatedFileBlocks, FindsBlocksOnlyAtLineStarts) {
  const std::string a = block("src/a.ts");
  const std::string text = "prose ###### FILE not a block\n" + a + "\ntail";
  const std::vector<SeatedFileBlock> found = find_seated_file_blocks(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, text.find(a));
  EXPECT_EQ(found[0].end, text.find(a) + a.size());
  EXPECT_EQ(found[0].path, "/src/a.ts");

  // A header without an end marker ends the search: the block before it is found, nothing after.
  const std::string unended = block("one") + "\n###### FILE\nsourceFile: two\n" + block("three");
  const std::vector<SeatedFileBlock> partial = find_seated_file_blocks(unended);
  ASSERT_EQ(partial.size(), 2u);
  EXPECT_EQ(partial[0].path, "/one");
  // The second header runs to the next end marker, so it takes the first sourceFile line it holds.
  EXPECT_EQ(partial[1].path, "/two");
  EXPECT_TRUE(find_seated_file_blocks(block("a") + "\n###### FILE\nsourceFile: b\n").size() == 1);

  struct Case {
    std::string text;
    std::string path;
  };
  const std::vector<Case> paths = {
      {"###### FILE\nsourceFile: \\src\\a.ts \r\n###### END FILE", "/src/a.ts"},
      {"###### FILE\n  sourceFile:/x  \n###### END FILE", "/x"},
      {"###### FILE\nno path here\n###### END FILE", ""},
      {"###### FILE\nsourceFile: first\nsourceFile: second\n###### END FILE", "/first"},
      {"###### FILE sourceFile: inline ###### END FILE", ""},
  };
  for (const Case& c : paths) {
    const auto blocks = find_seated_file_blocks(c.text);
    ASSERT_EQ(blocks.size(), 1u) << c.text;
    EXPECT_EQ(blocks[0].path, c.path) << c.text;
  }
}

TEST(SeatedFileBlocks, StrippingLeavesOneBlankLineBetweenWhatRemains) {
  const std::string a = block("src/a.ts");
  const std::string b = block("src/b.ts");
  struct Case {
    std::string name, text;
    std::vector<std::string> paths;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"between prose", "before\n\n" + a + "\n\nafter", {"src/a.ts"}, "before\n\nafter"},
      {"tight between prose", "before\n" + a + "\nafter", {"src/a.ts"}, "before\n\nafter"},
      {"at the start", "\n" + a + "\n\n\nafter", {"src/a.ts"}, "after"},
      {"at the end", "before\n\n" + a + "\n", {"src/a.ts"}, "before"},
      {"only the named path", a + "\n\n" + b, {"\\src\\b.ts"}, a},
      {"two blocks", "x\n" + a + "\n" + b + "\ny", {"src/a.ts", "src/b.ts"}, "x\n\ny"},
      {"carriage returns stop the widening", "before\r\n" + a + "\r\nafter", {"src/a.ts"},
       "before\r\n\n\r\nafter"},
      {"no paths", a, {"  ", ""}, a},
      {"no match", a, {"src/c.ts"}, a},
      {"case matters", a, {"SRC/A.TS"}, a},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_seated_file_blocks(c.text, c.paths), c.expected) << c.name;
}

TEST(SeatedFileBlocks, ExtractsMatchingLineBlocks) {
  const std::string a = block("src/a.ts", "one");
  const std::string b = block("src/b.ts", "two");
  const std::string text = "intro\n" + a + "\nmiddle\n" + b + "\n###### FILE\nsourceFile: src/a.ts\nleft open";
  EXPECT_EQ(extract_seated_file_blocks(text, {"src/a.ts", "/src/b.ts"}), a + "\n\n" + b);
  EXPECT_EQ(extract_seated_file_blocks(text, {"src/b.ts"}), b);
  EXPECT_EQ(extract_seated_file_blocks(text, {"src/c.ts"}), std::nullopt);
  EXPECT_EQ(extract_seated_file_blocks(text, {}), std::nullopt);
  // Lines keep their own spacing; CR before LF is dropped; the last sourceFile line names the block.
  const std::string indented = "  ###### FILE \r\nsourceFile: old\r\n sourceFile: new \r\nbody\r\n###### END FILE  ";
  EXPECT_EQ(extract_seated_file_blocks(indented, {"new"}),
            "  ###### FILE \nsourceFile: old\n sourceFile: new \nbody\n###### END FILE  ");
  EXPECT_EQ(extract_seated_file_blocks(indented, {"old"}), std::nullopt);
  // A header inside an open block starts it again.
  const std::string restarted = "###### FILE\nsourceFile: lost\n###### FILE\nsourceFile: kept\n###### END FILE";
  EXPECT_EQ(extract_seated_file_blocks(restarted, {"kept"}), "###### FILE\nsourceFile: kept\n###### END FILE");
}

TEST(SeatedFileBlocks, HangingReplacesBlocksWithStubsOnce) {
  const std::string text = "a\n" + block("\\src\\a.ts") + "\nb\n" + block("src/b.ts") + "\nc";
  const std::string hung = hang_seated_file_blocks(text, {"src/a.ts"});
  EXPECT_EQ(hung, "a\n" + stub("/src/a.ts") + "\nb\n" + block("src/b.ts") + "\nc");
  EXPECT_EQ(hang_seated_file_blocks(hung, {"src/a.ts"}), hung);
  EXPECT_EQ(hang_seated_file_blocks(text, {"src/c.ts"}), text);
  EXPECT_EQ(hang_seated_file_blocks(text, {}), text);
  EXPECT_EQ(hang_seated_file_blocks(text, {"src/a.ts", "src/b.ts"}),
            "a\n" + stub("/src/a.ts") + "\nb\n" + stub("/src/b.ts") + "\nc");
}

TEST(SeatedFileMaps, CollectsPathsFromToolAndCurrentVersionsMessages) {
  const std::vector<llm::ProviderChatMessage> messages = {
      message("tool", block("from/text.ts")),
      message("tool", block("ignored/when/map.ts"), Json{{"\\mapped.ts", "fp1"}, {"  ", "x"}}),
      message("system", block("cv/a.ts"), std::nullopt, kCurrentVersionsSlot),
      message("assistant", block("quoted.ts")),
      message("user", block("user.ts")),
      message("tool", block("arrayed.ts"), Json::array({"not", "a", "map"})),
  };
  EXPECT_EQ(collect_seated_file_paths(messages),
            (std::set<std::string>{"/from/text.ts", "/mapped.ts", "/cv/a.ts", "/arrayed.ts"}));
  EXPECT_EQ(seated_paths_union({messages[0]}, {messages[2]}), (std::set<std::string>{"/from/text.ts", "/cv/a.ts"}));
  EXPECT_EQ(filter_unseated_paths({"/a.ts"}, {" a.ts", "b.ts", "\\b.ts", "", "/c.ts", " / "}),
            (std::vector<std::string>{"/b.ts", "/c.ts"}));
}

TEST(SeatedFileMaps, CollectsVersionsLaterOverEarlier) {
  const std::vector<llm::ProviderChatMessage> messages = {
      message("tool", "", Json{{"a.ts", " v1 "}, {"b.ts", "b1"}, {"c.ts", 3}}),
      message("assistant", "", Json{{"/a.ts", "v2"}, {"b.ts", "  "}, {"", "x"}}),
      message("tool", "", Json("not a map")),
  };
  EXPECT_EQ(collect_seated_file_versions(messages),
            (std::map<std::string, std::string>{{"/a.ts", "v2"}, {"/b.ts", "b1"}}));
}

TEST(SeatedFileMaps, UnseatingAndKeepingPruneTheMap) {
  llm::ProviderChatMessage m = message("tool", "", Json{{"a.ts", "1"}, {"\\b.ts", "2"}, {"c.ts", "3"}});
  unseat_paths(m, {"/b.ts", "zzz"});
  EXPECT_EQ(m.metadata, (Json{{"a.ts", "1"}, {"c.ts", "3"}}));
  unseat_paths(m, {"a.ts", "c.ts"});
  EXPECT_EQ(m.metadata, Json::object());

  llm::ProviderChatMessage k = message("tool", "", Json{{"a.ts", "1"}, {"b.ts", "2"}});
  keep_seated_paths(k, {"b.ts"});
  EXPECT_EQ(k.metadata, (Json{{"b.ts", "2"}}));
  keep_seated_paths(k, {});
  EXPECT_EQ(k.metadata, std::nullopt);

  llm::ProviderChatMessage plain = message("tool", "text", Json("kept as is"));
  unseat_paths(plain, {"a"});
  keep_seated_paths(plain, {});
  EXPECT_EQ(plain.metadata, Json("kept as is"));
}

}  // namespace
}  // namespace quorvex::tools
