#include "agent/turn/side/quality_gate_texts.h"

#include <algorithm>
#include <utility>

#include "llm/context_slot_messages.h"
#include "support/text.h"
#include "records/json_salvage.h"
#include "agent/turn/context/context_seats.h"

namespace quorvex::turn {
namespace {

// The parts that are not blank after trimming, trimmed, joined by a blank line.
std::string joined_paragraphs(std::initializer_list<std::string_view> parts) {
  std::vector<std::string> kept;
  for (std::string_view part : parts) {
    std::string text = trimmed(part);
    if (!text.empty()) kept.push_back(std::move(text));
  }
  return join_texts(kept, "\n\n");
}

}  // namespace

std::string quality_gate_prompt() {
  return join_texts(
      std::initializer_list<std::string_view>{
          "You are about to mark this task as complete. That closer has not been shown to the user yet. This is "
          "a waypoint — check the work you actually edited this turn against the user's intent and Vantor ethos. "
          "Tools are off for this beat. Do not rewrite the closer in prose. Reply with JSON only.",
          "",
          "transition is the first thing the user sees — one first-person sentence explaining the quality check "
          "you are doing right now.",
          "",
          "Deep left: is this an architecturally excellent way to handle this that delivers the outcome, or is "
          "this a regressive, middle-of-the-road solution that can barely be called \"good enough\"? Examples in "
          "code are brittle string matching, pointless abstraction, fallbacks for states that should be "
          "impossible by construction, downstream patches for upstream sources of truth. In UI/UX, clunky "
          "journeys, busy UIs with words for the sake of words, surfaces that lack intuitive understanding, or "
          "work that just deserves a better coat of polish — same rating, not a separate facet.",
          "",
          "Rate the task as:",
          "- acceptable — hand back. next_pass and agent_instruction empty.",
          "- polish_only — meets the need; leftover improvements are a next pass, not a teardown. next_pass is "
          "one first-person paragraph to the user, in this voice: \"On a next polish pass, I'd like to A, B, C. "
          "Would you like me to proceed with those improvements?\" agent_instruction empty.",
          "- redo — do not hand back. agent_instruction is what you must make true on the next turn, and why. "
          "Propose the architecturally proper changes. next_pass empty.",
          "",
          R"({"transition":"","verdict":"acceptable","next_pass":"","agent_instruction":""})",
      },
      "\n");
}

std::string quality_gate_text(std::string_view expectation, const std::vector<std::string>& edited_paths) {
  std::vector<std::string> lines{quality_gate_prompt()};
  const std::string expects = trimmed(expectation);
  if (!expects.empty() && expects != "(none)") lines.push_back("User expects: " + expects);
  lines.emplace_back("Edited this turn:");
  const std::size_t shown = std::min(edited_paths.size(), kGateEditedPathsShown);
  for (std::size_t i = 0; i < shown; ++i) lines.push_back("- " + edited_paths[i]);
  if (edited_paths.empty()) lines.emplace_back("- (none recorded)");
  return join_texts(lines, "\n");
}

std::vector<llm::ProviderChatMessage> build_quality_gate_messages(std::vector<llm::ProviderChatMessage> messages,
                                                                  std::string_view closer,
                                                                  std::string_view expectation,
                                                                  const std::vector<std::string>& edited_paths,
                                                                  bool orchestrator_drives) {
  const std::string closing = trimmed(closer);
  if (!closing.empty()) messages.push_back(llm::new_chat_message("assistant", closing));
  // The gate text takes the nudge's slot, so an earlier continuation nudge does not reach the gate.
  std::vector<llm::ProviderChatMessage> gate;
  gate.push_back(llm::new_chat_message("system", quality_gate_text(expectation, edited_paths)));
  replace_slot_messages(messages, llm::kGateInstructionSlot, std::move(gate));
  messages = orchestrator_drives ? llm::normalize_context_messages(std::move(messages))
                              : llm::order_context_messages(std::move(messages));
  std::erase_if(messages, [](const llm::ProviderChatMessage& message) {
    return message.context_slot == llm::kCurrentDateSlot;
  });
  return messages;
}

const records::RecordDescription<OfferedGateReply>& describe(records::Tag<OfferedGateReply>) {
  using R = OfferedGateReply;
  static const auto description =
      records::RecordDescription<R>("OfferedGateReply")
          .required("transition", &R::transition)
          .explained("One first-person sentence explaining the quality check you are doing. First thing the user "
                     "sees.")
          .required("verdict", &R::verdict)
          .explained("acceptable = hand back. polish_only = closer + first-person next-pass paragraph. redo = "
                     "withhold closer and continue this turn with agent_instruction.")
          .required("next_pass", &R::next_pass)
          .explained("When polish_only: one first-person paragraph to the user. Empty otherwise.")
          .required("agent_instruction", &R::agent_instruction)
          .explained("When redo: agent-facing instruction — what must be true, and why. Empty otherwise.");
  return description;
}

GateVerdict resolve_effective_gate_verdict(const QualityGateOutcome& outcome) {
  switch (outcome.verdict) {
    case GateVerdict::kPolishOnly:
      return trim_white_space(outcome.next_pass).empty() ? GateVerdict::kAcceptable : GateVerdict::kPolishOnly;
    case GateVerdict::kRedo:
      return trim_white_space(outcome.agent_instruction).empty() ? GateVerdict::kAcceptable : GateVerdict::kRedo;
    case GateVerdict::kAcceptable:
      break;
  }
  return GateVerdict::kAcceptable;
}

std::string compose_gate_handback_text(const QualityGateOutcome& outcome, std::string_view closer) {
  const std::string_view next_pass =
      outcome.verdict == GateVerdict::kPolishOnly ? std::string_view(outcome.next_pass) : std::string_view();
  return joined_paragraphs({outcome.transition, closer, next_pass});
}

std::string read_gate_transition(std::string_view partial_reply) {
  const std::string_view text = trim_white_space(partial_reply);
  for (std::size_t brace = text.find('{'); brace != std::string_view::npos; brace = text.find('{', brace + 1)) {
    const auto value = records::parse_json_value_at(text, brace);
    if (!value || !value->first.is_object() || value->first.empty()) continue;
    const auto found = value->first.find("transition");
    if (found == value->first.end() || !found->is_string()) return {};
    return trimmed(found->get_ref<const std::string&>());
  }
  return {};
}

std::string continue_nudge_text(const QualityGateOutcome& outcome) {
  const std::string closer = trimmed(outcome.withheld_closer);
  return joined_paragraphs({"Continue this turn. Do not hand back yet. Do not summarize as if you are done.",
                            outcome.agent_instruction, closer.empty() ? "" : "Withheld closer:\n" + closer});
}

void push_continue_nudge(const QualityGateOutcome& outcome, TurnWorld& world) {
  const std::string nudge = continue_nudge_text(outcome);
  if (trim_white_space(nudge).empty()) return;
  reseat_nudge_in_tail(world, nudge);
}

}  // namespace quorvex::turn
