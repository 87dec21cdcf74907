#include "llm/text_tool_call_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "llm/tool_transport_strip.h"

namespace quorvex::llm {
namespace {

using namespace std::string_literals;

// DSML as models write it: "<|DSML|invoke name=...>" with "|DSML|" prefixed tag words.
std::string param(const std::string& name, const std::string& value, const std::string& string_attr = "") {
  std::string attrs = "name=\"" + name + "\"";
  if (!string_attr.empty()) attrs += " string=\"" + string_attr + "\"";
  return "<|DSML|parameter " + attrs + ">" + value + "</|DSML|parameter>";
}
std::string invoke(const std::string& name, const std::string& params = "") {
  return "<|DSML|invoke name=\"" + name + "\">" + params + "</|DSML|invoke>";
}
std::string wrapper(const std::string& word, const std::string& inner) {
  return "<|DSML|" + word + ">" + inner + "</|DSML|" + word + ">";
}

ProviderToolCall structured_call() {
  ProviderToolCall call;
  call.id = "call_1";
  call.function = {"search_repo", "{}"};
  return call;
}

std::vector<std::pair<std::string, std::string>> names_and_arguments(const std::vector<ProviderToolCall>& calls) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& call : calls) out.emplace_back(call.function.name, call.function.arguments);
  return out;
}

std::vector<std::string> ids(const std::vector<ProviderToolCall>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.id);
  return out;
}

using Recover = TextToolCallRecovery (*)(std::string_view, std::vector<ProviderToolCall>);

TEST(LlmTextToolCallRecovery, TextWithoutMarkupComesBackAsItIs) {
  for (const Recover recover : {&recover_text_tool_calls, &parse_text_tool_calls}) {
    for (const std::string& text : {"plain \0reply"s, "ends in a partial opener <|"s, "ends in <DSML"s, "a < b"s}) {
      const auto result = recover(text, {structured_call()});
      EXPECT_EQ(result.text, strip_nul_chars(text));
      ASSERT_EQ(result.tool_calls.size(), 1u);
      EXPECT_EQ(result.tool_calls[0].id, "call_1");
      EXPECT_FALSE(result.tool_calls[0].recovered_from_text);
      EXPECT_EQ(result.recovered_count, 0u);
      EXPECT_FALSE(result.markup_stripped);
      EXPECT_FALSE(result.calls_recovered);
    }
  }
}

TEST(LlmTextToolCallRecovery, StructuredCallsWinButTheTextIsStillStripped) {
  const std::string text = "Looking.\n" + wrapper("function_calls", invoke("search_repo", param("q", "x")));
  for (const Recover recover : {&recover_text_tool_calls, &parse_text_tool_calls}) {
    const auto result = recover(text, {structured_call()});
    EXPECT_EQ(result.text, "Looking.\n");
    EXPECT_EQ(ids(result.tool_calls), std::vector<std::string>{"call_1"});
    EXPECT_EQ(result.recovered_count, 0u);
    EXPECT_TRUE(result.markup_stripped);
    EXPECT_FALSE(result.calls_recovered);
  }
}

TEST(LlmTextToolCallRecovery, WakeTurnKeepsWakeToolsAndNumbersByPosition) {
  const std::string text = "Deciding.\n" +
                           wrapper("function_calls", invoke("write_file", param("path", "a")) +
                                                         invoke("search_repo", param("query", "main")) +
                                                         invoke(" blocked ", param("reason", "no access")));
  const auto result = recover_text_tool_calls(text, {});
  EXPECT_EQ(result.text, "Deciding.\n");
  EXPECT_EQ(ids(result.tool_calls), (std::vector<std::string>{"dsml-recovered-2", "dsml-recovered-3"}));
  EXPECT_EQ(names_and_arguments(result.tool_calls),
            (std::vector<std::pair<std::string, std::string>>{{"search_repo", R"({"query":"main"})"},
                                                               {"blocked", R"({"reason":"no access"})"}}));
  for (const auto& call : result.tool_calls) {
    EXPECT_EQ(call.type, "function");
    EXPECT_FALSE(call.thought_signature.has_value());
    EXPECT_TRUE(call.recovered_from_text);  // routed like any structured call, approvals included
  }
  EXPECT_EQ(result.recovered_count, 2u);
  EXPECT_TRUE(result.markup_stripped);
  EXPECT_TRUE(result.calls_recovered);
}

TEST(LlmTextToolCallRecovery, WakeToolNamesAreExact) {
  struct Case {
    std::string name;
    bool kept;
  };
  const Case cases[] = {
      {"research.codebase", true}, {"research_codebase", true}, {"inspect_file", true},
      {"mark_outcome_as_fully_delivered", true}, {"files_to_pass_coding_agent_this_turn", true},
      {"Blocked", false}, {"search-repo", false}, {"workspace.read_files", false},
  };
  for (const Case& c : cases) {
    const auto result = recover_text_tool_calls(invoke(c.name), {});
    ASSERT_EQ(result.tool_calls.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      EXPECT_EQ(result.tool_calls[0].function.name, c.name);  // written as it stood
      EXPECT_EQ(result.tool_calls[0].function.arguments, "{}");
    }
  }
}

TEST(LlmTextToolCallRecovery, WakeTurnStripsButNeverRecoversToolCallTags) {
  const auto result =
      recover_text_tool_calls("Plan <tool_call>search_repo<arg_key>q</arg_key><arg_value>x</arg_value></tool_call>", {});
  EXPECT_EQ(result.text, "Plan");
  EXPECT_TRUE(result.tool_calls.empty());
  EXPECT_TRUE(result.markup_stripped);
  EXPECT_FALSE(result.calls_recovered);
}

TEST(LlmTextToolCallRecovery, TypesParameterValues) {
  struct Case {
    const char* what;
    std::string parameter;
    Json value;
  };
  const Case cases[] = {
      {"string false types as JSON", param("v", "42", "false"), 42},
      {"string true stays text", param("v", "42", "true"), "42"},
      {"no string attribute stays text", param("v", "42"), "42"},
      {"capital False stays text", param("v", "42", "False"), "42"},
      {"padded false stays text", param("v", "42", " false"), "42"},
      {"object", param("v", " {\"b\":[1,true,null],\"a\":\"x\"} ", "false"), Json{{"a", "x"}, {"b", {1, true, nullptr}}}},
      {"trailing characters stay text as written", param("v", " {\"a\":1} x ", "false"), " {\"a\":1} x "},
      {"blank becomes empty text", param("v", " \n\t", "false"), ""},
      {"JSON string", param("v", "\"quoted\"", "false"), "quoted"},
      {"float", param("v", "1.5", "false"), 1.5},
      {"negative", param("v", "-3", "false"), -3},
      {"text values keep their white space", param("v", "  spaced  "), "  spaced  "},
      {"128 levels parse", param("v", std::string(128, '[') + std::string(128, ']'), "false"),
       Json::parse(std::string(128, '[') + std::string(128, ']'))},
      {"deeper nesting stays text", param("v", std::string(129, '[') + std::string(129, ']'), "false"),
       std::string(129, '[') + std::string(129, ']')},
  };
  for (const Case& c : cases) {
    const auto calls = parse_dsml_invokes(invoke("t", c.parameter));
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].arguments, (Json{{"v", c.value}})) << c.what;
  }
}

TEST(LlmTextToolCallRecovery, ReadsInvokesAndParameters) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, Json>> calls;
  };
  const Case cases[] = {
      {"later parameter wins", invoke("t", param("b", "1") + param("a", "2") + param("b", "3")),
       {{"t", Json{{"a", "2"}, {"b", "3"}}}}},
      {"blank invoke name skipped, next found", invoke("   ", param("a", "1")) + invoke("next"), {{"next", Json::object()}}},
      {"invoke name trimmed", invoke("  spaced  "), {{"spaced", Json::object()}}},
      {"parameter without a name ignored; space-only name kept",
       invoke("t", "<|DSML|parameter>x</|DSML|parameter>" + param(" ", "y")), {{"t", Json{{" ", "y"}}}}},
      {"unclosed invoke ends the scan", invoke("first") + "<|DSML|invoke name=\"second\"> cut off",
       {{"first", Json::object()}}},
      {"an invoke runs to the first closing invoke", invoke("first") + "<|DSML|invoke name=\"second\">" + invoke("third"),
       {{"first", Json::object()}, {"second", Json::object()}}},
      {"unclosed parameter ends the list",
       invoke("t", param("a", "1") + "<|DSML|parameter name=\"b\">2"), {{"t", Json{{"a", "1"}}}}},
      {"markup words in any case", "<|dsml|INVOKE name=\"Tool\"><|Dsml|Parameter NAME=\"Key\">v</|DSML|PARAMETER></|dsml|invoke>",
       {{"Tool", Json{{"Key", "v"}}}}},
      {"plain invoke without dsml is no call", "<invoke name=\"t\"></invoke>", {}},
  };
  for (const Case& c : cases) {
    const auto calls = parse_dsml_invokes(c.text);
    std::vector<std::pair<std::string, Json>> got;
    for (const auto& call : calls) got.emplace_back(call.name, call.arguments);
    EXPECT_EQ(got, c.calls) << c.what;
  }
}

TEST(LlmTextToolCallRecovery, WrappersDecideWhichInvokesCount) {
  const auto names = [](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& call : parse_dsml_tool_calls(text)) out.push_back(call.name);
    return out;
  };
  EXPECT_EQ(names(invoke("a") + invoke("b")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names(invoke("outside") + wrapper("tool_calls", invoke("inside"))), std::vector<std::string>{"inside"});
  // tool_calls wrappers first, then function_calls wrappers, each in text order.
  EXPECT_EQ(names(wrapper("function_calls", invoke("f1")) + wrapper("tool_calls", invoke("t1")) +
                  wrapper("function_calls", invoke("f2")) + wrapper("tool_calls", invoke("t2"))),
            (std::vector<std::string>{"t1", "t2", "f1", "f2"}));
  // An unclosed wrapper is no pair: the bare invokes count.
  EXPECT_EQ(names("<|DSML|tool_calls>" + invoke("a")), std::vector<std::string>{"a"});
  EXPECT_TRUE(names("").empty());
  EXPECT_TRUE(names("<b>no dsml here</b>").empty());
}

TEST(LlmTextToolCallRecovery, ReadsTagAttributes) {
  struct Case {
    std::string tag;
    std::string attribute;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"<x name=\"Tool.Name\">", "name", "Tool.Name"},
      {"<x NAME=\"v\">", "Name", "v"},
      {"<x toolname=\"inner\">", "name", "inner"},  // a plain substring match
      {"<x name=\" padded \">", "name", " padded "},
      {"<x name=\"a\\\"b\">", "name", "a\\"},  // no unescaping
      {"<x name=\"unclosed>", "name", std::nullopt},
      {"<x name='single'>", "name", std::nullopt},
      {"<x name = \"spaced\">", "name", std::nullopt},
      {"<x other=\"v\">", "name", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_tag_attribute(c.tag, c.attribute), c.value) << c.tag;
}

TEST(LlmTextToolCallRecovery, ReadsToolCallBlocks) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, Json>> calls;
  };
  const Case cases[] = {
      {"name attribute and pairs",
       "<tool_call name=\" workspace.read \"><arg_key> path </arg_key><arg_value>\"a.txt\"</arg_value>"
       "<arg_key>n</arg_key><arg_value> 3 </arg_value></tool_call>",
       {{"workspace.read", Json{{"n", 3}, {"path", "a.txt"}}}}},
      {"name from the first non-blank line", "<tool_call>\n  \n  search_repo <b>\n<arg_key>q</arg_key><arg_value>x</arg_value></tool_call>",
       {{"search_repo <b>", Json{{"q", "x"}}}}},
      {"body starting with a pair has no name", "<tool_call><arg_key>q</arg_key><arg_value>x</arg_value></tool_call>", {}},
      {"empty key dropped, incomplete pair ends the list",
       "<TOOL_CALL>t\n<ARG_KEY> </ARG_KEY><ARG_VALUE>1</ARG_VALUE><arg_key>a</arg_key><arg_value>2</arg_value>"
       "<arg_key>b</arg_key></tool_call>",
       {{"t", Json{{"a", 2}}}}},
      {"two blocks in order", "<tool_call>a</tool_call> and <tool_call>b</tool_call>",
       {{"a", Json::object()}, {"b", Json::object()}}},
      {"unclosed block is not read", "<tool_call>a", {}},
      {"no marker", "plain text", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, Json>> got;
    for (const auto& call : parse_tool_call_blocks(c.text)) got.emplace_back(call.name, call.arguments);
    EXPECT_EQ(got, c.calls) << c.what;
  }
}

TEST(LlmTextToolCallRecovery, HostTurnKeepsEveryCallInTheOrderWritten) {
  using Calls = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::string text;
    Calls calls;
  };
  const std::string bundle_payloads =
      R"([{"action":"workspace.read_files","arguments":{"paths":["a"]}},{"action":"search_repo","arguments":{"q":"x"}}])";
  const Case cases[] = {
      {"two calls of one tool, dotted and underscored, are both kept",
       invoke("workspace.read_files", param("paths", "[\"a\"]", "false")) +
           "<tool_call>workspace_read_files\n<arg_key>paths</arg_key><arg_value>[\"b\"]</arg_value></tool_call>",
       {{"workspace_read_files", R"({"paths":["a"]})"}, {"workspace_read_files", R"({"paths":["b"]})"}}},
      {"calls stay in the order written, not in name order",
       invoke("web.search", param("q", "1")) + invoke("a_tool", param("k", "2")) + invoke("web_search", param("q", "3")),
       {{"web_search", R"({"q":"1"})"}, {"a_tool", R"({"k":"2"})"}, {"web_search", R"({"q":"3"})"}}},
      {"bundle with payloads as JSON text", invoke("swissarmyknife", param("payloads", bundle_payloads)),
       {{"workspace_read_files", R"({"paths":["a"]})"}, {"search_repo", R"({"q":"x"})"}}},
      {"bundle with a payload array; actionless elements dropped",
       invoke("swissarmyknife", param("payloads", R"([{"action":" "},{"x":1},{"action":"a.b"}])", "false")),
       {{"a_b", "{}"}}},
      {"bundle that is itself a payload",
       invoke("swissarmyknife", param("action", "web.search") + param("arguments", R"({"q":1})", "false")),
       {{"web_search", R"({"q":1})"}}},
      {"bundle members that are objects",
       invoke("swissarmyknife", param("b.tool", "{}", "false") + param("a_tool", R"({"k":2})", "false") +
                                    param("swissarmyknife", "{}", "false") + param("scalar", "3", "false")),
       {{"a_tool", R"({"k":2})"}, {"b_tool", "{}"}}},
      {"nested arguments member is used", invoke("fs.write", param("arguments", "[1]", "false") + param("x", "y")),
       {{"fs_write", "[1]"}}},
      {"names without a dot or underscore give nothing", invoke("search"), {}},
      {"keys sorted whatever the markup order", invoke("t_x", param("z", "1") + param("a", "2")),
       {{"t_x", R"({"a":"2","z":"1"})"}}},
  };
  for (const Case& c : cases) {
    const auto result = parse_text_tool_calls("Text " + c.text + " end", {});
    EXPECT_EQ(result.text, "Text  end") << c.what;
    EXPECT_EQ(names_and_arguments(result.tool_calls), c.calls) << c.what;
    std::vector<std::string> expected_ids;
    for (std::size_t i = 1; i <= c.calls.size(); ++i) expected_ids.push_back("dsml-recovered-" + std::to_string(i));
    EXPECT_EQ(ids(result.tool_calls), expected_ids) << c.what;
    for (const auto& call : result.tool_calls) EXPECT_TRUE(call.recovered_from_text) << c.what;
    EXPECT_EQ(result.recovered_count, c.calls.size()) << c.what;
    EXPECT_TRUE(result.markup_stripped) << c.what;
    EXPECT_EQ(result.calls_recovered, !c.calls.empty()) << c.what;
  }
}

TEST(LlmTextToolCallRecovery, MintedCallsAreNumberedOnInTheOrderGiven) {
  std::vector<ParsedTextToolCall> calls = {{"b", Json("text")}, {"a", Json{{"y", 1}, {"x", nullptr}}}, {"b", Json::object()}};
  const auto minted = mint_text_tool_calls(calls, 0);
  EXPECT_EQ(ids(minted), (std::vector<std::string>{"dsml-recovered-1", "dsml-recovered-2", "dsml-recovered-3"}));
  EXPECT_EQ(names_and_arguments(minted), (std::vector<std::pair<std::string, std::string>>{
                                             {"b", R"("text")"}, {"a", R"({"x":null,"y":1})"}, {"b", "{}"}}));
  for (const auto& call : minted) {
    EXPECT_EQ(call.type, "function");
    EXPECT_FALSE(call.thought_signature.has_value());
  }
  EXPECT_EQ(ids(mint_text_tool_calls({{"c", Json::object()}}, 4)), std::vector<std::string>{"dsml-recovered-5"});
  EXPECT_TRUE(mint_text_tool_calls({}, 0).empty());
}

TEST(LlmTextToolCallRecovery, ActionMapGivesNumberedCalls) {
  const auto calls = action_map_to_tool_calls(Json{{"b", "text"}, {"a", Json{{"y", 1}, {"x", nullptr}}}});
  EXPECT_EQ(ids(calls), (std::vector<std::string>{"dsml-recovered-1", "dsml-recovered-2"}));
  EXPECT_EQ(names_and_arguments(calls),
            (std::vector<std::pair<std::string, std::string>>{{"a", R"({"x":null,"y":1})"}, {"b", R"("text")"}}));
  EXPECT_TRUE(action_map_to_tool_calls(Json::object()).empty());
}

TEST(LlmTextToolCallRecovery, NulCharactersNeverHideMarkup) {
  const auto result = parse_text_tool_calls("a\0 <tool\0_call>x_y</tool_call>"s, {});
  EXPECT_EQ(result.text, "a");
  EXPECT_EQ(names_and_arguments(result.tool_calls), (std::vector<std::pair<std::string, std::string>>{{"x_y", "{}"}}));
}

TEST(LlmTextToolCallRecovery, BytesThatAreNotUtf8DoNotFailTheRecovery) {
  const auto result = parse_text_tool_calls(invoke("t_x", param("v", "\xff")), {});
  ASSERT_EQ(result.tool_calls.size(), 1u);
  EXPECT_EQ(result.tool_calls[0].function.arguments, "{\"v\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace quorvex::llm
