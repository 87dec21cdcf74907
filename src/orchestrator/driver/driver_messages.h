#pragma once
// The driver's message list for one wake: the CURRENT VERSIONS seat, the system prompt (or the
// brief's own system text), the preparation's sections, the skills, the brief, the world state, the
// architecture receipt and the replayed conversation with the coding agent, in canonical order.

#include <optional>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"

namespace quorvex::orchestrator {

std::vector<llm::ProviderChatMessage> build_orchestrator_driver_messages(const OrchestratorBrief& brief,
                                                                      const OrchestratorSession& session,
                                                                      const std::optional<PrepReceipt>& prep);

// The brief's trimmed `system` when it has one, else the role prompt and the tools guidance.
std::string driver_system_text(const OrchestratorBrief& brief, const OrchestratorSession& session,
                               const std::optional<PrepReceipt>& prep);

std::string driver_brief_text(const OrchestratorBrief& brief);

// The preparation's display entities and first-open demands; "" when it names none.
std::string display_entity_block(const PrepReceipt& prep);

// The recon answers without their start and end markers; "" when nothing else is left.
std::string recon_answers_text(const std::string& answers);

}  // namespace quorvex::orchestrator
