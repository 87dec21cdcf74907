// The texts of a Lite job's proxy turn: the two renderings of the chat's stored thread, the
// STANDING block, the first-instruction rule, the ASSISTANT's system prompt and its one tool.

#include "orchestrator/lite/lite_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/turn/snapshot/turn_record.h"
#include "testing/script_hash.h"

namespace quorvex::orchestrator::lite {
namespace {

// A stored turn as the brain store gives it back: the user message event, the coding agent's
// reply event and the turn's own metadata.
Json turn(const std::string& user, const std::string& reply, Json user_metadata = nullptr,
          Json turn_metadata = Json::object(), bool finished = true) {
  Json events = Json::array();
  Json message = {{"type", "message"}, {"role", "user"}, {"content", user}};
  if (!user_metadata.is_null()) message["metadata"] = user_metadata;
  events.push_back(message);
  events.push_back({{"type", "message"}, {"role", "assistant"}, {"content", "thinking"},
                    {"metadata", {{"reasoning", true}}}});
  if (!reply.empty()) events.push_back({{"type", "message"}, {"role", "assistant"}, {"content", reply}});
  Json stored = {{"id", "t-" + user}, {"rawEvents", events}, {"metadata", turn_metadata}};
  if (finished) stored["completedAt"] = "2026-12-20T06:00:00Z";
  return stored;
}

Json thread_of(std::vector<Json> turns) { return Json{{"id", "chat-1"}, {"turns", turns}}; }

const Json kProxy = {{"viaRoduzazed", true}};
const Json kInterject = {{"liteInterject", true}};

TEST(LiteThreadRenderings, BeatsAndConversationOfEachKindOfTurn) {
  const Json thread = thread_of({
      turn("  Build a login page  ", "  Which framework?  "),
      turn("Use the existing router.", "Done: the router has a /login route.", kProxy),
      turn("Also add a reset link", "Noted.", kInterject),
      turn("driven", "hidden", nullptr, Json{{"roduzazedDriven", true}}),
      turn("still running", "partial", nullptr, Json::object(), /*finished=*/false),
  });
  const std::vector<LiteThreadBeat> expected = {
      {"Build a login page", "[USER]"},
      {"Which framework?", "[CODINGAGENT]"},
      {"Use the existing router.", "[ASSISTANT]"},
      {"Done: the router has a /login route.", "[CODINGAGENT]"},
  };
  EXPECT_EQ(lite_thread_beats(thread), expected);
  EXPECT_EQ(lite_conversation_text(thread),
            "User:\nBuild a login page\n\nCoding agent:\nWhich framework?\n\nUser:\nAlso add a reset link");
}

TEST(LiteThreadRenderings, AThreadWithOnlyARunningTurnRendersNothing) {
  const Json thread = thread_of({turn("hello", "partial", nullptr, Json::object(), /*finished=*/false)});
  EXPECT_TRUE(lite_thread_beats(thread).empty());
  EXPECT_EQ(lite_conversation_text(thread), "");
  EXPECT_EQ(lite_conversation_text(Json::object()), "");
}

TEST(LiteThreadRenderings, ProxyMessagesByTheirMetadata) {
  struct Case {
    Json message;
    bool proxy;
  };
  const Case cases[] = {
      {Json{{"metadata", {{"viaRoduzazed", true}}}}, true},
      {Json{{"metadata", {{"humanProxy", true}}}}, true},
      {Json{{"metadata", {{"actor", "roduzazed"}}}}, true},
      {Json{{"metadata", {{"actor", "Roduzazed"}}}}, false},
      {Json{{"metadata", {{"actor", "roduzazed "}}}}, false},
      {Json{{"metadata", {{"viaRoduzazed", "true"}}}}, false},
      {Json{{"metadata", {{"humanProxy", 1}}}}, false},
      {Json{{"metadata", {{"viaRoduzazed", false}}}}, false},
      {Json{{"metadata", "viaRoduzazed"}}, false},
      {Json{{"content", "no metadata"}}, false},
      {Json::array(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(turn::read_stored_turn(Json{{"userMessage", c.message}}).user_message_by_proxy, c.proxy)
        << c.message.dump();
  }
}

LiteStanding fresh_standing() {
  LiteStanding standing;
  standing.outcome_intent = "  A login page that works  ";
  standing.receipt_path = " _RoduzazedHandback/20261220-job-1.md ";
  return standing;
}

TEST(LiteStandingBlock, FallbacksOfAStandingStraightFromTheStart) {
  EXPECT_EQ(lite_standing_block(fresh_standing()),
            "━━━ STANDING ━━━\n\n[USER]\nOUTCOME INTENT (standing):\nA login page that works\n\n"
            "HANDBACK TRIGGER (standing):\n(minted with the run)\n\n"
            "RECEIPT (architecture):\npath: _RoduzazedHandback/20261220-job-1.md\nmust contain:\n(minted with the run)\n\n"
            "BRIEFING:\n(none — they only tagged in)");
}

TEST(LiteStandingBlock, MintedTermsBriefingAndHandbackCheck) {
  LiteStanding standing = fresh_standing();
  standing.handback_trigger = " Hand back when /login signs a user in. ";
  standing.receipt_must_contain = " The route and the test. ";
  standing.briefing = " finish the form ";
  standing.handback_focus = "  Add the error message.  ";
  EXPECT_EQ(lite_standing_block(standing),
            "━━━ STANDING ━━━\n\n[USER]\nOUTCOME INTENT (standing):\nA login page that works\n\n"
            "HANDBACK TRIGGER (standing):\nHand back when /login signs a user in.\n\n"
            "RECEIPT (architecture):\npath: _RoduzazedHandback/20261220-job-1.md\nmust contain:\nThe route and the test.\n\n"
            "BRIEFING:\nfinish the form\n\n"
            "HANDBACK CHECK:\nCold check rejected handback. One more move, then you may mark delivered.\nFocus:\n"
            "Add the error message.");
}

TEST(LiteFirstProxyPrompt, TheRuleUntilTheAssistantHasSpoken) {
  const std::string existing_rule =
      "This is your first instruction to CODINGAGENT. Give them a light understanding of the ultimate Outcome "
      "Intent, then the first question you need answered to understand the best approach in this project. Frame, "
      "then that question. Do not dump the rest of the product.";
  const std::string new_rule =
      "This is your first instruction to CODINGAGENT. Give them a light understanding of the ultimate Outcome "
      "Intent, then explicitly break down the first step to take. Frame, then one first move. Do not dump the rest "
      "of the product.";
  EXPECT_EQ(existing_rule.size(), 265u);
  EXPECT_EQ(new_rule.size(), 226u);
  EXPECT_EQ(first_instruction_rule(true), existing_rule);
  EXPECT_EQ(first_instruction_rule(false), new_rule);

  LiteStanding standing = fresh_standing();
  const Json user_only = thread_of({turn("Build it", "Which framework?")});
  const Json spoken = thread_of({turn("Build it", "Which framework?"), turn("Use vite.", "Set up.", kProxy)});
  const Json empty = thread_of({});
  struct Case {
    std::optional<Json> thread;
    bool existing;
    std::string notes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, "", new_rule},
      {empty, true, "", existing_rule},
      {std::nullopt, true, "  [USER]\nuse tabs  ", existing_rule + "\n\n[USER]\nuse tabs"},
      {user_only, false, "",
       "━━━ THIS THREAD ━━━\n\n[USER]\nBuild it\n\n[CODINGAGENT]\nWhich framework?\n\n" + new_rule},
      {spoken, false, " note ",
       "━━━ THIS THREAD ━━━\n\n[USER]\nBuild it\n\n[CODINGAGENT]\nWhich framework?\n\n[ASSISTANT]\nUse vite.\n\n"
       "[CODINGAGENT]\nSet up.\n\nnote"},
  };
  for (const Case& c : cases) {
    standing.existing_project = c.existing;
    standing.appended_notes = c.notes;
    const ProxyPromptTexts texts = first_proxy_prompt(standing, c.thread);
    EXPECT_EQ(texts.standing, lite_standing_block(standing));
    EXPECT_EQ(texts.thread, c.text);
  }
}

TEST(LiteAssistantPrompt, TheExistingProjectSentenceSitsInTurnSizing) {
  const std::string plain = assistant_system_prompt(false);
  const std::string existing = assistant_system_prompt(true);
  EXPECT_EQ(plain.size(), 2797u);
  EXPECT_EQ(existing.size(), 2867u);
  // The whole texts, byte for byte.
  EXPECT_EQ(testing::script_hash(plain), "'sha256-E3PA1gjVPKLhxB5SUgq7TqAG+K4ZiVeCPFCurG7YNaY='");
  EXPECT_EQ(testing::script_hash(existing), "'sha256-0FUiI/Qz16eh5oAEmUK3cAMUkXN7cf7AgMu85aPhWeg='");
  EXPECT_EQ(existing.find('\n', existing.size() - 1), std::string::npos) << "no final line break";
  EXPECT_EQ(std::count(existing.begin(), existing.end(), '\n'), 23);
  EXPECT_TRUE(existing.starts_with(
      "You are the ASSISTANT. You orchestrate CODINGAGENT to deliver USER's Outcome Intent with exceptional "
      "architecture standards and UX/UI polish when appropriate.\n\nYou do not write code."));
  EXPECT_NE(existing.find("You can always send another instruction after CODINGAGENT replies. You can ask "
                          "CODINGAGENT questions to understand the existing project. This is not your last "
                          "decision.\n"),
            std::string::npos);
  EXPECT_NE(plain.find("You can always send another instruction after CODINGAGENT replies. This is not your last "
                       "decision.\n"),
            std::string::npos);
  EXPECT_TRUE(existing.ends_with(
      "AVAILABLE TOOLS\n- mark_outcome_as_fully_delivered: handback_trigger is true and the receipt file exists. "
      "summary is what was delivered. Ends the job."));
}

TEST(LiteAssistantTool, MarkDeliveredIsOneFunctionWithASummary) {
  const Json expected = Json::parse(R"({
    "type": "function",
    "function": {
      "name": "mark_outcome_as_fully_delivered",
      "description": "handback_trigger is true and the `_RoduzazedHandback` receipt file exists. Ends the takeover. Do not write a next user message.",
      "parameters": {
        "type": "object",
        "additionalProperties": false,
        "required": ["summary"],
        "properties": {"summary": {"type": "string", "description": "What was delivered."}}
      }
    }
  })");
  EXPECT_EQ(mark_delivered_tool(), expected);
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
