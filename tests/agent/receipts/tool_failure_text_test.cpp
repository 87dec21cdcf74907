// Receipt argument texts, their merge and compaction, and the failure texts of failed tool results.

#include "agent/receipts/receipt_wire_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {
namespace {

TEST(ReceiptWireArguments, InspectAndQueryArguments) {
  EXPECT_EQ(inspect_wire_arguments({"b.ts", " a.ts"}), R"({"paths":["b.ts"," a.ts"]})");
  EXPECT_EQ(inspect_wire_arguments({}), R"({"paths":[]})");
  EXPECT_EQ(query_wire_arguments({}), R"({"query":""})");
  EXPECT_EQ(query_wire_arguments({" where is main "}), R"({"query":" where is main "})");
  EXPECT_EQ(query_wire_arguments({"a", "b"}), R"({"queries":["a","b"]})");
}

TEST(ReceiptWireArguments, FileEditReceiptDetails) {
  const Json changes = Json::array(
      {{{"path", " "}, {"new_content", "  "}}, {{"path", " src/a.ts "}, {"new_content", " body "}}});
  struct Case {
    std::string name;
    std::string tool;
    Json result;
    Json details;
  };
  const Case cases[] = {
      {"create from changes",
       " files_create_new ",
       {{"emittedArguments", {{"path", "src/a.ts"}, {"content", "   "}}}, {"completedChanges", changes}},
       {{"path", "src/a.ts"}, {"content", "body"}}},
      {"create from the text of an empty object",
       "files_create_new",
       {{"emittedArguments", " {} "}, {"completedChanges", changes}},
       {{"path", "src/a.ts"}, {"content", "body"}}},
      {"create with nothing", "files_create_new", Json::object(), Json::object()},
      {"edits given as text",
       "files_make_edits",
       {{"emittedArguments",
         {{"path", "x.ts"},
          {"edits", R"([{"path":"a.ts","exact_text_to_replace":"a"}])"},
          {"previous_file_reads_no_longer_needed", Json::array({" a.ts ", "", 3})}}}},
       {{"edits", Json::array({{{"path", "a.ts"}, {"exact_text_to_replace", "a"}}})},
        {"previous_file_reads_no_longer_needed", Json::array({"a.ts"})}}},
      {"empty edits fall back to the single edit",
       "files_make_edits",
       {{"emittedArguments",
         {{"edits", Json::array()},
          {"exact_text_to_replace", 7},
          {"replacement_text", "r"},
          {"occurrence", nullptr},
          {"previous_file_reads_no_longer_needed", Json::array({" ", 1})}}},
        {"completedChanges", changes}},
       {{"path", "src/a.ts"}, {"exact_text_to_replace", 7}, {"replacement_text", "r"}}},
      {"an edit object as the edits",
       "files_make_edits",
       {{"emittedArguments", {{"edits", {{"path", "b.ts"}, {"replacement_text", "r"}}}, {"occurrence", 2}}}},
       {{"edits", Json::array({{{"path", "b.ts"}, {"replacement_text", "r"}}})}}},
      {"prepend or append",
       "files_prepend_or_append_to_exact_match_text",
       {{"emittedArguments",
         {{"path", " p.ts "},
          {"exact_text", "anchor"},
          {"text", "t"},
          {"prepend_or_append", " Append "},
          {"occurrence", 1}}}},
       {{"path", "p.ts"},
        {"exact_text", "anchor"},
        {"text", "t"},
        {"prepend_or_append", "append"},
        {"occurrence", 1}}},
      {"side from an array",
       "files_prepend_or_append_to_exact_match_text",
       {{"emittedArguments", {{"path", "p"}, {"prepend_or_append", Json::array({"sideways", "PREPEND"})}}}},
       {{"path", "p"}, {"prepend_or_append", "prepend"}}},
      {"unknown side left out",
       "files_prepend_or_append_to_exact_match_text",
       {{"emittedArguments", {{"path", "p"}, {"prepend_or_append", "insert"}}}},
       {{"path", "p"}}},
      {"other tool with edits",
       "files.make_edits",
       {{"emittedArguments", {{"edits", Json::array({{{"path", "a"}}})}}}},
       {{"edits", Json::array({{{"path", "a"}}})}}},
      {"other tool with an edit's texts",
       "edit",
       {{"emittedArguments", {{"path", " a "}, {"exact_text", "x"}, {"replacement_text", "y"}}}},
       {{"path", "a"}, {"replacement_text", "y"}}},
      {"other tool with path and content",
       "write",
       {{"emittedArguments", {{"path", " a "}, {"content", " c "}}}},
       {{"path", "a"}, {"content", "c"}}},
      {"other tool with a numeric path",
       "write",
       {{"emittedArguments", {{"path", 4}, {"content", "c"}}}},
       Json::object()},
  };
  for (const Case& c : cases) EXPECT_EQ(file_edit_receipt_details(c.tool, c.result), c.details) << c.name;
}

TEST(ReceiptWireArguments, MergesArgumentTexts) {
  struct Case {
    std::string base, overlay, merged;
  };
  const Case cases[] = {
      {R"({"a":"x"})", R"({"a":"y","b":1})", R"({"a":["x","y"],"b":1})"},
      {R"({"a":"x"})", R"({"a":""})", R"({"a":"x"})"},
      {R"({"a":"x"})", R"({"a":"x"})", R"({"a":"x"})"},
      {R"({"a":[1,2]})", R"({"a":[2,3,3]})", R"({"a":[1,2,3]})"},
      {R"({"a":1})", R"({"a":2})", R"({"a":1})"},
      {" not json ", R"( {"a":1} )", R"({"a":1})"},
      {R"( {"a":1} )", " not json ", R"({"a":1})"},
      {"[1]", R"({"a":1})", R"({"a":1})"},
      {"", " {} ", "{}"},
      {" {} ", "", "{}"},
      {"", R"({"a":1})", R"({"a":1})"},
      {R"({"b":2})", "{}", R"({"b":2})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merge_wire_arguments(c.base, c.overlay), c.merged) << c.base << " + " << c.overlay;
}

TEST(ReceiptWireArguments, CompactsOldArguments) {
  const std::string long_text(5000, 'x');
  const Json arguments = {{"path", "a.ts"},
                          {"content", long_text},
                          {"edits", Json::array({{{"exact_text", long_text}, {"path", "b.ts"}}})}};
  EXPECT_EQ(compact_tool_call_arguments(arguments.dump(2)), R"({"edits":[{"path":"b.ts"}],"path":"a.ts"})");
  const Json nested = {
      {"actions", Json::array({{{"arguments", {{"text", "t"}, {"paths", {"a"}}}}}})},
      {"payloads", Json::array({{{"replacement_text", "r"}, {"exact_text_to_replace", "e"}}})}};
  EXPECT_EQ(compact_tool_call_arguments(nested.dump()),
            R"({"actions":[{"arguments":{"paths":["a"]}}],"payloads":[{}]})");
  EXPECT_EQ(compact_tool_call_arguments("  {not json "), "  {not json ");
  EXPECT_EQ(compact_tool_call_arguments("  "), "  ");
  EXPECT_EQ(compact_tool_call_arguments(" [ 1 , 2 ] "), "[1,2]");
}

TEST(ReceiptWireArguments, FailureTexts) {
  struct Case {
    Json result;
    std::string text;
  };
  const Case cases[] = {
      {{{"wireKind", "snippet"}, {"error", "  no such snippet  "}}, "Snippet failed.\nno such snippet"},
      {{{"wireKind", "snippet"}}, "Snippet failed."},
      {{{"wireKind", "Snippet"}, {"error", "e"}}, "Tool failed.\ne"},
      {{{"wireKind", " research "}, {"error", " "}, {"content", " page down "}},
       "Web research failed.\npage down"},
      {{{"wireKind", "browser"}}, "Browser attempted."},
      {{{"wireKind", "rerireda"}}, "Glimmerod failed."},
      {{{"wireKind", "terminal_control"}, {"error", "x"}}, "Terminal control failed.\nx"},
      {{{"wireKind", "workspace_research"}}, "Workspace research failed."},
      {{{"wireKind", "mutation"}, {"error", " no match "}}, "no match"},
      {{{"wireKind", "mutation"}}, "Mutation rejected: no write-proven completedChanges."},
      {{{"wireKind", "inspect"}, {"content", "gone"}}, "Inspect failed.\ngone"},
      {{{"wireKind", "inspect"}}, "Inspect failed: no typed seat outcomes."},
      {{{"wireKind", "terminal"}, {"receiptText", " Terminal Command Receipt "}, {"error", "e"}},
       "Terminal Command Receipt"},
      {{{"wireKind", "terminal"}, {"receipt_text", "r"}}, "r"},
      {{{"wireKind", "terminal"}, {"error", " boom "}}, "Terminal failed: boom"},
      {{{"wireKind", "terminal"}}, "Terminal command failed."},
      {Json::object(), "Tool failed."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_tool_failure_result(tool_result_from_json(c.result)), c.text) << c.result.dump();
  }
}

TEST(ReceiptWireArguments, ArrayFields) {
  EXPECT_EQ(json_array_field_or_empty({{"a", {1, 2}}}, "a"), (std::vector<Json>{1, 2}));
  EXPECT_TRUE(json_array_field_or_empty({{"a", "x"}}, "a").empty());
  EXPECT_TRUE(json_array_field_or_empty(Json::array({1}), "a").empty());
  EXPECT_TRUE(json_array_field_or_empty(Json::object(), "a").empty());
}

}  // namespace
}  // namespace quorvex::tools::wire
