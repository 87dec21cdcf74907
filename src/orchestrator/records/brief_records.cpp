#include "orchestrator/records/brief_records.h"

#include "records/record_json.h"
#include "support/credential_mask.h"

namespace quorvex::orchestrator {

using records::Key;
using records::RecordDescription;
using records::Tag;

const RecordDescription<OptionalLlmOverlay>& describe(Tag<OptionalLlmOverlay>) {
  using O = OptionalLlmOverlay;
  static const auto description = RecordDescription<O>("OptionalLlmOverlay")
                                      .optional("provider", &O::provider)
                                      .optional(Key("api_key", {"apiKey"}), &O::api_key)
                                      .optional("model", &O::model)
                                      .optional("endpoint", &O::endpoint)
                                      .optional(Key("byok_key", {"byokKey"}), &O::byok_key);
  return description;
}

const RecordDescription<OrchestratorBrief>& describe(Tag<OrchestratorBrief>) {
  using B = OrchestratorBrief;
  static const auto description =
      RecordDescription<B>("RoduzazedBrief")
          .required(Key("project_folder", {"projectFolder"}), &B::project_folder)
          .required(Key("outcome_intent", {"outcomeIntent", "desiredOutcome", "desired_outcome"}), &B::outcome_intent)
          .defaulted(Key("notes_for_coding_agent_supervisor", {"notesForCodingAgentSupervisor"}),
                     &B::notes_for_coding_agent_supervisor)
          .defaulted(Key("files", {"passForward"}), &B::files)
          .defaulted("skills", &B::skills)
          .defaulted("system", &B::system)
          .optional("llm", &B::llm)
          .defaulted("brain_root", &B::brain_root);
  return description;
}

Result<OrchestratorBrief> read_orchestrator_brief(std::string_view text) {
  return records::read_from_text<OrchestratorBrief>(text);
}

Json brief_trace_json(const OrchestratorBrief& brief) {
  Json skill_names = Json::array();
  for (const auto& [name, content] : brief.resolved_skills) skill_names.push_back(name);
  Json value = {{"projectFolder", brief.project_folder},
                {"outcomeIntent", brief.outcome_intent},
                {"notesForCodingAgentSupervisor", brief.notes_for_coding_agent_supervisor},
                {"files", brief.files},
                {"skills", brief.skills},
                {"system", brief.system},
                {"brainRoot", brief.brain_root},
                {"resolvedSkills", std::move(skill_names)},
                {"llm", nullptr}};
  if (brief.llm) {
    const auto text_or_null = [](const std::optional<std::string>& text) {
      return text ? Json(*text) : Json(nullptr);
    };
    value["llm"] = {{"provider", text_or_null(brief.llm->provider)},
                    {"model", text_or_null(brief.llm->model)},
                    {"endpoint", brief.llm->endpoint ? Json(mask_url_userinfo(*brief.llm->endpoint)) : Json(nullptr)},
                    {"apiKeyPresent", brief.llm->api_key.has_value()},
                    {"byokKeyPresent", brief.llm->byok_key.has_value()}};
  }
  return value;
}

}  // namespace quorvex::orchestrator
