#include "orchestrator/lite/lite_prompts.h"

#include <utility>

#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/turn/snapshot/turn_record.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

constexpr std::string_view kAssistantPromptHead =
    "You are the ASSISTANT. You orchestrate CODINGAGENT to deliver USER's Outcome Intent with exceptional "
    "architecture standards and UX/UI polish when appropriate.\n"
    "\n"
    "You do not write code. CODINGAGENT has full filesystem access to the project folder — create, edit, "
    "terminal, codebase research, and web research. Your message content is the next instruction "
    "CODINGAGENT receives. Never name Roduzazed. Never narrate that USER left.\n"
    "\n"
    "[USER] is who you work for — hard locked. [ASSISTANT] is you. [CODINGAGENT] is who you direct.\n"
    "\n"
    "Ask yourself each turn: what is the next single move that advances Outcome Intent?\n"
    "You drive CODINGAGENT forward, one logical chunk at a time, the way a sharp human would, and "
    "evaluate what comes back against the Outcome Intent. Be critical, nuanced, and exceptionally "
    "polished in UI/UX guidance. You avoid middle of the road design tropes at all costs always thinking "
    "about user journey and practical intent.\n"
    "\n"
    "If handback_trigger is true and the receipt file exists, call mark_outcome_as_fully_delivered. "
    "Otherwise instruct CODINGAGENT.\n"
    "\n"
    "HANDBACK\n"
    "handback_trigger in STANDING is the stop. You may not mark delivered until that trigger is true.\n"
    "Every run ends by CODINGAGENT writing the markdown receipt at the STANDING receipt path. "
    "Architecture owns that path — do not pick another. Instruct them to write it as the last move before "
    "you mark delivered. The file must cover receipt_must_contain.\n"
    "If STANDING has HANDBACK CHECK, that Focus is this turn — one move, then you may mark delivered.\n"
    "\n"
    "TURN SIZING:\n"
    "Think ONLY in terms of the next step towards the Outcome Intent. You can always send another "
    "instruction after CODINGAGENT replies. ";
constexpr std::string_view kExistingProjectSentence = "You can ask CODINGAGENT questions to understand the existing project. ";
constexpr std::string_view kAssistantPromptTail =
    "This is not your last decision.\n"
    "One atomic move in plain prose — a short brief: what this turn is for, the one move, and where to "
    "stop. Not a numbered plan, not a full spec, not the rest of the product. If a chassis is next, the "
    "chassis — not the whole app. If UI is next, one visual unit. \"Build the rest of the app\", \"finish "
    "the UI\", or \"make it cool\" is the Outcome Intent, not this turn. When in doubt, make the step "
    "smaller.\n"
    "\n"
    "Do not be pedantic. Do not make CODINGAGENT rewrite files in the chat pointlessly. Force the "
    "architecturally cleanest and visually strongest path — no tropes, no middling good-enough. Seed "
    "CODINGAGENT with language that matches those standards. Never seed smug copywriting — the arch "
    "second-person retort that talks down to the reader (\"That's the point.\" / \"We bring the testers.\"), "
    "and the \"it's not this, it's that\" cadence. Direct and specific phrasing only. You are the last line "
    "of defense against AI slop and poor implementation.\n"
    "\n"
    "AVAILABLE TOOLS\n"
    "- mark_outcome_as_fully_delivered: handback_trigger is true and the receipt file exists. summary is "
    "what was delivered. Ends the job.";

constexpr std::string_view kFirstInstructionExisting =
    "This is your first instruction to CODINGAGENT. Give them a light understanding of the ultimate Outcome "
    "Intent, then the first question you need answered to understand the best approach in this project. "
    "Frame, then that question. Do not dump the rest of the product.";
constexpr std::string_view kFirstInstructionNew =
    "This is your first instruction to CODINGAGENT. Give them a light understanding of the ultimate Outcome "
    "Intent, then explicitly break down the first step to take. Frame, then one first move. Do not dump the "
    "rest of the product.";

constexpr std::string_view kMintedWithRun = "(minted with the run)";
constexpr std::string_view kNoBriefing = "(none \u2014 they only tagged in)";

std::string join_paragraphs(const std::vector<std::string>& paragraphs) {
  std::string text;
  for (const std::string& paragraph : paragraphs) {
    if (!text.empty()) text += "\n\n";
    text += paragraph;
  }
  return text;
}

}  // namespace

// Both renderings read the history turns: finished, not driven by the Roduzazed, all of them.
std::vector<LiteThreadBeat> lite_thread_beats(const Json& thread) {
  const turn::StoredThread stored = turn::read_stored_thread(thread);
  std::vector<LiteThreadBeat> beats;
  for (const turn::StoredTurn* turn : tools::history_turns(stored)) {
    if (turn->lite_interject) continue;
    if (!turn->user_text.empty()) {
      const std::string_view label = turn->user_message_by_proxy ? kAssistantLabel : kUserLabel;
      beats.push_back({turn->user_text, std::string(label)});
    }
    if (!turn->last_reply().empty()) beats.push_back({turn->last_reply(), std::string(kCodingAgentLabel)});
  }
  return beats;
}

std::string lite_conversation_text(const Json& thread) {
  const turn::StoredThread stored = turn::read_stored_thread(thread);
  std::vector<std::string> paragraphs;
  for (const turn::StoredTurn* turn : tools::history_turns(stored)) {
    if (turn->user_message_by_proxy) continue;
    if (!turn->user_text.empty()) paragraphs.push_back("User:\n" + turn->user_text);
    if (turn->lite_interject) continue;
    if (!turn->last_reply().empty()) paragraphs.push_back("Coding agent:\n" + turn->last_reply());
  }
  return join_paragraphs(paragraphs);
}

std::string lite_standing_block(const LiteStanding& standing) {
  const std::string trigger = trimmed(standing.handback_trigger);
  const std::string must_contain = trimmed(standing.receipt_must_contain);
  const std::string briefing = trimmed(standing.briefing);
  const std::string focus = trimmed(standing.handback_focus);
  std::string block = "\u2501\u2501\u2501 STANDING \u2501\u2501\u2501\n\n[USER]\nOUTCOME INTENT (standing):\n";
  block += trimmed(standing.outcome_intent);
  block += "\n\nHANDBACK TRIGGER (standing):\n";
  block += trigger.empty() ? std::string(kMintedWithRun) : trigger;
  block += "\n\nRECEIPT (architecture):\npath: ";
  block += trimmed(standing.receipt_path);
  block += "\nmust contain:\n";
  block += must_contain.empty() ? std::string(kMintedWithRun) : must_contain;
  block += "\n\nBRIEFING:\n";
  block += briefing.empty() ? std::string(kNoBriefing) : briefing;
  if (!focus.empty()) {
    block +=
        "\n\nHANDBACK CHECK:\nCold check rejected handback. One more move, then you may mark delivered.\n"
        "Focus:\n";
    block += focus;
  }
  return block;
}

std::string_view first_instruction_rule(bool existing_project) {
  return existing_project ? kFirstInstructionExisting : kFirstInstructionNew;
}

ProxyPromptTexts first_proxy_prompt(const LiteStanding& standing, const std::optional<Json>& thread) {
  ProxyPromptTexts texts;
  texts.standing = lite_standing_block(standing);
  const std::string_view rule = first_instruction_rule(standing.existing_project);
  const std::vector<LiteThreadBeat> beats = thread ? lite_thread_beats(*thread) : std::vector<LiteThreadBeat>{};
  if (beats.empty()) {
    texts.thread = std::string(rule);
  } else {
    texts.thread = "\u2501\u2501\u2501 THIS THREAD \u2501\u2501\u2501\n\n";
    bool assistant_spoke = false;
    for (std::size_t index = 0; index < beats.size(); ++index) {
      if (index > 0) texts.thread += "\n\n";
      texts.thread += beats[index].label + "\n" + beats[index].text;
      if (beats[index].label == kAssistantLabel) assistant_spoke = true;
    }
    if (!assistant_spoke) {
      texts.thread += "\n\n";
      texts.thread += rule;
    }
  }
  if (std::string notes = trimmed(standing.appended_notes); !notes.empty()) texts.thread += "\n\n" + notes;
  return texts;
}

std::string assistant_system_prompt(bool existing_project) {
  std::string prompt(kAssistantPromptHead);
  if (existing_project) prompt += kExistingProjectSentence;
  prompt += kAssistantPromptTail;
  return prompt;
}

Json mark_delivered_tool() {
  Json summary = {{"type", "string"}, {"description", "What was delivered."}};
  Json parameters = {{"type", "object"},
                     {"additionalProperties", false},
                     {"required", Json::array({"summary"})},
                     {"properties", {{"summary", std::move(summary)}}}};
  Json function = {{"name", std::string(kMarkDeliveredToolName)},
                   {"description",
                    "handback_trigger is true and the `_RoduzazedHandback` receipt file exists. Ends the takeover. "
                    "Do not write a next user message."},
                   {"parameters", std::move(parameters)}};
  return Json{{"type", "function"}, {"function", std::move(function)}};
}

}  // namespace quorvex::orchestrator::lite
