// Reading the side call's answer: which tool call, its arguments, the ui_work word and the file list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/loop/mise/mise_reply.h"

namespace quorvex::host_turn {
namespace {

llm::ProviderToolCall tool_call(const std::string& name, const std::string& arguments) {
  llm::ProviderToolCall call;
  call.id = "c";
  call.function.name = name;
  call.function.arguments = arguments;
  return call;
}

TEST(MiseReply, ToolArguments) {
  struct Case {
    const char* name;
    std::vector<llm::ProviderToolCall> calls;
    std::string text;           // the read text, or the error's beginning
    bool ok;
    std::string user_expects;
  };
  const std::string args = R"({"user_expects":"a page","ui_work":"new","files_to_load":["a.js"]})";
  const std::vector<Case> cases = {
      {"no call", {}, "mise tool_choice miss: no tool call", false, ""},
      {"only call of another name", {tool_call("other", args)}, args, true, "a page"},
      {"the named second call", {tool_call("other", R"({"user_expects":"x"})"), tool_call("agent_mise_en_place", args)},
       args, true, "a page"},
      {"trimmed", {tool_call("agent_mise_en_place", "  " + args + "\n")}, args, true, "a page"},
      {"empty object", {tool_call("agent_mise_en_place", "{}")}, "{}", true, ""},
      {"array form", {tool_call("agent_mise_en_place", R"(["x","both"])")}, R"(["x","both"])", true, "x"},
      {"blank", {tool_call("agent_mise_en_place", " \n ")}, "mise tool call had empty arguments", false, ""},
      {"two values", {tool_call("agent_mise_en_place", "{} {}")}, "mise tool arguments parse failed: ", false, ""},
      {"a string", {tool_call("agent_mise_en_place", R"("{}")")}, "mise tool arguments parse failed: ", false, ""},
      {"repeated key", {tool_call("agent_mise_en_place", R"({"ui_work":"new","ui_work":"both"})")},
       "mise tool arguments parse failed: ", false, ""},
      {"null text", {tool_call("agent_mise_en_place", R"({"user_expects":null})")},
       "mise tool arguments parse failed: ", false, ""},
      {"number in the list", {tool_call("agent_mise_en_place", R"({"files_to_load":[1]})")},
       "mise tool arguments parse failed: ", false, ""},
      {"not JSON", {tool_call("agent_mise_en_place", "{user_expects")}, "mise tool arguments parse failed: ", false, ""},
  };
  for (const Case& c : cases) {
    const Result<MiseArgumentsRead> read = parse_mise_tool_arguments(c.calls);
    ASSERT_EQ(read.ok(), c.ok) << c.name << " " << (read.ok() ? read->text : read.error());
    if (c.ok) {
      EXPECT_EQ(read->text, c.text) << c.name;
      EXPECT_EQ(read->arguments.user_expects, c.user_expects) << c.name;
    } else {
      EXPECT_TRUE(read.error().starts_with(c.text)) << c.name << " " << read.error();
      if (c.text.ends_with(": ")) {
        EXPECT_GT(read.error().size(), c.text.size()) << c.name;
      }
    }
  }
}

TEST(MiseReply, UiWorkWords) {
  const std::vector<std::pair<std::string, MiseUiWork>> cases = {
      {" New-Styles ", MiseUiWork::New},         {"EXISTING STYLES", MiseUiWork::Existing},
      {"existing-styles", MiseUiWork::Existing}, {"existing", MiseUiWork::Existing},
      {"new", MiseUiWork::New},                  {"Both", MiseUiWork::Both},
      {"newstyles", MiseUiWork::NotApplicable},  {"none", MiseUiWork::NotApplicable},
      {"BOTH STYLES", MiseUiWork::NotApplicable}, {"", MiseUiWork::NotApplicable},
      {"not_applicable", MiseUiWork::NotApplicable}, {"new\tstyles", MiseUiWork::NotApplicable},
  };
  for (const auto& [word, work] : cases) EXPECT_EQ(parse_ui_work(word), work) << word;
}

TEST(MiseReply, FileList) {
  EXPECT_EQ(dedupe_files_to_load({"src\\app\\main.ts", " src/app/main.ts ", "", "  ", "SRC/app/main.ts",
                                  "./a.txt", "a.txt", "dir/"}),
            (std::vector<std::string>{"src/app/main.ts", "SRC/app/main.ts", "./a.txt", "a.txt", "dir/"}));
  EXPECT_TRUE(dedupe_files_to_load({}).empty());
}

TEST(MiseReply, TheAnswerTakesTheFilesOnlyWithTheFileTree) {
  const records::MiseArguments arguments{"  ", "Both", {"a.js", "a.js", " b.js"}};
  const MiseAnswer plain = mise_answer_of(arguments, false);
  EXPECT_EQ(plain.user_expects, "(unparsed)");
  EXPECT_EQ(plain.ui_work, MiseUiWork::Both);
  EXPECT_TRUE(plain.files_to_load.empty());
  const MiseAnswer tree = mise_answer_of(records::MiseArguments{" A page. ", "", {"a.js", "a.js", " b.js"}}, true);
  EXPECT_EQ(tree.user_expects, "A page.");
  EXPECT_EQ(tree.ui_work, MiseUiWork::NotApplicable);
  EXPECT_EQ(tree.files_to_load, (std::vector<std::string>{"a.js", "b.js"}));
}

}  // namespace
}  // namespace quorvex::host_turn
