#include "orchestrator/driver/coding_turn_readers.h"

#include <gtest/gtest.h>

namespace quorvex::orchestrator {
namespace {

TEST(CodingSlotTest, OnlyATrimmedBIsSlotB) {
  struct Case {
    const char* slot;
    const char* expected;
  };
  for (const Case& c : {Case{" B ", "b"}, Case{"b", "b"}, Case{"\u00a0b\t", "b"}, Case{"A", "a"}, Case{"c", "a"},
                        Case{"bb", "a"}, Case{"b.", "a"}, Case{"", "a"}}) {
    EXPECT_EQ(normalize_coding_slot(c.slot), c.expected) << "slot '" << c.slot << "'";
  }
  EXPECT_EQ(default_coding_slot(), "a");
}

TEST(ParseJsonTextOrEmptyTest, GivesTheOneValueOrAnEmptyObject) {
  struct Case {
    const char* text;
    Json expected;
  };
  const Case cases[] = {
      {"   \n", Json::object()},
      {"[1, 2]", Json::array({1, 2})},
      {"{\"a\":1}{\"b\":2}", Json::object()},
      {"{\"a\":\"cut off", Json::object()},
      {"  {\"a\":1}  \n", Json{{"a", 1}}},
      {"{\"a\":1} x", Json::object()},
      {"\"text\"", Json("text")},
      {"", Json::object()},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_json_text_or_empty(c.text), c.expected) << c.text;
}

TEST(ReadCodingInstructionsTest, FallsBackToMessageOnlyWhenTheFirstMemberIsAbsent) {
  struct Case {
    const char* arguments;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"instructions_to_coding_agent_this_turn":" do this ","message":"not this"})", "do this"},
      {R"({"instructions_to_coding_agent_this_turn":5,"message":"not this"})", ""},
      {R"({"instructions_to_coding_agent_this_turn":"  ","message":"not this"})", ""},
      {R"({"instructions_to_coding_agent_this_turn":null,"message":"not this"})", ""},
      {R"({"message":"   word "})", "word"},
      {R"({"message":["word"]})", ""},
      {R"({"other":"word"})", ""},
      {R"(["word"])", ""},
      {R"("word")", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_coding_instructions(Json::parse(c.arguments)), c.expected) << c.arguments;
  }
}

TEST(ReadBlockedCallTest, ReadsTheTwoClosingTools) {
  struct Case {
    const char* name;
    const char* arguments;
    CloseAction expected;
  };
  const Case cases[] = {
      {"blocked", R"({"summary":" stuck ","blocker":" no key "})", {"blocked", "stuck", "no key"}},
      {"blocked", R"({"summary":"stuck","blocker":"   "})", {"blocked", "stuck", std::nullopt}},
      {"blocked", R"({"blocker":"no key"})", {"blocked", "", "no key"}},
      {"blocked", R"({"summary":7,"blocker":false})", {"blocked", "", std::nullopt}},
      {"blocked", R"([])", {"blocked", "", std::nullopt}},
      {"mark_outcome_as_fully_delivered", R"({"summary":" all done ","blocker":"ignored"})",
       {"done", "all done", std::nullopt}},
  };
  for (const Case& c : cases) {
    Result<CloseAction> action = read_blocked_call(c.name, Json::parse(c.arguments));
    ASSERT_TRUE(action.ok()) << c.arguments;
    EXPECT_EQ(*action, c.expected) << c.arguments;
  }
}

TEST(ReadBlockedCallTest, AnyOtherNameIsAnUnknownCloseTool) {
  for (const char* name : {"Blocked", " blocked", "done", ""}) {
    Result<CloseAction> action = read_blocked_call(name, Json::object());
    ASSERT_FALSE(action.ok());
    EXPECT_EQ(action.error(), std::string("Unknown close tool `") + name + "`.");
  }
}

TEST(FragmentSinceTest, CutsOnCharacterBoundariesAndRestartsOtherwise) {
  struct Case {
    const char* text;
    std::size_t position;
    const char* fragment;
    bool restarted;
  };
  const Case cases[] = {
      {"hello", 0, "hello", false},  {"hello", 2, "llo", false}, {"hello", 5, "", false},
      {"hello", 6, "hello", true},   {"h\u00e9llo", 2, "h\u00e9llo", true},
      {"h\u00e9llo", 3, "llo", false}, {"h\u00e9llo", 1, "\u00e9llo", false}, {"", 0, "", false},
      {"", 1, "", true},
  };
  for (const Case& c : cases) {
    const StreamFragment fragment = fragment_since(c.text, c.position);
    EXPECT_EQ(fragment.text, c.fragment) << c.text << " @" << c.position;
    EXPECT_EQ(fragment.restarted, c.restarted) << c.text << " @" << c.position;
  }
}

}  // namespace
}  // namespace quorvex::orchestrator
