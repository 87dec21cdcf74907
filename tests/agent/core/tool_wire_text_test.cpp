// The shared texts of the tool wire: minted arguments, call ids, block paths, the normal form of paths and the
// canonical text of a call.

#include "agent/core/tool_wire_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/path_forms.h"

namespace quorvex::tools {
namespace {

TEST(ToolWireText, MintsArgumentsForTheWire) {
  EXPECT_EQ(mint_wire_arguments(Json()), "{}");
  EXPECT_EQ(mint_wire_arguments(Json::parse(R"({"b":1,"a":[true,null]})")), R"({"a":[true,null],"b":1})");
  EXPECT_EQ(mint_wire_arguments(Json::parse("[1,2]")), "[1,2]");
  EXPECT_EQ(mint_wire_arguments(Json("x")), R"({"value":"x"})");
  EXPECT_EQ(mint_wire_arguments(Json(3)), R"({"value":3})");
}

TEST(ToolWireText, StripsOnlyADigitPartSuffix) {
  EXPECT_EQ(strip_tool_call_part_suffix(" call_1:p12 "), "call_1");
  EXPECT_EQ(strip_tool_call_part_suffix("call_1:p"), "call_1:p");
  EXPECT_EQ(strip_tool_call_part_suffix("call_1:p1x"), "call_1:p1x");
  EXPECT_EQ(strip_tool_call_part_suffix(":p3"), ":p3");  // the marker may not start the id
  EXPECT_EQ(strip_tool_call_part_suffix("a:p1:p2"), "a:p1");
}

TEST(ToolWireText, ReadsTheFirstNonBlankSourcePath) {
  EXPECT_EQ(read_block_source_path(Json::parse(R"({"path":"  ","sourceFile":" a.ts ","source_file":"b"})")), "/a.ts");
  EXPECT_EQ(read_block_source_path(Json::parse(R"({"path":3,"source_file":"b"})")), "/b");
  // A path with no normal form (only slashes) names nothing: the next key is read.
  EXPECT_EQ(read_block_source_path(Json::parse(R"({"path":" // ","sourceFile":"\\src\\a.ts"})")), "/src/a.ts");
  EXPECT_EQ(read_block_source_path(Json::parse(R"({"path":"/"})")), "");
  EXPECT_EQ(read_block_source_path(Json::parse(R"(["a"])")), "");
}

TEST(ToolWireText, NormalisesRelativePaths) {
  for (const char* spelling : {"src\\lib.rs", "/src/lib.rs", "//src/lib.rs", "  src/lib.rs \t"}) {
    EXPECT_EQ(paths::rooted_path_form_or_empty(spelling), "/src/lib.rs") << spelling;
  }
  EXPECT_EQ(paths::rooted_path_form_or_empty("./src/lib.rs"), "/./src/lib.rs");
  EXPECT_EQ(paths::rooted_path_form_or_empty("Src/Lib.rs"), "/Src/Lib.rs");
  EXPECT_EQ(paths::rooted_path_form_or_empty("src/app/"), "/src/app/");
  for (const char* empty : {"/", "\\", "   ", ""}) EXPECT_EQ(paths::rooted_path_form_or_empty(empty), "") << empty;

  EXPECT_TRUE(path_list_contains("/src/main.rs", {"other", "src\\main.rs"}));
  EXPECT_FALSE(path_list_contains("", {""}));
  EXPECT_FALSE(path_list_contains("a", {}));
}

TEST(ToolWireText, QuotesAndCutsTexts) {
  const std::string long_query(100, 'q');
  EXPECT_EQ(join_quoted_texts({" one ", long_query}), "\"one\", \"" + std::string(89, 'q') + "\u2026\"");
  EXPECT_EQ(join_quoted_texts({}), "");
}

TEST(ToolWireText, CallSignatures) {
  const auto signature = [](std::string name, const char* arguments) {
    return compute_tool_call_signature(ToolCall{"1", std::move(name), "", Json::parse(arguments)});
  };
  EXPECT_EQ(signature("workspace.query", R"({"b":1,"a":[true,null]})"), "workspace_query\n{\"a\":[true,null],\"b\":1}");
  EXPECT_EQ(signature("workspace_query", R"({"q":"x","n":1})"), signature("workspace_query", R"({"n":1,"q":"x"})"));
  EXPECT_EQ(signature("terminal.run", R"({"command":"ls","purpose":"a"})"),
            signature("terminal_run", R"({"command":"ls","purpose":"b"})"));
  EXPECT_NE(signature("terminal_run", R"({"command":"ls"})"), signature("terminal_run", R"({"command":"pwd"})"));
  EXPECT_NE(signature("workspace_query", R"({"purpose":"a"})"), signature("workspace_query", R"({"purpose":"b"})"));
  EXPECT_NE(signature("workspace_query", R"({"q":"a"})"), signature("workspace_query", R"({"q":"a "})"));
  EXPECT_EQ(signature(" unknown.tool ", "{}"), "unknown.tool\n{}");
  // Keys in byte order: "z" (0x7a) before "é" (0xc3 0xa9), a prefix before its extensions.
  EXPECT_EQ(signature("workspace_query", R"({"é":1,"z":2,"ab":3,"a":4})"),
            "workspace_query\n{\"a\":4,\"ab\":3,\"z\":2,\"é\":1}");
  EXPECT_EQ(signature("terminal.run", R"({"command":"ls","purpose":"x"})"), "terminal_run\n{\"command\":\"ls\"}");
  EXPECT_EQ(signature("files_make_edits", R"({"purpose":"x"})"), "files_make_edits\n{\"purpose\":\"x\"}");
  EXPECT_EQ(signature("  ", "[]"), "\n[]");
  const std::string escaped = signature("workspace_query", R"({"q":"a\"b\nc"})");
  EXPECT_EQ(escaped.find('\n'), escaped.rfind('\n'));  // the only line break is the separator
}

// A signature's arguments are written as the library's compact dump writes them (invalid UTF-8 as U+FFFD,
// control characters as \u00xx, floats in the library's form), with and without keys the tool leaves out.
TEST(ToolWireText, CallSignaturesWriteTheArgumentsAsTheLibrarysDump) {
  const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  const std::vector<Json> cases = {
      Json::object(),
      Json::array({1, -2, 3.5, 1e20, -0.0, 0.1, nullptr, true}),
      Json{{"q", std::string("caf\xc3\xa9 \xff\xc3 bad")}, {"n", 18446744073709551615ull}},
      Json{{"why", std::string(60000, 'p') + "\"\\\b\f\n\r\t" + std::string("\x01\x1f\x7f", 3) + "/"}},
      Json{{"deep", {{"a", Json::array({Json::object(), Json::array()})}, {"b", 2.0}}}},
  };
  for (const Json& arguments : cases) {
    EXPECT_EQ(compute_tool_call_signature(ToolCall{"1", "workspace_query", "", arguments}),
              "workspace_query\n" + dump(arguments))
        << dump(arguments).substr(0, 200);
    Json with_purpose = arguments.is_object() ? arguments : Json{{"value", arguments}};
    Json command = with_purpose;
    command["command"] = "ls \xff";
    with_purpose = command;
    with_purpose["purpose"] = "left out";
    EXPECT_EQ(compute_tool_call_signature(ToolCall{"1", "terminal_run", "", with_purpose}),
              "terminal_run\n" + dump(command));
  }
}

}  // namespace
}  // namespace quorvex::tools
