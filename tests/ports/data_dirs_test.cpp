#include "ports/data_dirs.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <optional>
#include <string>


namespace quorvex::ports {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// The variables that are set, as the start-up would have read them.
EnvironmentVariables variables_of(const Env& env) {
  EnvironmentVariables variables;
  for (const auto& [name, value] : env) {
    if (value) variables.values.emplace(name, *value);
  }
  return variables;
}

struct FolderCase {
  std::string name;
  Env env;  // every variable the rules read, set or unset
  std::optional<std::string> cache, data, config;  // nullopt: error expected
};

Env only(Env set) {
  Env env = {{"LOCALAPPDATA", std::nullopt}, {"APPDATA", std::nullopt},       {"XDG_CACHE_HOME", std::nullopt},
             {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}};
  for (auto& [k, v] : set) env[k] = v;
  return env;
}

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class DataFolders : public ::testing::TestWithParam<FolderCase> {};

void expect_folder(const Result<std::filesystem::path>& got, const std::optional<std::string>& want,
                   const char* which) {
  if (want) {
    ASSERT_TRUE(got.ok()) << which << ": " << got.error();
    EXPECT_EQ(got->string(), *want) << which;
  } else {
    ASSERT_FALSE(got.ok()) << which;
    EXPECT_EQ(got.error(), "environment variable not found") << which;
  }
}

TEST_P(DataFolders, FollowTheVariablesInOrder) {
  const FolderCase& c = GetParam();
  const EnvironmentVariables env = variables_of(c.env);
  expect_folder(app_cache_dir(env), c.cache, "cache");
  expect_folder(app_data_dir(env), c.data, "data");
  expect_folder(cli_config_dir(env), c.config, "config");
  // The start-up's folders follow the same rules; an unknown one stays empty.
  const AppPaths paths = app_paths_from(env);
  EXPECT_EQ(paths.cache.string(), c.cache.value_or(""));
  EXPECT_EQ(paths.data.string(), c.data.value_or(""));
  EXPECT_EQ(paths.config.string(), c.config.value_or(""));
  EXPECT_EQ(paths.home.string(), env.get("HOME").value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolders,
    ::testing::Values(
        FolderCase{"AppDataAndLocalAppData", only({{"APPDATA", "/r"}, {"LOCALAPPDATA", "/l"}, {"HOME", "/h"}}),
                   "/l/Quorvex", "/r/Quorvex", "/r/Quorvex"},
        FolderCase{"AppDataOnly", only({{"APPDATA", "/r"}, {"HOME", "/h"}}), "/r/Quorvex", "/r/Quorvex",
                   "/r/Quorvex"},
        FolderCase{"LocalAppDataOnly", only({{"LOCALAPPDATA", "/l"}, {"HOME", "/h"}}), "/l/Quorvex", "/l/Quorvex",
                   "/h/.config/Quorvex"},
        FolderCase{"HomeOnly", only({{"HOME", "/h"}}), "/h/.cache/Quorvex", "/h/.local/share/Quorvex",
                   "/h/.config/Quorvex"},
        FolderCase{"XdgFolders",
                   only({{"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/g"}, {"HOME", "/h"}}),
                   "/c/Quorvex", "/d/Quorvex", "/g/Quorvex"},
        FolderCase{"EmptyAppDataIsSet", only({{"APPDATA", ""}, {"HOME", "/h"}}), "Quorvex", "Quorvex", "Quorvex"},
        FolderCase{"InvalidUtf8CountsAsUnset", only({{"XDG_DATA_HOME", "/d\xff"}, {"HOME", "/h"}}),
                   "/h/.cache/Quorvex", "/h/.local/share/Quorvex", "/h/.config/Quorvex"},
        FolderCase{"NothingSet", only({}), std::nullopt, std::nullopt, std::nullopt},
        FolderCase{"XdgWithoutHome", only({{"XDG_DATA_HOME", "/d"}}), std::nullopt, "/d/Quorvex", std::nullopt}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

struct DesktopFolderCase {
  std::string name;
  Env env;  // XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and HOME, set or unset
  std::optional<std::string> data, config, runtime;  // nullopt: error (none for runtime) expected
};

void PrintTo(const DesktopFolderCase& c, std::ostream* os) { *os << c.name; }

class DesktopFolders : public ::testing::TestWithParam<DesktopFolderCase> {};

TEST_P(DesktopFolders, FollowTheXdgVariablesWhenAbsolute) {
  const DesktopFolderCase& c = GetParam();
  const EnvironmentVariables env = variables_of(c.env);
  const auto data = desktop_data_home(env);
  const auto config = desktop_config_home(env);
  EXPECT_EQ(data.ok() ? std::optional<std::string>(data->string()) : std::nullopt, c.data);
  EXPECT_EQ(config.ok() ? std::optional<std::string>(config->string()) : std::nullopt, c.config);
  const auto runtime = user_runtime_dir(env);
  EXPECT_EQ(runtime ? std::optional<std::string>(runtime->string()) : std::nullopt, c.runtime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopFolders,
    ::testing::Values(
        DesktopFolderCase{"Xdg",
                          {{"XDG_DATA_HOME", "/x/data"}, {"XDG_CONFIG_HOME", "/x/config"},
                           {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/u"}},
                          "/x/data", "/x/config", "/run/user/1000"},
        DesktopFolderCase{"RelativeOnesAreIgnored",
                          {{"XDG_DATA_HOME", "rel/data"}, {"XDG_CONFIG_HOME", "relative/ignored"},
                           {"XDG_RUNTIME_DIR", "run"}, {"HOME", "/home/u"}},
                          "/home/u/.local/share", "/home/u/.config", std::nullopt},
        DesktopFolderCase{"HomeOnly", {{"HOME", "/home/u"}}, "/home/u/.local/share", "/home/u/.config",
                          std::nullopt},
        DesktopFolderCase{"NothingSet", {}, std::nullopt, std::nullopt, std::nullopt},
        DesktopFolderCase{"EmptyHome", {{"HOME", ""}}, std::nullopt, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<DesktopFolderCase>& info) { return info.param.name; });

TEST(AppSettingsFromVariables, TakeTheVariablesBlankAddressesAndTerminalCountingAsUnset) {
  const AppSettings none = app_settings_from(variables_of({}));
  EXPECT_EQ(none.search_path, std::nullopt);
  EXPECT_EQ(none.terminal, std::nullopt);
  EXPECT_EQ(none.openrouter_url, std::nullopt);
  EXPECT_EQ(none.glimmerod_url, std::nullopt);  // no default: the analysis is not configured
  EXPECT_EQ(none.whiteboard_url, std::nullopt);
  EXPECT_EQ(none.mcp_builder, std::nullopt);  // the builder package's own command then
  // The maker's reports and Remote Control's addresses have no defaults.
  EXPECT_EQ(none.analytics_url, std::nullopt);
  EXPECT_EQ(none.referral_url, std::nullopt);
  EXPECT_EQ(none.remote_broker_url, std::nullopt);
  EXPECT_EQ(none.remote_registry_url, std::nullopt);
  EXPECT_EQ(none.remote_page_url, std::nullopt);
  EXPECT_EQ(none.web_service_url, std::nullopt);

  const AppSettings set = app_settings_from(variables_of({{"PATH", "/a:/b"},
                                                          {"TERMINAL", " xterm "},
                                                          {"QUORVEX_OPENROUTER_URL", " http://127.0.0.1:9/v1 "},
                                                          {"QUORVEX_HOUSE_BASE_URL", "  "},
                                                          {"QUORVEX_OWNER_CATALOG_HOST", "catalog.test"},
                                                          {"QUORVEX_GLIMMEROD_URL", " https://glimmerod.test "},
                                                          {"QUORVEX_WHITEBOARD_URL", " http://127.0.0.1:7/scenes "},
                                                          {"QUORVEX_MCP_BUILDER", " /opt/builder "},
                                                          {"QUORVEX_ANALYTICS_URL", " https://stats.test "},
                                                          {"QUORVEX_REFERRAL_URL", " "},
                                                          {"QUORVEX_REMOTE_BROKER_URL", "wss://relay.test/v1/tunnel/cli"},
                                                          {"QUORVEX_REMOTE_REGISTRY_URL", " https://devices.test "},
                                                          {"QUORVEX_REMOTE_PAGE_URL", "https://phone.test/remote"},
                                                          {"QUORVEX_WEB_SERVICE_URL", " https://maker.test "}}));
  EXPECT_EQ(set.search_path, "/a:/b");
  EXPECT_EQ(set.terminal, "xterm");
  EXPECT_EQ(set.openrouter_url, "http://127.0.0.1:9/v1");
  EXPECT_EQ(set.house_base_url, std::nullopt);
  EXPECT_EQ(set.owner_catalog_host, "catalog.test");
  EXPECT_EQ(set.glimmerod_url, "https://glimmerod.test");
  EXPECT_EQ(set.whiteboard_url, "http://127.0.0.1:7/scenes");
  EXPECT_EQ(set.mcp_builder, "/opt/builder");
  EXPECT_EQ(set.analytics_url, "https://stats.test");
  EXPECT_EQ(set.referral_url, std::nullopt);
  EXPECT_EQ(set.remote_broker_url, "wss://relay.test/v1/tunnel/cli");
  EXPECT_EQ(set.remote_registry_url, "https://devices.test");
  EXPECT_EQ(set.remote_page_url, "https://phone.test/remote");
  EXPECT_EQ(set.web_service_url, "https://maker.test");
  EXPECT_EQ(app_settings_from(variables_of({{"TERMINAL", "   "}})).terminal, std::nullopt);
}

// The files git reads as the user's own configuration and attributes, as git finds them from the
// environment: the home folder's, the configuration folder's, the variables' own, the system's.
TEST(GitUserFilesFromVariables, AreTheFilesGitReadsInBothPlaces) {
  struct Case {
    const char* name;
    Env env;
    std::vector<std::string> configs, attributes;
  };
  const Case cases[] = {
      {"the home alone", only({{"HOME", "/h"}}), {"/h/.gitconfig", "/h/.config/git/config", "/etc/gitconfig"},
       {"/h/.config/git/attributes"}},
      {"a configuration folder elsewhere", only({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x"}}),
       {"/h/.gitconfig", "/h/.config/git/config", "/x/git/config", "/etc/gitconfig"},
       {"/h/.config/git/attributes", "/x/git/attributes"}},
      {"the configuration folder in the home", only({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/h/.config"}}),
       {"/h/.gitconfig", "/h/.config/git/config", "/etc/gitconfig"}, {"/h/.config/git/attributes"}},
      {"git's own variables, and a relative one ignored",
       [] {
         Env env = only({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel"}});
         env["GIT_CONFIG_GLOBAL"] = "/g/global";
         env["GIT_CONFIG_SYSTEM"] = "/s/system";
         return env;
       }(),
       {"/h/.gitconfig", "/h/.config/git/config", "/g/global", "/etc/gitconfig", "/s/system"},
       {"/h/.config/git/attributes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppPaths paths = app_paths_from(variables_of(c.env));
    std::vector<std::string> configs, attributes;
    for (const auto& each : paths.git_configs) configs.push_back(each.string());
    for (const auto& each : paths.git_attributes) attributes.push_back(each.string());
    EXPECT_EQ(configs, c.configs);
    EXPECT_EQ(attributes, c.attributes);
  }
}

}  // namespace
}  // namespace quorvex::ports
