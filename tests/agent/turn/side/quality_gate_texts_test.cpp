// The quality gate's texts and rules: the message list it is asked with, the prompt, the reply schema,
// the verdict that takes effect, the hand-back text, the streamed transition and the nudge of a redo.

#include "agent/turn/side/quality_gate_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "llm/context_slot_messages.h"
#include "records/json_schema.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {
namespace {

using llm::ProviderChatMessage;

std::vector<std::string> numbered_paths(int count) {
  std::vector<std::string> paths;
  for (int i = 1; i <= count; ++i) paths.push_back("src/f" + std::to_string(i) + ".ts");
  return paths;
}

TEST(QualityGatePrompt, FixedLines) {
  const std::string prompt = quality_gate_prompt();
  EXPECT_EQ(prompt.rfind("You are about to mark this task as complete. That closer has not been shown", 0), 0u);
  EXPECT_NE(prompt.find("Reply with JSON only.\n\ntransition is the first thing the user sees — one first-person "
                        "sentence explaining the quality check you are doing right now.\n\nDeep left: "),
            std::string::npos);
  EXPECT_NE(prompt.find("can barely be called \"good enough\"? Examples in code"), std::string::npos);
  EXPECT_NE(prompt.find("not a separate facet.\n\nRate the task as:\n- acceptable — hand back. next_pass and "
                        "agent_instruction empty.\n- polish_only — "),
            std::string::npos);
  EXPECT_NE(prompt.find("in this voice: \"On a next polish pass, I'd like to A, B, C. Would you like me to proceed "
                        "with those improvements?\" agent_instruction empty.\n- redo — do not hand back."),
            std::string::npos);
  const std::string ending =
      "Propose the architecturally proper changes. next_pass empty.\n\n"
      R"({"transition":"","verdict":"acceptable","next_pass":"","agent_instruction":""})";
  EXPECT_EQ(prompt.substr(prompt.size() - ending.size()), ending);
}

TEST(QualityGatePrompt, ExpectationAndEditedPaths) {
  struct Case {
    const char* expectation;
    std::vector<std::string> paths;
    std::string tail;
  };
  const std::vector<std::string> thirty = numbered_paths(30);
  std::string first_24 = "\nEdited this turn:";
  for (int i = 1; i <= 24; ++i) first_24 += "\n- src/f" + std::to_string(i) + ".ts";
  for (const Case& c : {
           Case{" a login page ", {"a.ts"}, "\nUser expects: a login page\nEdited this turn:\n- a.ts"},
           Case{"(none)", {}, "\nEdited this turn:\n- (none recorded)"},
           Case{"  ", {"x", "y"}, "\nEdited this turn:\n- x\n- y"},
           Case{"", thirty, first_24},
       }) {
    const std::string text = quality_gate_text(c.expectation, c.paths);
    EXPECT_EQ(text, quality_gate_prompt() + c.tail) << c.expectation;
  }
}

// One message as "role@slot: content".
std::vector<std::string> gate_shapes(const std::vector<ProviderChatMessage>& messages) {
  std::vector<std::string> out;
  for (const ProviderChatMessage& message : messages) {
    std::string line = message.role;
    if (message.context_slot) line += "@" + std::to_string(*message.context_slot);
    out.push_back(line + ": " + message.content.substr(0, 24));
  }
  return out;
}

TEST(QualityGateMessages, CloserGateTextOrderAndNoNotice) {
  std::vector<ProviderChatMessage> messages{llm::new_chat_message("system", "sys"),
                                            llm::new_chat_message("user", "make it")};
  llm::put_context_message(messages, 8, llm::new_chat_message("system", "CURRENT VERSIONS"));
  llm::put_context_message(messages, 4, llm::new_chat_message("system", "MAP"));
  llm::put_context_message(messages, 9, llm::new_chat_message("system", "turn state"));
  llm::put_context_message(messages, 10, llm::new_chat_message("system", "--- Next move ---"));
  llm::put_context_message(messages, 13, llm::new_chat_message("system", "Continue this turn."));
  llm::put_context_message(messages, 13, llm::new_chat_message("system", "Withheld closer:"));
  const std::string gate_text = quality_gate_text("", {"a.ts"});

  // A window turn: the canonical order drops CURRENT VERSIONS and the turn-state note.
  auto gate = build_quality_gate_messages(messages, "  Done: added login.  ", "", {"a.ts"}, false);
  EXPECT_EQ(gate_shapes(gate), (std::vector<std::string>{"system: sys", "user: make it", "assistant: Done: added login.",
                                                    "system@4: MAP", "system@13: " + gate_text.substr(0, 24)}));
  EXPECT_EQ(gate.back().content, gate_text);

  // A Roduzazed-driven turn: CURRENT VERSIONS, then the turn-state note, first.
  gate = build_quality_gate_messages(messages, "  Done: added login.  ", "", {"a.ts"}, true);
  EXPECT_EQ(gate_shapes(gate), (std::vector<std::string>{"system@8: CURRENT VERSIONS", "system@9: turn state",
                                                    "system: sys", "user: make it", "assistant: Done: added login.",
                                                    "system@4: MAP", "system@13: " + gate_text.substr(0, 24)}));

  EXPECT_EQ(build_quality_gate_messages(messages, "   ", "", {}, false).size(), 4u) << "a blank closer adds nothing";
}

TEST(QualityGateSchema, Shape) {
  const Json schema = records::json_schema(describe(records::Tag<OfferedGateReply>{}));
  EXPECT_EQ(schema["type"], "object");
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(schema["required"], Json::array({"transition", "verdict", "next_pass", "agent_instruction"}));
  EXPECT_EQ(schema["properties"]["verdict"]["enum"], Json::array({"acceptable", "polish_only", "redo"}));
  EXPECT_EQ(schema["properties"]["transition"],
            (Json{{"type", "string"},
                  {"description",
                   "One first-person sentence explaining the quality check you are doing. First thing the user "
                   "sees."}}));
  EXPECT_EQ(schema["properties"]["next_pass"]["description"],
            "When polish_only: one first-person paragraph to the user. Empty otherwise.");
  EXPECT_EQ(schema["properties"]["agent_instruction"]["description"],
            "When redo: agent-facing instruction — what must be true, and why. Empty otherwise.");
  EXPECT_EQ(schema["properties"]["verdict"]["description"],
            "acceptable = hand back. polish_only = closer + first-person next-pass paragraph. redo = withhold "
            "closer and continue this turn with agent_instruction.");
  EXPECT_EQ(schema.dump(),
            "{\"additionalProperties\":false,\"properties\":{\"agent_instruction\":{\"description\":\"When redo: "
            "agent-facing instruction — what must be true, and why. Empty otherwise.\",\"type\":\"string\"},"
            "\"next_pass\":{\"description\":\"When polish_only: one first-person paragraph to the user. Empty "
            "otherwise.\",\"type\":\"string\"},\"transition\":{\"description\":\"One first-person sentence "
            "explaining the quality check you are doing. First thing the user sees.\",\"type\":\"string\"},"
            "\"verdict\":{\"description\":\"acceptable = hand back. polish_only = closer + first-person "
            "next-pass paragraph. redo = withhold closer and continue this turn with agent_instruction.\","
            "\"enum\":[\"acceptable\",\"polish_only\",\"redo\"],\"type\":\"string\"}},\"required\":["
            "\"transition\",\"verdict\",\"next_pass\",\"agent_instruction\"],\"type\":\"object\"}");
}

TEST(QualityGateOutcomes, EffectiveVerdictAndHandback) {
  struct Case {
    QualityGateOutcome outcome;
    GateVerdict effective;
    std::string handback;  // with the closer " All set. "
  };
  for (const Case& c : {
           Case{{" Checking. ", "Next: tests.", "", GateVerdict::kPolishOnly, ""},
                GateVerdict::kPolishOnly,
                "Checking.\n\nAll set.\n\nNext: tests."},
           Case{{"Checking.", "  ", "", GateVerdict::kPolishOnly, ""}, GateVerdict::kAcceptable,
                "Checking.\n\nAll set."},
           Case{{"", "", " \n", GateVerdict::kRedo, ""}, GateVerdict::kAcceptable, "All set."},
           Case{{"", "Later.", "Fix the cache.", GateVerdict::kRedo, ""}, GateVerdict::kRedo, "All set."},
           Case{{"", "Later.", "", GateVerdict::kAcceptable, ""}, GateVerdict::kAcceptable, "All set."},
       }) {
    EXPECT_EQ(resolve_effective_gate_verdict(c.outcome), c.effective) << c.handback;
    EXPECT_EQ(compose_gate_handback_text(c.outcome, " All set. "), c.handback);
  }
  EXPECT_EQ(compose_gate_handback_text({}, "  "), "");
}

TEST(QualityGateOutcomes, StreamedTransition) {
  struct Case {
    const char* partial;
    const char* transition;
  };
  for (const Case& c : {Case{R"({"transition":" I am checking the login flow. ","verdict":"acceptable"})",
                             "I am checking the login flow."},
                        Case{R"(Sure: {} {"transition":"Checking the cache."} {"transition":"later"})",
                             "Checking the cache."},
                        Case{R"({"transition":" I am checking the login flow. ","verdict":"acc)", ""},
                        Case{R"({"transition":"Checking th)", ""},
                        Case{R"({"transition":5})", ""}, Case{"no object", ""}, Case{"", ""}}) {
    EXPECT_EQ(read_gate_transition(c.partial), c.transition) << c.partial;
  }
}

TEST(QualityGateOutcomes, ContinuationNudge) {
  const std::string first = "Continue this turn. Do not hand back yet. Do not summarize as if you are done.";
  QualityGateOutcome redo{"", "", " Make the cache keyed by user. ", GateVerdict::kRedo, " Done! "};
  EXPECT_EQ(continue_nudge_text(redo), first + "\n\nMake the cache keyed by user.\n\nWithheld closer:\nDone!");
  EXPECT_EQ(continue_nudge_text(QualityGateOutcome{"", "", "  ", GateVerdict::kRedo, " "}), first);
}

TEST(QualityGateOutcomes, TheNudgeIsTheTailsOnlySlotThirteenMessage) {
  const std::string first = "Continue this turn. Do not hand back yet. Do not summarize as if you are done.";
  const auto slot13 = [](const char* text) {
    ProviderChatMessage message = llm::new_chat_message("system", text);
    message.context_slot = 13;
    return message;
  };
  TurnWorld world;
  world.messages = {llm::new_chat_message("system", "sys"), llm::new_chat_message("user", "earlier"),
                    slot13("before the mark"), llm::new_chat_message("user", "make it"), slot13("old nudge"),
                    slot13("gate text")};
  world.turn_start_mark = 3;

  push_continue_nudge(QualityGateOutcome{"", "", " Key the cache by user. ", GateVerdict::kRedo, " Done! "}, world);
  EXPECT_EQ(gate_shapes(world.messages),
            (std::vector<std::string>{"system: sys", "user: earlier", "system@13: before the mark", "user: make it",
                                      "system@13: " + first.substr(0, 24)}));
  EXPECT_EQ(world.messages.back().content, first + "\n\nKey the cache by user.\n\nWithheld closer:\nDone!");
  EXPECT_EQ(world.messages.back().role, "system");
  EXPECT_FALSE(world.messages.back().cache_ephemeral);
}

}  // namespace
}  // namespace quorvex::turn
