// The start-up's one reading of the environment: the folders, settings and desktop folders it hands on.

#include "app/start_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvex::app {
namespace {

TEST(StartEnvironment, ReadsTheProcessEnvironmentAsItIs) {
  const ports::EnvironmentVariables variables = read_process_environment();
  const char* path = std::getenv("PATH");
  EXPECT_EQ(variables.get("PATH"), path != nullptr ? std::optional<std::string>(path) : std::nullopt);
}

TEST(StartEnvironment, FolderAndSettingsFollowTheVariables) {
  ports::EnvironmentVariables variables;
  variables.values = {{"HOME", "/home/u"},
                      {"XDG_CACHE_HOME", "/x/cache"},
                      {"XDG_CONFIG_HOME", "/x/config"},
                      {"XDG_RUNTIME_DIR", "/run/user/7"},
                      {"PATH", "/bin"},
                      {"TERMINAL", "xterm"},
                      {"QUORVEX_UPDATE_ENDPOINT", "https://u.test"}};
  const StartEnvironment start = start_environment_from(variables);
  EXPECT_EQ(start.paths, (ports::AppPaths{"/home/u/.local/share/Quorvex", "/x/cache/Quorvex", "/x/config/Quorvex",
                                          "/home/u"}));
  EXPECT_EQ(start.desktop_data_home, "/home/u/.local/share");
  EXPECT_EQ(start.desktop_config_home, "/x/config");
  EXPECT_EQ(start.runtime_dir, std::filesystem::path("/run/user/7"));
  EXPECT_EQ(start.settings.search_path, "/bin");
  EXPECT_EQ(start.settings.terminal, "xterm");
  EXPECT_EQ(start.settings.update_endpoint, "https://u.test");

  // Nothing set: every folder unknown (empty), no runtime folder.
  const StartEnvironment bare = start_environment_from({});
  EXPECT_EQ(bare.paths, ports::AppPaths{});
  EXPECT_TRUE(bare.desktop_data_home.empty());
  EXPECT_TRUE(bare.desktop_config_home.empty());
  EXPECT_EQ(bare.runtime_dir, std::nullopt);
}

}  // namespace
}  // namespace quorvex::app
