// The seated FILE sections of CURRENT VERSIONS blocks.

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::tools::wire {
namespace {

TEST(CurrentVersionsEntry, RendersSections) {
  struct Case {
    std::string name;
    Json block;
    std::optional<std::string> section;
  };
  const Case cases[] = {
      {"partial range",
       {{"path", "src\\app.ts"}, {"start", 1}, {"end", 120}, {"totalLines", 340}, {"content", "x"}},
       "###### FILE\nlines: 1-120 of 340 \u2014 PARTIAL FILE FOR BREVITY. CALL inspect_file.\nsourceFile: "
       "/src/app.ts\n"
       "```ts\nx\n```\n###### END FILE"},
      {"range to the end",
       {{"path", "a.ts"}, {"start", 1}, {"end", 340}, {"totalLines", 340}, {"content", "x"}},
       "###### FILE\nlines: 1-340 of 340\nsourceFile: /a.ts\n```ts\nx\n```\n###### END FILE"},
      {"no total",
       {{"path", "a.ts"}, {"start", 1}, {"end", 3}, {"content", "x"}},
       "###### FILE\nlines: 1-3\nsourceFile: /a.ts\n```ts\nx\n```\n###### END FILE"},
      {"end without start",
       {{"path", "a.ts"}, {"end", 3}, {"content", "x"}},
       "###### FILE\nsourceFile: /a.ts\n```ts\nx\n```\n###### END FILE"},
      {"start only",
       {{"path", "a.ts"}, {"start", 41}, {"content", "x"}},
       "###### FILE\nlines: 41\nsourceFile: /a.ts\n```ts\nx\n```\n###### END FILE"},
      {"complete file",
       {{"sourceFile", "README"}, {"completeFile", true}, {"content", "hi\r\n"}},
       "###### FILE\nlines: (FULL FILE REPRESENTED)\nsourceFile: /README\n```\nhi\n\n```\n###### END FILE"},
      {"complete empty file",
       {{"path", "x.JSON"}, {"complete_file", true}, {"content", "  \n"}},
       "###### FILE\nlines: (FULL FILE REPRESENTED) \u2014 file is empty\nsourceFile: "
       "/x.JSON\n```json\n\n```\n"
       "###### END FILE"},
      {"complete with range",
       {{"path", "a.rs"}, {"completeFile", true}, {"start", 1}, {"end", 2}, {"text", "a\nb"}},
       "###### FILE\nlines: 1-2 (FULL FILE REPRESENTED)\nsourceFile: /a.rs\n```\na\nb\n```\n###### END FILE"},
      {"numbers read as truncated floats",
       {{"path", "a.ts"}, {"start", 2.9}, {"end", 10.5}, {"totalLines", 20.0}, {"content", "x"}},
       "###### FILE\nlines: 2-10 of 20 \u2014 PARTIAL FILE FOR BREVITY. CALL inspect_file.\nsourceFile: /a.ts\n"
       "```ts\nx\n```\n###### END FILE"},
      {"a body ending in a newline",
       {{"path", "src/a.rs"}, {"content", "fn a() {}\n"}},
       "###### FILE\nsourceFile: /src/a.rs\n```\nfn a() {}\n\n```\n###### END FILE"},
      {"web research", {{"path", "a.ts"}, {"webResearch", true}, {"content", "x"}}, std::nullopt},
      {"terminal output", {{"path", "a.ts"}, {"terminalOutput", true}, {"content", "x"}}, std::nullopt},
      {"path not a string", {{"path", 1}, {"sourceFile", "a.ts"}}, std::nullopt},
      {"blank path", {{"path", " // "}}, std::nullopt},
      {"not an object", Json("a.ts"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(render_current_versions_entry(read_current_versions_block(c.block)), c.section) << c.name;
}

TEST(CurrentVersionsEntry, JoinsRenderedBlocks) {
  EXPECT_EQ(render_current_versions_blocks({}), std::nullopt);
  EXPECT_EQ(render_current_versions_blocks(read_current_versions_blocks(Json::array({Json{{"path", ""}}}))),
            std::nullopt);
  EXPECT_TRUE(read_current_versions_blocks(Json{{"path", "a.md"}}).empty()) << "not an array";
  const auto joined = render_current_versions_blocks(read_current_versions_blocks(Json::array(
      {Json{{"path", "a.md"}, {"content", "A"}}, Json{{"path", 2}}, Json{{"path", "b.sh"}, {"content", "B"}}})));
  EXPECT_EQ(joined,
            "###### FILE\nsourceFile: /a.md\n```md\nA\n```\n###### END FILE\n\n"
            "###### FILE\nsourceFile: /b.sh\n```sh\nB\n```\n###### END FILE");
}

}  // namespace
}  // namespace quorvex::tools::wire
