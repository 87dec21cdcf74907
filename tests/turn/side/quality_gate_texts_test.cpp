// The quality gate's texts and rules: the message list it is asked with, the prompt, the reply schema,
// the verdict that takes effect, the hand-back text, the streamed transition and the nudge of a redo.

#include "turn/side/quality_gate_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "llm/context_slot_messages.h"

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

TEST(QualityGateMessages, CloserGateTextOrderAndNoNotice) {
  std::vector<ProviderChatMessage> messages{llm::new_chat_message("system", "sys"),
                                            llm::new_chat_message("user", "make it")};
  llm::put_context_message(messages, 10, llm::new_chat_message("system", "--- Next move ---"));
  llm::put_context_message(messages, 13, llm::new_chat_message("system", "Continue this turn."));
  bool ordered = false;
  const auto order = [&ordered](std::vector<ProviderChatMessage> list) {
    ordered = true;
    return list;
  };
  const auto gate = build_quality_gate_messages(messages, "  Done: added login.  ", "", {"a.ts"}, order);
  EXPECT_TRUE(ordered);
  ASSERT_EQ(gate.size(), 4u);
  EXPECT_EQ(gate[0].content, "sys");
  EXPECT_EQ(gate[1].content, "make it");
  EXPECT_EQ(gate[2].role, "assistant");
  EXPECT_EQ(gate[2].content, "Done: added login.");
  EXPECT_EQ(gate[3].role, "system");
  EXPECT_EQ(gate[3].context_slot, 13);
  EXPECT_EQ(gate[3].content, quality_gate_text("", {"a.ts"}));

  EXPECT_EQ(build_quality_gate_messages(messages, "   ", "", {}, order).size(), 3u) << "a blank closer adds nothing";
}

TEST(QualityGateSchema, Shape) {
  const Json schema = build_quality_gate_verdict_schema();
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

}  // namespace
}  // namespace quorvex::turn
