// The research side call's settings from a job's LLM settings, and the settings of a peer request body.

#include "llm/research_llm_settings.h"

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

records::HostTurnLlmOverlay settings(std::optional<std::string> model, std::optional<std::string> key,
                                     std::optional<std::string> endpoint) {
  records::HostTurnLlmOverlay overlay;
  overlay.model = std::move(model);
  overlay.api_key = std::move(key);
  overlay.endpoint = std::move(endpoint);
  return overlay;
}

TEST(ResearchModel, RunnableSettings) {
  struct Case {
    std::optional<records::HostTurnLlmOverlay> settings;
    const char* label;
    const char* error;  // "" when runnable
  };
  for (const Case& c : {
           Case{settings("m", "  ", " http://127.0.0.1:1 "), "web", ""},
           Case{settings("m", "k", std::nullopt), "codebase", ""},
           Case{settings("m", "  ", std::nullopt), "web", "Roduzazed web research requires a runnable model."},
           Case{settings("m", std::nullopt, "  "), "web", "Roduzazed web research requires a runnable model."},
           Case{settings("  ", "k", "http://h"), "codebase", "Roduzazed codebase research requires a runnable model."},
           Case{settings(std::nullopt, "k", std::nullopt), "web", "Roduzazed web research requires a runnable model."},
           Case{std::nullopt, "web", "Roduzazed web research requires a backend model."},
           Case{std::nullopt, "codebase", "Roduzazed codebase research requires a backend model."},
       }) {
    const auto resolved = resolve_research_model(c.settings, "thread-1", c.label);
    EXPECT_EQ(resolved.ok() ? "" : resolved.error(), c.error);
  }
  const auto resolved = resolve_research_model(settings(" m ", "  ", " http://h "), "thread-1", "web");
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(resolved->model, " m ") << "texts as stored";
  EXPECT_EQ(resolved->api_key, "  ");
  EXPECT_EQ(resolved->thread_id, "thread-1");
  EXPECT_EQ(resolved->endpoint, " http://h ");
}

TEST(RequestLlmOverlay, Reading) {
  const auto nested = read_request_llm_overlay(
      Json{{"llm", {{"model", " gpt-x "}, {"endpoint", " http://127.0.0.1:8080/v1 "}}}, {"model", "outer"}});
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->model, "gpt-x");
  EXPECT_EQ(nested->endpoint, "http://127.0.0.1:8080/v1");
  EXPECT_EQ(nested->provider, "openai_compatible");
  EXPECT_EQ(nested->api_key, "");
  EXPECT_EQ(nested->byok_key, "");
  EXPECT_FALSE(nested->open_router_provider);

  const auto top = read_request_llm_overlay(Json{{"model", "m"},
                                                 {"provider", ""},
                                                 {"apiKey", 5},
                                                 {"api_key", "k"},
                                                 {"byok_key", " b "},
                                                 {"openRouterProvider", {{"order", {"x"}}}}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->provider, "openrouter");
  EXPECT_EQ(top->api_key, "") << "the first key exists, so the second is not read";
  EXPECT_EQ(top->byok_key, "b");
  EXPECT_EQ(top->open_router_provider, (Json{{"order", {"x"}}}));
  EXPECT_FALSE(top->endpoint);

  EXPECT_EQ(read_request_llm_overlay(Json{{"model", "m"}, {"api_key", " k "}, {"provider", " own "}})->api_key, "k");
  EXPECT_EQ(read_request_llm_overlay(Json{{"model", "m"}, {"provider", " own "}})->provider, "own");
  for (const Json& body : {Json{{"llm", "m"}, {"model", "m"}}, Json{{"model", "  "}}, Json{{"model", 3}},
                           Json::object(), Json("m"), Json{{"llm", nullptr}}}) {
    EXPECT_FALSE(read_request_llm_overlay(body)) << body.dump();
  }
}

}  // namespace
}  // namespace quorvex::llm
