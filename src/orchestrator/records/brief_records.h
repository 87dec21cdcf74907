#pragma once
// The brief a Roduzazed job starts from and its optional model overlay, read from the JSON text the
// host hands to the brief intake. The one family of the job's records read with snake_case keys; it
// takes camelCase and some other spellings as aliases. Neither record is ever written whole: the
// overlay carries the user's credentials, which brief_trace_json leaves out.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator {

struct OptionalLlmOverlay {
  std::optional<std::string> provider;
  std::optional<std::string> api_key;  // a credential
  std::optional<std::string> model;
  std::optional<std::string> endpoint;
  std::optional<std::string> byok_key;  // a credential
  bool operator==(const OptionalLlmOverlay&) const = default;
};

struct OrchestratorBrief {
  std::string project_folder;
  std::string outcome_intent;
  std::string notes_for_coding_agent_supervisor;
  std::vector<std::string> files;
  std::vector<std::string> skills;
  std::string system;
  std::optional<OptionalLlmOverlay> llm;
  std::string brain_root;
  // (file name, whole text) per skill entry, filled by the intake; never read from JSON.
  std::vector<std::pair<std::string, std::string>> resolved_skills;
  bool operator==(const OrchestratorBrief&) const = default;
};

const records::RecordDescription<OptionalLlmOverlay>& describe(records::Tag<OptionalLlmOverlay>);
const records::RecordDescription<OrchestratorBrief>& describe(records::Tag<OrchestratorBrief>);

// The brief from its JSON text (only white space may follow the object), or the reader's error text.
Result<OrchestratorBrief> read_orchestrator_brief(std::string_view text);

// The brief as a trace may show it: every field but the overlay's credentials, each of which is only
// marked present ("apiKeyPresent", "byokKeyPresent"), and the endpoint with its user information masked;
// the skills' texts are left out, their names kept.
Json brief_trace_json(const OrchestratorBrief& brief);

}  // namespace quorvex::orchestrator
