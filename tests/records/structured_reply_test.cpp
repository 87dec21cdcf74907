#include "records/structured_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "records/chat_lane_records.h"
#include "records/handback_audit.h"

namespace quorvex::records {
namespace {

constexpr const char* kAudit = R"({"verdict": "keep_working", "focus": "add tests"})";

TEST(ExtractStructuredJson, CleaningSteps) {
  struct Case {
    std::string reply;
    std::string cleaned;
  } cases[] = {
      {"  {\"a\":1}\n", "{\"a\":1}"},
      {"\xE2\x80\x8B{\"a\":1}", "{\"a\":1}"},                  // zero-width space
      {"\xEF\xBB\xBF \xE2\x81\xA0 {\"a\":1}", "\xE2\x81\xA0 {\"a\":1}"},  // one run of marks, then trim
      {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
      {"```JSON\n{\"a\":1}\n```", "{\"a\":1}"},
      {"~~~\n{\"a\":1}\n~~~", "{\"a\":1}"},
      {"```Json\n{\"a\":1}\n```", "Json\n{\"a\":1}"},  // only json and JSON are tags
      {"```jsonc\n{\"a\":1}\n```", "c\n{\"a\":1}"},
      {"```json\n{\"a\":\"```\"}\n```", "{\"a\":\"```\"}"},  // cut at the last fence
      {"```json\n{\"a\":1}", "{\"a\":1}"},                   // no closing fence: keep the rest
      {"```", ""},
      {"<think>plan</think>\n{\"a\":1}", "{\"a\":1}"},
      {"<THINK>plan</Think> {\"a\":1}", "{\"a\":1}"},
      {"intro <think>plan</think>{\"a\":1}", "{\"a\":1}"},  // text before the block goes too
      {"<think>{\"a\":1}</think>   ", "<think>{\"a\":1}</think>"},  // nothing after the block
      {"<think>open only {\"a\":1}", "<think>open only {\"a\":1}"},
      {"<think>x</think>```json\n{\"a\":1}\n```", "```json\n{\"a\":1}\n```"},  // the fence was not first
  };
  for (const auto& c : cases) EXPECT_EQ(extract_structured_json(c.reply), c.cleaned) << c.reply;
}

TEST(ParseFirstJsonValue, FromTheFirstBracketOnly) {
  EXPECT_EQ(parse_first_json_value("Sure: {\"a\": [1]} hope this helps"), (Json{{"a", {1}}}));
  EXPECT_EQ(parse_first_json_value("list [1, 2] then {\"a\":1}"), Json::array({1, 2}));
  EXPECT_FALSE(parse_first_json_value("no json here"));
  EXPECT_FALSE(parse_first_json_value("the {word} then {\"a\": 1}"));  // no later start is tried
  EXPECT_FALSE(parse_first_json_value(std::string(128, '[') + std::string(128, ']')));
  EXPECT_TRUE(parse_first_json_value(std::string(127, '[') + std::string(127, ']')));
}

TEST(ReadStructuredReply, ReadsWrappedReplies) {
  const std::string candidates[] = {
      kAudit,                                                          // step 2
      std::string("```json\n") + kAudit + "\n```",                     // fenced, step 2
      std::string("~~~JSON\n") + kAudit + "\n~~~",                     // tildes, upper-case tag
      std::string("<think>the user wants a verdict</think>") + kAudit,  // reasoning block
      std::string("<THINK>x</THINK>\n") + kAudit,
      std::string("\xEF\xBB\xBF") + kAudit,                              // byte-order mark
      std::string("<think>x</think>```json\n") + kAudit + "\n```",     // step 4
      std::string("```jsonc\n") + kAudit + "\n```",                    // step 4
      std::string("Here it is: ") + kAudit + " Let me know.",          // prose around: step 4
      Json(kAudit).dump(),                                             // JSON in a string: step 3a
      Json(std::string("  ") + kAudit + "  ").dump(),                  // with blanks inside the quotes
      Json(std::string("result: ") + kAudit).dump(),                   // step 3b
      std::string("<think>") + kAudit + "</think>  ",                  // nothing after the block: step 4
      R"({"verdict": "hand_back", "verdict": "keep_working", "focus": "add tests"})",  // last key wins
  };
  for (const auto& candidate : candidates) {
    auto audit = read_handback_audit_reply(candidate);
    ASSERT_TRUE(audit.ok()) << candidate << " -> " << audit.error();
    EXPECT_EQ(audit->verdict, HandbackVerdict::kKeepWorking) << candidate;
    EXPECT_EQ(audit->focus, "add tests") << candidate;
  }
}

TEST(ReadStructuredReply, WhichErrorComesBack) {
  struct Case {
    std::string candidate;
    std::string error;
  } cases[] = {
      // Once an object or array can be found, its value-form reading decides (no position).
      {R"({"why": "x"})", "missing field `verdict`"},
      {R"(Result: {"verdict": "done"})",
       "unknown variant `done`, expected one of `hand_back`, `hand_back_with_gaps`, `keep_working`, "
       "`hand_back_blocked`"},
      // Prose with a word in braces before the JSON: nothing found, the text-form error returns.
      {std::string("I think {maybe} this: ") + kAudit, "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"Sorry, no JSON", "expected value at line 1 column 1"},
      {"no", "expected ident at line 1 column 2"},  // read as the start of null
  };
  for (const auto& c : cases) {
    auto audit = read_handback_audit_reply(c.candidate);
    ASSERT_FALSE(audit.ok()) << c.candidate;
    EXPECT_EQ(audit.error(), c.error) << c.candidate;
  }
  // Three strings for a two-field record: trailing characters in the text form, then the array's
  // value form reports the length.
  auto pair = read_structured_reply<BindChatRequest>(R"(["a", "b", "c"])");
  ASSERT_FALSE(pair.ok());
  EXPECT_EQ(pair.error(), "invalid length 3, expected fewer elements in array");
  EXPECT_TRUE(read_structured_reply<BindChatRequest>(R"(["a", "b"])").ok());
}

}  // namespace
}  // namespace quorvex::records
