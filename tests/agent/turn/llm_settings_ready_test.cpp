// Whether a turn's provider settings can make a request at all.

#include "agent/turn/llm_settings_ready.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(LlmSettingsReady, NeedsAModelAndAnEndpointOrAKey) {
  struct Case {
    std::string model, provider, api_key;
    std::optional<std::string> endpoint;
    bool ready;
  };
  const std::vector<Case> cases = {
      {"m", "OpenAI-Compatible", "key", std::nullopt, false},
      {"m", " openai_compatible ", "key", std::string("   "), false},
      {"m", "openai-compatible", "", std::string("http://127.0.0.1:8080/v1"), true},
      {"m", "openrouter", "  ", std::nullopt, false},
      {"m", "openrouter", "", std::string("x"), true},
      {"m", "openrouter", "key", std::nullopt, true},
      {"m", "", "key", std::nullopt, true},
      {"  ", "openrouter", "key", std::string("http://a"), false},
      {"", "openai_compatible", "key", std::string("http://a"), false},
  };
  for (const Case& c : cases) {
    llm::ProviderSettings settings;
    settings.model = c.model;
    settings.provider = c.provider;
    settings.api_key = c.api_key;
    settings.endpoint = c.endpoint;
    EXPECT_EQ(llm_settings_ready(settings), c.ready) << c.model << "|" << c.provider << "|" << c.api_key;
  }
}

}  // namespace
}  // namespace quorvex::tools
