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
