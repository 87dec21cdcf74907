#include "agent/turn/llm_settings_ready.h"

#include "support/text.h"

namespace quorvex::tools {

bool llm_settings_ready(const llm::ProviderSettings& settings) {
  if (trim_white_space(settings.model).empty()) return false;
  if (settings.endpoint && !trim_white_space(*settings.endpoint).empty()) return true;
  const std::string provider = ascii_lower(trim_white_space(settings.provider));
  if (provider == "openai_compatible" || provider == "openai-compatible") return false;
  return !trim_white_space(settings.api_key).empty();
}

}  // namespace quorvex::tools

namespace quorvex::turn {

bool world_llm_ready(const TurnWorld& world) {
  llm::ProviderSettings settings;
  settings.provider = world.provider;
  settings.api_key = world.api_key;
  settings.model = world.model;
  settings.byok_key = world.byok_key;
  settings.endpoint = world.endpoint;
  return tools::llm_settings_ready(settings);
}

}  // namespace quorvex::turn
