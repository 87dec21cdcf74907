#pragma once
// The world reconnaissance of a job's preparation: the model states what the user must end up with
// (the outcome truth) and which design tropes the product must avoid (the design tropes). Both
// keepers are asked at once; a keeper the preparation record already holds is not asked again.
// The keepers' prompts and schemas, and the world record made of their answers, are here too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "orchestrator/mise/mise_call.h"
#include "records/replies/preparation_replies.h"
#include "records/stored/mise_artifact.h"
#include "records/stored/mise_prep_record.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

inline constexpr std::string_view kOutcomeTruthAgent = "roduzazed_mise_world_recon_outcome_truth";
inline constexpr std::string_view kOutcomeTruthActor = "world_recon_outcome_truth";
inline constexpr std::string_view kDesignTropesAgent = "roduzazed_mise_world_recon_design_tropes";
inline constexpr std::string_view kDesignTropesActor = "world_recon_design_tropes";
inline constexpr double kWorldReconTemperature = 0.1;

// The keepers' fixed instructions.
extern const std::string_view kOutcomeTruthPrompt;
extern const std::string_view kDesignTropesPrompt;

// "stopped" when the token is cancelled.
std::optional<std::string> mise_stop_check(const runtime::CancellationToken& cancel);

// The prompt, a blank line, "RAW TASK:" and the trimmed task on the next line, a blank line,
// "NOTES:" and the trimmed notes on the next line ("(none)" when blank).
std::string format_recon_prompt(std::string_view prompt, std::string_view raw_task, std::string_view notes);

// The schemas of the two answers: objects with no other properties.
Json build_keeper1_schema();
Json build_keeper4_schema();

// The world record of the answers: the outcome truth's fields and the tropes; nothing else is known
// yet (the seal fills in what the workspace says).
records::stored::WorldRecon merge_world_recon(const records::WorldReconTruth& truth,
                                              const std::optional<std::vector<records::DesignTropeEntry>>& tropes);

// "POLISH DIRECTIVES:", one "- Avoid …; instead …" line per directive with either text, and the
// closing line "Steer coding agents toward these choices."; none without such a directive.
std::optional<std::string> render_polish_directives(const std::vector<records::stored::PolishDirective>& directives);

// One keeper's request: a single user message and the answer's schema.
struct KeeperRequest {
  std::vector<llm::ProviderChatMessage> messages;
  Json schema;
};

struct WorldReconAnswers {
  Result<records::WorldReconTruth> truth;
  Result<records::Keeper4Out> tropes;
};

// Both keepers at once, each either taken from the record as it is (no request, no wake record) or
// asked through run_mise_structured_call; both answers always come back, each an error text or the
// record, and neither keeper's failure touches the other.
runtime::Task<WorldReconAnswers> run_world_recon_keepers(MiseCallContext context,
                                                         const records::stored::MisePrepRecord& record,
                                                         KeeperRequest truth, KeeperRequest tropes);

}  // namespace quorvex::orchestrator::mise
