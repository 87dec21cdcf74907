#include "llm/provider_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/host_turn_records.h"

namespace quorvex::llm {
namespace {

using std::chrono::seconds;

TEST(LlmProviderSettings, ChatCompletionsUrl) {
  EXPECT_EQ(chat_completions_url(" https://x.test/v1/ "), "https://x.test/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("https://x.test/v1/Chat/Completions/"), "https://x.test/v1/Chat/Completions");
  EXPECT_EQ(chat_completions_url("https://x.test/v1///"), "https://x.test/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("   "), std::nullopt);
  EXPECT_EQ(chat_completions_url("///"), std::nullopt);
  EXPECT_EQ(optional_chat_completions_url(std::nullopt), std::nullopt);
  EXPECT_EQ(optional_chat_completions_url("http://h/v1"), "http://h/v1/chat/completions");
}

TEST(LlmProviderSettings, RequestUrlFallsBackToOpenRouter) {
  EXPECT_EQ(request_url_for_endpoint("http://h/v1"), "http://h/v1/chat/completions");
  EXPECT_EQ(request_url_for_endpoint(std::nullopt), provider_endpoints().openrouter_chat_completions_url);
  EXPECT_EQ(request_url_for_endpoint(" "), provider_endpoints().openrouter_chat_completions_url);
}

TEST(LlmProviderSettings, EndpointsAreTheDefaultsWithTheGivenAddresses) {
  ProviderEndpoints defaults = provider_endpoints_with(std::nullopt, std::string("  "), std::nullopt);
  EXPECT_EQ(defaults.openrouter_chat_completions_url, "https://openrouter.ai/api/v1/chat/completions");
  EXPECT_EQ(defaults.house_base_url, "");
  EXPECT_EQ(defaults.owner_catalog_host, "");
  ProviderEndpoints moved = provider_endpoints_with(std::string(" http://127.0.0.1:9/api/v1/chat/completions "),
                                                    std::string("http://127.0.0.1:9/api/house/v1"),
                                                    std::string("catalog.test"));
  EXPECT_EQ(moved.openrouter_chat_completions_url, "http://127.0.0.1:9/api/v1/chat/completions");
  EXPECT_EQ(moved.house_base_url, "http://127.0.0.1:9/api/house/v1");
  EXPECT_EQ(moved.owner_catalog_host, "catalog.test");
}

TEST(LlmProviderSettings, HouseEndpoint) {
  EXPECT_TRUE(is_house_endpoint("https://x.test/API/HOUSE/v1"));
  EXPECT_FALSE(is_house_endpoint("https://x.test/api/house"));
  EXPECT_FALSE(is_house_endpoint(std::nullopt));
  EXPECT_FALSE(is_house_endpoint("  "));
  EXPECT_TRUE(uses_house_endpoint(std::nullopt));
  EXPECT_TRUE(uses_house_endpoint(" / "));
  EXPECT_TRUE(uses_house_endpoint("https://x.test/api/house/v1"));
  EXPECT_FALSE(uses_house_endpoint("https://custom.test/v1"));
}

TEST(LlmProviderSettings, LocalEndpoint) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"http://localhost:8080/v1", true},
      {"http://user:pw@127.0.0.1:11434/v1", true},
      {"http://[::1]:8000/v1", true},
      {"LOCALHOST:1234", true},
      {" http://0.0.0.0/ ", true},
      {"http://localhost.example.com/v1", false},
      {"http://127.0.0.2:80", false},
      {"https://api.test/v1?x=localhost", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_endpoint(c.url), c.local) << c.url;
  EXPECT_FALSE(is_local_endpoint(std::nullopt));
}

// The host is read from the address's authority alone: not from its query, and past a userinfo.
TEST(LlmProviderSettings, LocalEndpointHostComesFromTheAuthority) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"http://localhost?x=1", true},
      {"http://localhost#part", true},
      {"http://user@[::1]:8000/v1", true},
      {"HTTP://[::1]", true},
      {"api.test/v1?next=http://localhost/", false},
      {"http://localhost@api.test/v1", false},
      {"http://[::1", false},
      {"http://localhost:abc/v1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_endpoint(c.url), c.local) << c.url;
}

TEST(LlmProviderSettings, StartTimeouts) {
  EXPECT_EQ(provider_start_timeout_secs(std::nullopt), seconds(20));
  EXPECT_EQ(provider_start_timeout_secs("https://api.test/v1"), seconds(20));
  EXPECT_EQ(provider_start_timeout_secs("https://x.test/api/house/v1"), seconds(25));
  EXPECT_EQ(provider_start_timeout_secs("http://localhost:9/api/house/v1"), seconds(60));
}

TEST(LlmProviderSettings, RoduzazedValidation) {
  EXPECT_EQ(validate_roduzazed_llm_settings({"", " ", "", std::nullopt}).error(),
            "Roduzazed requires a selected model.");
  EXPECT_EQ(validate_roduzazed_llm_settings({"", "m", "byok", std::string("  ")}).error(),
            "Roduzazed requires an OpenRouter API key.");
  EXPECT_TRUE(validate_roduzazed_llm_settings({"", "m", "", std::string("http://h")}).ok());
  EXPECT_TRUE(validate_roduzazed_llm_settings({" k ", "m", "", std::nullopt}).ok());
}

TEST(LlmProviderSettings, RoduzazedProviderResolution) {
  ProviderSettings custom = resolve_roduzazed_provider({" key ", " m ", " b ", std::string(" http://custom/v1 ")});
  EXPECT_EQ(custom.provider, "openai_compatible");
  EXPECT_EQ(custom.endpoint, "http://custom/v1");
  EXPECT_FALSE(custom.provider_preferences.has_value());
  EXPECT_EQ(custom.api_key, " key ");
  EXPECT_EQ(custom.model, " m ");
  EXPECT_EQ(custom.byok_key, "b");

  ProviderSettings house = resolve_roduzazed_provider({"k", "m", "", std::string("https://x/api/house/v1")});
  EXPECT_EQ(house.provider, "openai_compatible");
  EXPECT_EQ(house.provider_preferences, default_provider_preferences());

  ProviderSettings openrouter = resolve_roduzazed_provider({"k", "m", "", std::string(" ")});
  EXPECT_EQ(openrouter.provider, "openrouter");
  EXPECT_FALSE(openrouter.endpoint.has_value());
  EXPECT_EQ(openrouter.provider_preferences->dump(), R"({"ignore":["coreweave"]})");
}

TEST(LlmProviderSettings, RoduzazedSettingsFromARequest) {
  struct Case {
    std::string key, model;
    std::optional<std::string> provider, endpoint;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"", "m", std::string(" OpenAI-Compatible "), std::string("http://127.0.0.1:9/v1"), ""},
      {"k", "m", std::string("openai_compatible"), std::nullopt, "Roduzazed requires an OpenAI-compatible endpoint."},
      {"", "m", std::string("openrouter"), std::string("http://h/v1"), ""},
      {"", "m", std::nullopt, std::string("   "), "Roduzazed requires an OpenRouter API key."},
      {"", "m", std::string("anything"), std::nullopt, "Roduzazed requires an OpenRouter API key."},
      {"", " ", std::nullopt, std::nullopt, "Roduzazed requires a selected model."},
      {"k", "", std::string("openai-compatible"), std::nullopt, "Roduzazed requires a selected model."},
  };
  for (const Case& c : cases) {
    auto settings = resolve_roduzazed_llm_settings(c.key, c.model, c.provider, c.endpoint, std::nullopt);
    EXPECT_EQ(settings.ok() ? std::string() : settings.error(), c.error) << c.model << " " << c.provider.value_or("-");
  }
  auto settings = resolve_roduzazed_llm_settings(" key ", " model ", std::nullopt, std::string(" http://e/v1 "),
                                                 std::string(" own "), "https://maker.example");
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->api_key, "key");
  EXPECT_EQ(settings->model, "model");
  EXPECT_EQ(settings->byok_key, "own");
  EXPECT_EQ(settings->base_url, "http://e/v1");
  EXPECT_EQ(settings->source_label, "vantor_roduzazed");
  EXPECT_EQ(settings->purpose_label, "coding_roduzazed_decision");
  EXPECT_EQ(settings->title, "Quorvex");
  EXPECT_EQ(settings->referer, "https://maker.example");
  EXPECT_FALSE(new_roduzazed_llm_settings("k", "m", std::string_view("  ")).base_url);
}

TEST(LlmProviderSettings, RoduzazedOverlayFollowsTheEndpoint) {
  const records::HostTurnLlmOverlay openrouter =
      roduzazed_llm_overlay(new_roduzazed_llm_settings("k", "m", std::nullopt));
  EXPECT_EQ(openrouter.provider, "openrouter");
  EXPECT_EQ(openrouter.open_router_provider, default_provider_preferences());
  EXPECT_FALSE(openrouter.endpoint);
  const records::HostTurnLlmOverlay house =
      roduzazed_llm_overlay(new_roduzazed_llm_settings("k", "m", std::string_view("https://x/API/HOUSE/v1")));
  EXPECT_EQ(house.provider, "openai_compatible");
  EXPECT_EQ(house.open_router_provider, default_provider_preferences());
  RoduzazedLlmSettings custom = new_roduzazed_llm_settings("k", "m", std::string_view("http://127.0.0.1:8/v1"));
  custom.byok_key = "own";
  const records::HostTurnLlmOverlay overlay = roduzazed_llm_overlay(custom);
  EXPECT_EQ(overlay.provider, "openai_compatible");
  EXPECT_FALSE(overlay.open_router_provider);
  EXPECT_EQ(overlay.endpoint, "http://127.0.0.1:8/v1");
  EXPECT_EQ(overlay.api_key, "k");
  EXPECT_EQ(overlay.model, "m");
  EXPECT_EQ(overlay.byok_key, "own");
}

TEST(LlmProviderSettings, PreferOwnOpenRouterKey) {
  records::HostTurnLlmOverlay house;
  house.provider = "openai_compatible";
  house.api_key = "house-key";
  house.endpoint = "https://x.test/api/house/v1";
  house.byok_key = " own ";
  EXPECT_TRUE(prefer_own_openrouter_key(house));
  EXPECT_EQ(house.api_key, "own");
  EXPECT_FALSE(house.endpoint.has_value());
  EXPECT_EQ(house.provider, "openrouter");

  records::HostTurnLlmOverlay custom = {};
  custom.endpoint = "https://custom.test/v1";
  custom.byok_key = "own";
  custom.api_key = "k";
  EXPECT_FALSE(prefer_own_openrouter_key(custom));
  EXPECT_EQ(custom.api_key, "k");
  EXPECT_EQ(custom.endpoint, "https://custom.test/v1");

  records::HostTurnLlmOverlay no_byok = {};
  no_byok.endpoint = "https://x.test/api/house/v1";
  no_byok.byok_key = "  ";
  EXPECT_FALSE(prefer_own_openrouter_key(no_byok));
}

}  // namespace
}  // namespace quorvex::llm
