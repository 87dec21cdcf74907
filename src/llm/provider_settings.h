#pragma once
// Which provider one model call goes to, and the rules on its endpoint URL.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

struct ProviderSettings {
  std::string provider;  // "openrouter" or "openai_compatible"
  std::string api_key;   // may be empty (a local endpoint needs none)
  std::string model;
  std::string byok_key;  // trimmed; the user's own OpenRouter key beside the house endpoint
  std::optional<std::string> endpoint;  // trimmed base URL; absent for OpenRouter
  std::optional<Json> provider_preferences;
};

// The LLM part of a Roduzazed job's settings.
struct RoduzazedLlmSettings {
  std::string api_key;
  std::string model;
  std::string byok_key;
  std::optional<std::string> base_url;
};

}  // namespace quorvex::llm
