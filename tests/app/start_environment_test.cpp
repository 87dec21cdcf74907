// The start-up's one reading of the environment: the folders, settings and desktop folders it hands on.

#include "app/start_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
                      {"QUORVEX_UPDATE_ENDPOINT", "https://u.test"},
                      {"QUORVEX_UPDATE_PUBLIC_KEY", " a2V5 "}};
  const StartEnvironment start = start_environment_from(variables);
  ports::AppPaths expected{"/home/u/.local/share/Quorvex", "/x/cache/Quorvex", "/x/config/Quorvex", "/home/u",
                           "/home/u/.local/share/dev.quorvex.desktop"};
  expected.git_configs = {"/home/u/.gitconfig", "/home/u/.config/git/config", "/x/config/git/config", "/etc/gitconfig"};
  expected.git_attributes = {"/home/u/.config/git/attributes", "/x/config/git/attributes"};
  EXPECT_EQ(start.paths, expected);
  EXPECT_EQ(start.desktop_data_home, "/home/u/.local/share");
  EXPECT_EQ(start.desktop_config_home, "/x/config");
  EXPECT_EQ(start.runtime_dir, std::filesystem::path("/run/user/7"));
  EXPECT_EQ(start.settings.search_path, "/bin");
  EXPECT_EQ(start.settings.terminal, "xterm");
  EXPECT_EQ(start.settings.update_endpoint, "https://u.test");
  EXPECT_EQ(start.settings.update_public_key, "a2V5");

  // Nothing set: every folder unknown (empty), no runtime folder.
  const StartEnvironment bare = start_environment_from({});
  ports::AppPaths bare_expected;
  bare_expected.git_configs = {"/etc/gitconfig"};  // the system's, wherever the user's are
  EXPECT_EQ(bare.paths, bare_expected);
  EXPECT_TRUE(bare.desktop_data_home.empty());
  EXPECT_TRUE(bare.desktop_config_home.empty());
  EXPECT_EQ(bare.runtime_dir, std::nullopt);
}

TEST(StartEnvironment, AutomationAndScriptedDialogsOnlyWhenATestAsks) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> values;
    bool automation;
    std::optional<std::filesystem::path> dialog_answers;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, false, std::nullopt},
      {"automation", {{"QUORVEX_AUTOMATION", "1"}}, true, std::nullopt},
      {"any other value", {{"QUORVEX_AUTOMATION", "true"}}, false, std::nullopt},
      {"answers without automation",
       {{"QUORVEX_AUTOMATION_DIALOG_ANSWERS", "/tmp/answers.txt"}},
       false,
       std::nullopt},
      {"answers with automation",
       {{"QUORVEX_AUTOMATION", "1"}, {"QUORVEX_AUTOMATION_DIALOG_ANSWERS", "/tmp/answers.txt"}},
       true,
       std::filesystem::path("/tmp/answers.txt")},
      {"a relative answers file",
       {{"QUORVEX_AUTOMATION", "1"}, {"QUORVEX_AUTOMATION_DIALOG_ANSWERS", "answers.txt"}},
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    ports::EnvironmentVariables variables;
    variables.values = c.values;
    const StartEnvironment start = start_environment_from(variables);
    EXPECT_EQ(start.testing.automation, c.automation) << c.name;
    EXPECT_EQ(start.testing.dialog_answers, c.dialog_answers) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::app
