#pragma once
// The texts a Lite job's proxy turn is made of, rendered from the job's standing and the chat's
// stored thread (the brain store's thread object with its "turns"): the speaker-labelled beats the
// ASSISTANT reads, the plain conversation the intent call reads, the STANDING block, the
// first-instruction rule, the ASSISTANT's system prompt and the one tool it may call. Pure
// functions: no clock, no files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/lite/lite_standing.h"
#include "support/json.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kUserLabel = "[USER]";
inline constexpr std::string_view kAssistantLabel = "[ASSISTANT]";
inline constexpr std::string_view kCodingAgentLabel = "[CODINGAGENT]";

inline constexpr std::string_view kMarkDeliveredToolName = "mark_outcome_as_fully_delivered";

// One beat of a rendered thread: a trimmed, non-empty text and its speaker label (one of the three
// labels above).
struct LiteThreadBeat {
  std::string text;
  std::string label;

  bool operator==(const LiteThreadBeat&) const = default;
};

// The thread's beats in order: each finished turn the Roduzazed did not drive gives its user
// message (labelled as the ASSISTANT's when a proxy wrote it) and the coding agent's reply;
// interjection turns give nothing.
std::vector<LiteThreadBeat> lite_thread_beats(const Json& thread);

// The thread as "User:\n..." and "Coding agent:\n..." paragraphs joined by a blank line, without
// the turns a proxy wrote; an interjection turn gives its user text alone.
std::string lite_conversation_text(const Json& thread);

// The STANDING block: the minted terms, the receipt, the briefing and, after a rejected handback,
// the audit's focus. Every field trimmed; no final line break.
std::string lite_standing_block(const LiteStanding& standing);

// The two texts of a proxy turn: the STANDING block (sent as a system message) and the thread text
// (sent as the user message).
struct ProxyPromptTexts {
  std::string standing;
  std::string thread;
};
ProxyPromptTexts first_proxy_prompt(const LiteStanding& standing, const std::optional<Json>& thread);

// The rule for the ASSISTANT's first instruction, for an existing project or a new one.
std::string_view first_instruction_rule(bool existing_project);

// The ASSISTANT's system prompt; an existing project may be asked about.
std::string assistant_system_prompt(bool existing_project);

// The one tool the ASSISTANT may call, in the chat-completions form.
Json mark_delivered_tool();

}  // namespace quorvex::orchestrator::lite
