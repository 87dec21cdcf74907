#include "brain/query_block_records.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::brain {
namespace {

QueryBlock function_block() {
  QueryBlock block;
  block.start_line = 12;
  block.end_line = 40;
  block.total_lines = 200;
  block.next_start_line = 41;
  block.path = "  src/app.ts ";
  block.lane = "functions";
  block.kind = "function";
  block.name = "render";
  block.signature = "function render(props: Props)";
  block.text = "function render(props: Props) {\n  return <div />;\n}\n";
  return block;
}

TEST(QueryBlockRecords, RoleByLane) {
  const std::pair<const char*, const char*> cases[] = {
      {"functions", "function_block"},       {"classes_or_type_blocks", "function_block"},
      {"style_blocks", "style_block"},       {"full_file_chunks", "supporting_block"},
      {"", "supporting_block"},              {"Functions", "supporting_block"},
  };
  for (const auto& [lane, role] : cases) {
    QueryBlock block = function_block();
    block.lane = lane;
    EXPECT_EQ(render_query_block(block)["block_role"], role) << lane;
    EXPECT_EQ(render_supporting_block(block)["block_role"], "supporting_block") << lane;
  }
}

TEST(QueryBlockRecords, LinesLabelAndId) {
  using Line = std::optional<std::int64_t>;
  struct Case {
    Line start;
    Line end;
    bool complete_file;
    const char* path;
    const char* lines;
    const char* id;
  };
  const Case cases[] = {
      {12, 40, false, " src/app.ts ", "L12-40", "src/app.ts#12"},
      {12, std::nullopt, false, "src/app.ts", "L12", "src/app.ts#12"},
      {12, 0, false, "src/app.ts", "L12", "src/app.ts#12"},
      {12, -3, false, "src/app.ts", "L12", "src/app.ts#12"},
      {std::nullopt, 40, false, "src/app.ts", "L?", "src/app.ts"},
      {0, 40, false, "src/app.ts", "L?", "src/app.ts"},
      {-1, 40, false, "src/app.ts", "L?", "src/app.ts"},
      {1, 90, true, "\tsrc/app.ts\n", "L1-90", "src/app.ts"},
      {12, 40, false, "   ", "L12-40", ""},
      {12, 40, false, "", "L12-40", ""},
  };
  for (const auto& c : cases) {
    QueryBlock block = function_block();
    block.start_line = c.start;
    block.end_line = c.end;
    block.complete_file = c.complete_file;
    block.path = c.path;
    EXPECT_EQ(query_block_id(block), c.id) << c.lines << " " << c.path;
    Json object = render_query_block(block);
    EXPECT_EQ(object["lines"], c.lines) << c.id;
    EXPECT_EQ(object["id"], c.id);
    EXPECT_EQ(object["path"], c.path);  // the path field itself is not trimmed
  }
}

TEST(QueryBlockRecords, BlockObject) {
  const Json object = render_query_block(function_block());
  const Json expected = {
      {"id", "src/app.ts#12"},
      {"block_role", "function_block"},
      {"lane", "functions"},
      {"kind", "function"},
      {"name", "render"},
      {"path", "  src/app.ts "},
      {"lines", "L12-40"},
      {"signature_or_header", "function render(props: Props)"},
      {"preview", "function render(props: Props) { return <div />; }"},
      {"text", "function render(props: Props) {\n  return <div />;\n}\n"},
  };
  EXPECT_EQ(object, expected);

  QueryBlock unsigned_block = function_block();
  unsigned_block.signature = "";
  EXPECT_EQ(render_query_block(unsigned_block)["signature_or_header"], "render");
  unsigned_block.signature = "  ";  // non-empty, kept as it is
  EXPECT_EQ(render_query_block(unsigned_block)["signature_or_header"], "  ");
}

TEST(QueryBlockRecords, PreviewSource) {
  struct Case {
    std::string text;
    std::string signature;
    std::string name;
    std::string preview;
  };
  const Case cases[] = {
      {"", "class Widget\n  extends Base\n  implements Drawable", "Widget",
       "class Widget extends Base implements Drawable"},
      {" \n\t ", "  fn   main()  ", "main", "fn main()"},
      {"", " \n ", "main", "main"},
      {"", "", "", ""},
      {"a\u00a0\u00a0b\u3000c", "", "", "a b c"},  // Unicode white space collapses too
      {"  x  ", "sig", "name", "x"},
      {"\xff  \xfe", "", "", "\xff \xfe"},  // ill-formed bytes are kept, one character each
  };
  for (const auto& c : cases) {
    QueryBlock block = function_block();
    block.text = c.text;
    block.signature = c.signature;
    block.name = c.name;
    EXPECT_EQ(render_query_block(block)["preview"].get<std::string>(), c.preview) << c.preview;
  }
}

TEST(QueryBlockRecords, PreviewKeepsTheFirst240Characters) {
  QueryBlock block = function_block();
  block.text = std::string(1000, 'x');
  EXPECT_EQ(render_query_block(block)["preview"], std::string(240, 'x'));

  std::string letters;
  for (int i = 0; i < 300; ++i) letters += "\u00e9";  // two bytes each: counted as characters
  block.text = letters;
  std::string expected;
  for (int i = 0; i < 240; ++i) expected += "\u00e9";
  EXPECT_EQ(render_query_block(block)["preview"], expected);

  // A joining space counts as a character, also when the cut falls right after it.
  block.text = std::string(239, 'a') + "   b c";
  EXPECT_EQ(render_query_block(block)["preview"], std::string(239, 'a') + " ");
  block.text = std::string(238, 'a') + "\n\nbcd";
  EXPECT_EQ(render_query_block(block)["preview"], std::string(238, 'a') + " b");
  block.text = std::string(240, 'a') + "   ";
  EXPECT_EQ(render_query_block(block)["preview"], std::string(240, 'a'));
}

TEST(QueryBlockRecords, SupportingBlock) {
  QueryBlock block = function_block();
  block.lane = "full_file_chunks";
  Json object = render_supporting_block(block);
  Json expected = render_query_block(block);
  expected["edit_contract"] = {
      {"strategy", "replace_in_block"},
      {"path", "  src/app.ts "},
      {"start_line", 12},
      {"end_line", 40},
      {"instruction", "Use files.make_edits or files.prepend_or_append_to_exact_match_text."},
  };
  expected["complete_file"] = false;
  expected["total_lines"] = 200;
  expected["next_start_line"] = 41;
  EXPECT_EQ(object, expected);

  block.start_line = std::nullopt;
  block.end_line = std::nullopt;
  block.total_lines = std::nullopt;
  block.next_start_line = std::nullopt;
  block.complete_file = true;
  object = render_supporting_block(block);
  EXPECT_TRUE(object["edit_contract"]["start_line"].is_null());
  EXPECT_TRUE(object["edit_contract"]["end_line"].is_null());
  EXPECT_TRUE(object["total_lines"].is_null());
  EXPECT_TRUE(object["next_start_line"].is_null());
  EXPECT_EQ(object["complete_file"], true);
  EXPECT_EQ(object["lines"], "L?");

  // Values that are not positive reach the edit contract as they are.
  block.start_line = 0;
  block.end_line = -2;
  object = render_supporting_block(block);
  EXPECT_EQ(object["edit_contract"]["start_line"], 0);
  EXPECT_EQ(object["edit_contract"]["end_line"], -2);
  EXPECT_EQ(object["lines"], "L?");
}

}  // namespace
}  // namespace quorvex::brain
