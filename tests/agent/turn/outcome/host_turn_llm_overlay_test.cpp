#include "agent/turn/outcome/host_turn_llm_overlay.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

TEST(HostTurnLlmOverlay, NonBlankFieldsReplaceTheWorldSettings) {
  struct Case {
    std::optional<std::string> provider;
    std::optional<std::string> endpoint;
    const char* expected_provider;
  };
  const Case cases[] = {
      {" OpenAI-Compatible ", std::nullopt, "openai_compatible"},
      {"OPENAI_COMPATIBLE", std::nullopt, "openai_compatible"},
      {"openrouter", std::string(" http://127.0.0.1:9/v1 "), "openai_compatible"},
      {"anything", std::nullopt, "openrouter"},
      {"  ", std::nullopt, "keep"},
  };
  for (const Case& c : cases) {
    TurnWorld world;
    world.provider = "keep";
    records::HostTurnLlmOverlay overlay;
    overlay.provider = c.provider;
    overlay.endpoint = c.endpoint;
    apply_host_turn_llm_overlay(world, overlay);
    EXPECT_EQ(world.provider, c.expected_provider) << c.provider.value_or("");
    if (c.endpoint) {
      EXPECT_EQ(world.endpoint, "http://127.0.0.1:9/v1");
    }
  }

  TurnWorld world;
  world.model = "old";
  world.api_key = "old-key";
  world.byok_key = "old-byok";
  world.endpoint = "http://old";
  world.open_router_provider = Json{{"order", {"x"}}};
  records::HostTurnLlmOverlay blank;
  blank.provider = " ";
  blank.model = "";
  blank.api_key = "  ";
  blank.endpoint = " ";
  blank.byok_key = "";
  apply_host_turn_llm_overlay(world, blank);
  apply_host_turn_llm_overlay(world, std::nullopt);
  EXPECT_EQ(world.provider, "openrouter");
  EXPECT_EQ(world.model, "old");
  EXPECT_EQ(world.api_key, "old-key");
  EXPECT_EQ(world.byok_key, "old-byok");
  EXPECT_EQ(world.endpoint, "http://old");
  EXPECT_EQ(world.open_router_provider, (Json{{"order", {"x"}}}));

  records::HostTurnLlmOverlay full;
  full.model = " m2 ";
  full.api_key = " k2 ";
  full.byok_key = " b2 ";
  full.open_router_provider = Json("only");
  apply_host_turn_llm_overlay(world, full);
  EXPECT_EQ(world.model, "m2");
  EXPECT_EQ(world.api_key, "k2");
  EXPECT_EQ(world.byok_key, "b2");
  EXPECT_EQ(world.open_router_provider, Json("only"));
  EXPECT_EQ(world.provider, "openrouter");
}

}  // namespace
}  // namespace quorvex::turn
