#include "orchestrator/driver/driver_messages.h"

#include <string_view>

#include "llm/context_slot_messages.h"
#include "orchestrator/driver/architecture_receipt.h"
#include "orchestrator/driver/driver_prompts.h"
#include "orchestrator/driver/driver_read_tools.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

constexpr std::string_view kReconStart = "\u2501\u2501\u2501 RECON RESEARCH ANSWERS \u2501\u2501\u2501";
constexpr std::string_view kReconEnd = "\u2501\u2501\u2501 END RECON RESEARCH ANSWERS \u2501\u2501\u2501";

void add_system(std::vector<llm::ProviderChatMessage>& messages, std::string_view text) {
  messages.push_back(llm::new_chat_message("system", text));
}

void add_trimmed_system(std::vector<llm::ProviderChatMessage>& messages, std::string_view text) {
  const std::string_view body = trim_white_space(text);
  if (!body.empty()) add_system(messages, body);
}

}  // namespace

std::string recon_answers_text(const std::string& answers) {
  std::string_view text = trim_white_space(answers);
  if (text.empty()) return {};
  while (text.starts_with(kReconStart)) text.remove_prefix(kReconStart.size());
  while (text.ends_with(kReconEnd)) text.remove_suffix(kReconEnd.size());
  return trimmed(text);
}

std::string display_entity_block(const PrepReceipt& prep) {
  if (!prep.mock_needed && prep.schema_paths.empty()) return {};
  std::vector<std::string> lines;
  bool listed_path = false;
  for (const std::string& entry : prep.schema_paths) {
    const std::string_view path = trim_white_space(entry);
    if (path.empty()) continue;
    if (!listed_path) {
      lines.emplace_back("Display entities:");
      lines.emplace_back("CURRENT VERSIONS holds the on-screen entity contracts:");
      listed_path = true;
    }
    lines.push_back(path.starts_with('/') ? "- " + std::string(path) : "- /" + std::string(path));
  }
  if (listed_path) {
    lines.emplace_back("Each file is the fields the UI binds. Build the surface from those entities.");
  } else if (prep.mock_needed) {
    lines.emplace_back("First open:");
  }
  if (prep.mock_needed) {
    const std::string reason = trimmed(prep.mock_needed_reason);
    lines.push_back(reason.empty() ? "First open requires seed so the outcome is observable without live credentials."
                                   : reason);
    lines.emplace_back(
        "When live API keys are not available, the product must load seed matching those entities by default. An "
        "empty live response is not first-open delivery.");
  }
  if (lines.empty()) return {};
  const std::vector<std::string> minimum = collect_nonempty_trimmed(prep.minimum_inputs_or_data);
  if (!minimum.empty()) {
    lines.emplace_back("Minimum at first open:");
    for (const std::string& entry : minimum) lines.push_back("- " + entry);
  }
  return join_texts(lines, "\n");
}

std::string driver_system_text(const OrchestratorBrief& brief, const OrchestratorSession& session,
                               const std::optional<PrepReceipt>& prep) {
  const std::string_view system = trim_white_space(brief.system);
  if (!system.empty()) return std::string(system);
  const bool current_versions_present = !is_blank(session.latest_current_versions_content);
  const bool read_tools = !prep || read_tools_enabled(session, *prep);
  return driver_role_prompt(current_versions_present, read_tools) + "\n\n" + driver_tools_guidance(read_tools);
}

std::string driver_brief_text(const OrchestratorBrief& brief) {
  const std::string notes = trimmed(brief.notes_for_coding_agent_supervisor);
  const std::vector<std::string> lines = {
      "Outcome Intent: " + trimmed(brief.outcome_intent),
      "",
      "Project folder (only folder the coding agent can access; results land here): " + trimmed(brief.project_folder),
      "Notes for you to decide whether or not to share with the agent: " + (notes.empty() ? "(none)" : notes),
      "",
      "The coding agent only sees what you send as chat messages and the files you nominate this turn.",
      "You are ultimately responsible for this outcome being delivered. You own the final review of quality matching "
      "Outcome Intent.",
      "You do not write code. If there are no more mutations to make, and you have personally validated the "
      "Outcome_Intent has been delivered, respond ONLY with the mark_outcome_as_fully_delivered tool.",
  };
  return join_texts(lines, "\n");
}

std::vector<llm::ProviderChatMessage> build_orchestrator_driver_messages(const OrchestratorBrief& brief,
                                                                      const OrchestratorSession& session,
                                                                      const std::optional<PrepReceipt>& prep) {
  std::vector<llm::ProviderChatMessage> messages;
  messages.reserve(session.turns.size() + 10);
  const std::string_view current_versions = trim_white_space(session.latest_current_versions_content);
  if (!current_versions.empty()) {
    llm::ProviderChatMessage seat = llm::new_chat_message("system", current_versions);
    seat.cache_ephemeral = true;
    llm::put_context_message(messages, llm::kCurrentVersionsSlot, std::move(seat));
  }
  add_system(messages, driver_system_text(brief, session, prep));
  if (prep) {
    add_trimmed_system(messages, prep->polish_directives);
    add_trimmed_system(messages, prep->mockup_vision);
    add_trimmed_system(messages, prep->visual_surfaces);
    add_trimmed_system(messages, recon_answers_text(prep->recon_research_answers));
    add_trimmed_system(messages, display_entity_block(*prep));
  }
  if (std::optional<std::string> skills = driver_skills_text(brief.resolved_skills)) add_system(messages, *skills);
  add_system(messages, driver_brief_text(brief));
  if (prep) {
    add_trimmed_system(messages, prep->responsibilities_map);
    add_trimmed_system(messages, prep->current_world_state);
  }
  if (std::optional<std::string> receipt = render_architecture_receipt(session.latest_verification_receipts)) {
    add_system(messages, *receipt);
  }
  if (session.verification_close_challenge_issued) {
    if (std::optional<std::string> challenge = render_close_challenge(session.latest_verification_receipts)) {
      add_system(messages, *challenge);
    }
  }
  for (const OrchestratorTurn& turn : session.turns) {
    const std::string_view content = trim_white_space(turn.content);
    if (content.empty()) continue;
    if (trim_white_space(turn.role) == "assistant") {
      messages.push_back(llm::new_chat_message("user", "Returned:\n" + std::string(content)));
    } else {
      messages.push_back(llm::new_chat_message("assistant", content));
    }
  }
  return llm::normalize_context_messages(std::move(messages));
}

}  // namespace quorvex::orchestrator
