// The agent browser's settings as the start-up settles them.

#include "app/agent_browser_setup.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;

TEST(AgentBrowserSetup, LooksInTheUsualPlacesWithChromiumStandingInForChromeBeta) {
  const browser::AgentBrowserSettings settings = agent_browser_settings(fs::path("/data/app"), {}, "/home/ada", false);
  EXPECT_EQ(settings.agent_data_dir, fs::path("/data/app"));
  EXPECT_EQ(settings.opera_candidates, std::vector<fs::path>{"/usr/bin/opera"});
  EXPECT_EQ(settings.chrome_beta_candidates,
            (std::vector<fs::path>{"/usr/bin/google-chrome-beta", "/opt/google/chrome-beta/chrome", "/usr/bin/chromium"}));
  EXPECT_FALSE(settings.headless);
  EXPECT_FALSE(settings.no_sandbox);
  EXPECT_EQ(settings.home_dir, fs::path("/home/ada"));
}

TEST(AgentBrowserSetup, HeadlessOnlyWhenAskedAndUnsandboxedOnlyAsRoot) {
  struct Case {
    std::optional<std::string> headless;
    bool root;
    bool headless_on;
  };
  const std::vector<Case> cases = {
      {"1", false, true}, {" 1 ", true, true}, {"0", false, false}, {"yes", false, false}, {std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    ports::AppSettings app;
    app.agent_browser_headless = c.headless;
    const browser::AgentBrowserSettings settings = agent_browser_settings(std::nullopt, app, "", c.root);
    EXPECT_EQ(settings.headless, c.headless_on) << c.headless.value_or("<unset>");
    EXPECT_EQ(settings.no_sandbox, c.root);
    EXPECT_FALSE(settings.agent_data_dir);
    EXPECT_FALSE(settings.home_dir);
  }
}

}  // namespace
}  // namespace quorvex::app
