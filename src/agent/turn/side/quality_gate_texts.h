#pragma once
// What the quality gate asks before a turn hands its closing answer back, and the small rules around
// its answer: the gate's message list and prompt, the reply schema, the verdict that takes effect, the
// text handed back, the transition read while the reply streams and the continuation nudge.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "records/description.h"
#include "records/replies/gate_verdict.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

using records::turn_gate::GateVerdict;

// What the turn keeps of the gate's answer. A redo also keeps the closer it withheld.
struct QualityGateOutcome {
  std::string transition;
  std::string next_pass;
  std::string agent_instruction;
  GateVerdict verdict = GateVerdict::kAcceptable;
  std::string withheld_closer;
};

inline constexpr std::size_t kGateEditedPathsShown = 24;

// The gate prompt's fixed lines, joined by "\n".
std::string quality_gate_prompt();

// The gate text: the prompt, "User expects: <expectation>" (unless blank or "(none)"), "Edited this
// turn:" and the first 24 paths as "- <path>" (or "- (none recorded)").
std::string quality_gate_text(std::string_view expectation, const std::vector<std::string>& edited_paths);

// The turn's messages, the trimmed closer as an assistant message (when not blank) and the gate text as
// the one slot-13 system message, in the canonical slot order (a Roduzazed-driven turn's, with CURRENT
// VERSIONS and the turn-state note first, or a window turn's), without slot-10 messages.
std::vector<llm::ProviderChatMessage> build_quality_gate_messages(std::vector<llm::ProviderChatMessage> messages,
                                                                  std::string_view closer,
                                                                  std::string_view expectation,
                                                                  const std::vector<std::string>& edited_paths,
                                                                  bool orchestrator_drives);

// The gate's reply as the schema offered to the model asks for it (records::json_schema of its
// description): transition, verdict (acceptable | polish_only | redo), next_pass and agent_instruction,
// all required, no other members. The reply itself is read loosely, as records::turn_gate::QualityGateVerdict.
struct OfferedGateReply {
  std::string transition;
  GateVerdict verdict = GateVerdict::kAcceptable;
  std::string next_pass;
  std::string agent_instruction;
};
const records::RecordDescription<OfferedGateReply>& describe(records::Tag<OfferedGateReply>);

// Polish-only stands only with a next-pass paragraph, redo only with an agent instruction; otherwise
// the verdict taken is acceptable.
GateVerdict resolve_effective_gate_verdict(const QualityGateOutcome& outcome);

// The trimmed transition, the trimmed closer and (polish-only alone) the trimmed next-pass paragraph,
// those not blank, joined by "\n\n".
std::string compose_gate_handback_text(const QualityGateOutcome& outcome, std::string_view closer);

// The trimmed `transition` text of the first complete JSON object with a member in the reply
// received so far (tried from each "{"), else "": a half-arrived object gives nothing yet.
std::string read_gate_transition(std::string_view partial_reply);

// The continuation nudge of a redo: the fixed first sentence, the trimmed agent instruction and
// "Withheld closer:\n<closer>", those not blank, joined by "\n\n".
std::string continue_nudge_text(const QualityGateOutcome& outcome);

// Seats the continuation nudge as the only slot-13 system message of the turn's tail; a nudge that is
// blank seats nothing.
void push_continue_nudge(const QualityGateOutcome& outcome, TurnWorld& world);

}  // namespace quorvex::turn
