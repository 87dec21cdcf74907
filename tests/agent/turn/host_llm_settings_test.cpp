#include "agent/turn/host_llm_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "support/text.h"

namespace quorvex::turn {
namespace {

using records::HostTurnLlmOverlay;

HostTurnLlmOverlay settings(std::optional<std::string> provider, std::optional<std::string> key,
                            std::optional<std::string> model, std::optional<std::string> endpoint,
                            std::optional<std::string> byok = std::nullopt) {
  HostTurnLlmOverlay out;
  out.provider = std::move(provider);
  out.api_key = std::move(key);
  out.model = std::move(model);
  out.endpoint = std::move(endpoint);
  out.byok_key = std::move(byok);
  return out;
}

TEST(HostLlmSettings, NormalisesToOneOfTwoProviders) {
  struct Case {
    const char* name;
    HostTurnLlmOverlay given;
    std::optional<std::string> provider;  // none: does not normalise
    std::optional<std::string> endpoint;
    bool routed = false;
  };
  const std::vector<Case> cases = {
      {"compatible in capitals without endpoint", settings(" OpenAI-Compatible ", "k", "m", " "),
       std::nullopt},
      {"endpoint wins over the provider name", settings("openrouter", " ", " m ", " http://127.0.0.1:9/v1 "),
       "openai_compatible", "http://127.0.0.1:9/v1"},
      {"other provider name with key and model", settings("anthropic", "k", "m", std::nullopt), "openrouter",
       std::nullopt, true},
      {"no provider at all", settings(std::nullopt, "k", "m", std::nullopt), "openrouter", std::nullopt,
       true},
      {"openrouter needs a key", settings("openrouter", "  ", "m", std::nullopt), std::nullopt},
      {"openrouter needs a model", settings("openrouter", "k", " ", std::nullopt), std::nullopt},
      {"custom endpoint needs a model", settings(std::nullopt, "", "", "http://h/v1"), std::nullopt},
      {"house endpoint keeps routing", settings("openrouter", "", "m", "https://x.test/API/House/v1"),
       "openai_compatible", "https://x.test/API/House/v1", true},
      {"house endpoint needs a model", settings("openrouter", "k", "", "https://x.test/api/house/v1"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto normal = normalize_llm_settings(c.given);
    ASSERT_EQ(normal.has_value(), c.provider.has_value());
    if (!normal) continue;
    EXPECT_EQ(normal->provider, c.provider);
    EXPECT_EQ(normal->endpoint, c.endpoint);
    EXPECT_EQ(normal->open_router_provider.has_value(), c.routed);
    EXPECT_EQ(normal->model, quorvex::trimmed(*c.given.model));
    EXPECT_TRUE(normal->api_key && normal->byok_key);
  }
}

TEST(HostLlmSettings, ReadsWindowSettingsLeniently) {
  struct Case {
    const char* name;
    Json value;
    std::optional<std::string> key;
    std::optional<std::string> endpoint;
  };
  const std::vector<Case> cases = {
      {"a number under openRouterApiKey hides apiKey", Json{{"openRouterApiKey", 5}, {"apiKey", "k"}},
       std::nullopt, std::nullopt},
      {"snake case key", Json{{"api_key", "k2"}}, "k2", std::nullopt},
      {"custom provider key and endpoint",
       Json{{"customProvider", {{"api_key", "ck"}, {"endpoint", "http://c"}}}, {"endpoint", "http://outer"}},
       "ck", "http://c"},
      {"baseUrl after endpoint", Json{{"baseUrl", "http://b"}}, std::nullopt, "http://b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_llm_settings_value(c.value);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->api_key, c.key);
    EXPECT_EQ(read->endpoint, c.endpoint);
  }
  EXPECT_FALSE(read_llm_settings_value(Json::array()));
  auto routed =
      read_llm_settings_value(Json{{"openrouter_provider", {{"sort", "latency"}}}, {"byok_key", "b"}});
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->open_router_provider, (Json{{"sort", "latency"}}));
  EXPECT_EQ(routed->byok_key, "b");
}

// The first present spelling decides, whatever its value; only a text (or for routing an object) is taken.
TEST(HostLlmSettings, FirstPresentSpellingDecides) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::optional<std::string> key;
    std::optional<std::string> endpoint;
    std::optional<std::string> byok;
    bool routed;
  };
  const std::vector<Case> cases = {
      {"null apiKey hides the custom key", R"({"apiKey":null,"customProvider":{"apiKey":"ck"}})", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"custom provider that is no object", R"({"customProvider":"x","api_key":"k","baseUrl":"http://b"})",
       std::nullopt, std::nullopt, "k", "http://b", std::nullopt, false},
      {"custom apiKey before api_key", R"({"customProvider":{"apiKey":"a","api_key":"b"}})", std::nullopt,
       std::nullopt, "a", std::nullopt, std::nullopt, false},
      {"null custom endpoint hides the outer one", R"({"customProvider":{"endpoint":null},"endpoint":"http://e"})",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"endpoint before baseUrl", R"({"endpoint":"http://e","baseUrl":"http://b"})", std::nullopt, std::nullopt,
       std::nullopt, "http://e", std::nullopt, false},
      {"routing that is no object hides the snake spelling",
       R"({"openRouterProvider":"fast","openrouter_provider":{"sort":"price"}})", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, false},
      {"byokKey number hides byok_key", R"({"byokKey":3,"byok_key":"b"})", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, false},
      {"texts as written", R"({"provider":"","model":" m ","openRouterApiKey":" k ","byokKey":" b ",
                             "openRouterProvider":{"order":["x"]}})",
       "", " m ", " k ", std::nullopt, " b ", true},
      {"numbers are no texts", R"({"provider":1,"model":2})", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_llm_settings_value(Json::parse(c.value));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->provider, c.provider);
    EXPECT_EQ(read->model, c.model);
    EXPECT_EQ(read->api_key, c.key);
    EXPECT_EQ(read->endpoint, c.endpoint);
    EXPECT_EQ(read->byok_key, c.byok);
    EXPECT_EQ(read->open_router_provider.has_value(), c.routed);
  }
}

TEST(HostLlmSettings, RunnabilityAndSideModelKey) {
  EXPECT_FALSE(is_runnable_llm_settings(settings("openrouter", "k", " ", std::nullopt)));
  EXPECT_FALSE(is_runnable_llm_settings(settings("openai-compatible", "k", "m", " ")));
  EXPECT_TRUE(is_runnable_llm_settings(settings("openai_compatible", "", "m", "http://h")));
  EXPECT_TRUE(is_runnable_llm_settings(settings("other", "k", "m", std::nullopt)));
  EXPECT_FALSE(is_runnable_llm_settings(settings("other", " ", "m", std::nullopt)));

  EXPECT_EQ(resolve_openrouter_key(std::nullopt), "");
  EXPECT_EQ(resolve_openrouter_key(settings("openai_compatible", "k", "m", "http://h", "")), "");
  EXPECT_EQ(resolve_openrouter_key(settings("openai_compatible", "k", "m", "http://h", " b ")), "b");
  EXPECT_EQ(resolve_openrouter_key(settings(" OpenRouter ", " k ", "m", std::nullopt, " ")), "k");
}

TEST(HostLlmSettings, SeatHoldsOnlyRunnableSettings) {
  HostProviderSeat seat;
  set_host_provider_seat(seat, settings("openrouter", "k", "m", std::nullopt));
  auto seated = resolve_llm_settings(&seat, std::nullopt);
  ASSERT_TRUE(seated);
  EXPECT_EQ(seated->provider, "openrouter");

  set_host_provider_seat(seat, settings("openrouter", "k", " ", std::nullopt));  // blank model empties it
  EXPECT_FALSE(resolve_llm_settings(&seat, std::nullopt));
  set_host_provider_seat(seat, settings("openrouter", "k", "m", std::nullopt));
  set_host_provider_seat(seat, std::nullopt);
  EXPECT_FALSE(resolve_llm_settings(&seat, std::nullopt));

  // Without a seat the main window's remote session settings count when they are runnable.
  const Json session{{"provider", "openai_compatible"}, {"model", "m"}, {"baseUrl", "http://127.0.0.1:1/v1"}};
  auto fallback = resolve_llm_settings(&seat, read_llm_settings_value(session));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->endpoint, "http://127.0.0.1:1/v1");
  EXPECT_FALSE(resolve_llm_settings(nullptr, read_llm_settings_value(Json{{"model", "m"}})));
  EXPECT_FALSE(resolve_llm_settings(nullptr, read_llm_settings_value(Json("text"))));
}

TEST(HostLlmSettings, TellsWhetherSettingsAreSeatedWhileTheSeatsLockIsHeld) {
  HostProviderSeat seat;
  EXPECT_FALSE(host_provider_seated(seat));
  struct Case {
    const char* what;
    std::optional<HostTurnLlmOverlay> llm;
    bool seated;
  };
  for (const Case& c : std::vector<Case>{
           {"a model and a key", settings("openrouter", "k", "m", std::nullopt), true},
           {"a blank model", settings("openrouter", "k", " ", std::nullopt), false},
           {"a model and an endpoint", settings(std::nullopt, std::nullopt, "m", "http://127.0.0.1:1/v1"), true},
           {"nothing", std::nullopt, false},
           {"a key without a model", settings("openrouter", "k", std::nullopt, std::nullopt), false},
       }) {
    SCOPED_TRACE(c.what);
    set_host_provider_seat(seat, c.llm);
    EXPECT_EQ(host_provider_seated(seat), c.seated);
    EXPECT_EQ(resolve_llm_settings(&seat, std::nullopt).has_value(), c.seated);
    // A turn reading the seat holds its lock; the answer does not wait for it.
    auto held = seat.overlay.lock();
    ASSERT_TRUE(held.ok());
    auto told = std::async(std::launch::async, [&seat] { return host_provider_seated(seat); });
    const bool answered = told.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    { auto release = std::move(held).value(); }
    EXPECT_TRUE(answered);
    EXPECT_EQ(told.get(), c.seated);
  }
}

TEST(HostLlmSettings, HouseToolSeating) {
  tools::HouseToolSeatingHost host;
  ToolPreferences preferences;
  preferences.whiteboard = false;
  read_house_tool_seating(&host, preferences);  // nothing seated: unchanged
  EXPECT_FALSE(preferences.whiteboard);
  EXPECT_FALSE(preferences.derived_browser);

  seat_house_tools_if_unseated(&host, preferences);  // the first turn's switches become the seating
  ToolPreferences other;
  other.snippets = false;
  seat_house_tools_if_unseated(&host, other);  // already seated: kept
  read_house_tool_seating(&host, other);
  EXPECT_FALSE(other.whiteboard);
  EXPECT_TRUE(other.snippets);
  EXPECT_TRUE(other.derived_browser);

  set_house_tool_seating(host, records::HouseToolSeatingSetRequest{true, false, false});
  read_house_tool_seating(&host, other);
  EXPECT_TRUE(other.whiteboard);
  EXPECT_FALSE(other.snippets);
  EXPECT_FALSE(other.browser);
  EXPECT_FALSE(other.derived_browser);
}

}  // namespace
}  // namespace quorvex::turn
