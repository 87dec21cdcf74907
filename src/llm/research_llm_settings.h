#pragma once
// Two readers of LLM settings: whether a Roduzazed research step can send its side calls with the
// job's settings (and the few it needs), and the settings a peer's HTTP request carries in its body.

#include <optional>
#include <string>
#include <string_view>

#include "records/host_turn_records.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

// What a research side call is sent with; texts as the job's settings hold them.
struct ResearchLlm {
  std::string api_key;
  std::string model;
  std::string thread_id;  // the thread the side calls run under
  std::optional<std::string> endpoint;
};

// The job's settings when they name a model and either a key or an endpoint (each non-blank);
// "Roduzazed <label> research requires a backend model." without settings, "... a runnable model."
// otherwise. The labels are "web" and "codebase".
Result<ResearchLlm> resolve_research_model(const std::optional<records::HostTurnLlmOverlay>& settings,
                                           std::string_view thread_id, std::string_view label);

// The settings of a request body: its "llm" member when it has one (whatever its type), else the body.
// None without a non-blank "model" text. "apiKey" (else "api_key") and "byokKey" (else "byok_key") are
// trimmed texts, empty when not texts; "endpoint" only when a non-blank text; "provider" the non-blank
// text, else "openrouter" without an endpoint and "openai_compatible" with one; "openRouterProvider"
// copied as it is.
std::optional<records::HostTurnLlmOverlay> read_request_llm_overlay(const Json& body);

}  // namespace quorvex::llm
