// The agent browser's kinds, stored preference, status and the profile's lock-file chores.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/agent_browser_kind.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_window.h"
#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_preference.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/launch/profile_chores.h"
#include "browser/launch/headless_chromium.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "support/files.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using runtime::Task;
using runtime::testing::run_task;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class AgentBrowserPreferenceTest : public ::testing::Test {
 protected:
  AgentBrowserSettings settings_with(bool opera, bool chrome_beta) {
    AgentBrowserSettings settings;
    settings.agent_data_dir = dir_.path() / "data";
    // A folder at a candidate path never counts as installed.
    fs::create_directories(dir_.path() / "bin" / "folder");
    settings.opera_candidates = {dir_.path() / "bin" / "folder"};
    settings.chrome_beta_candidates = {dir_.path() / "bin" / "missing"};
    if (opera) settings.opera_candidates.push_back(testing::fake_browser_file(dir_.path() / "bin", "opera"));
    if (chrome_beta) {
      settings.chrome_beta_candidates.push_back(testing::fake_browser_file(dir_.path() / "bin", "chrome"));
    }
    return settings;
  }
  fs::path preference_file() const { return dir_.path() / "data" / "agent-browsers" / "provider.json"; }

  quorvex::testing::TempDir dir_;
  runtime::Runtime runtime_;
};

TEST(AgentBrowserKindTest, TheTableNamesBothKindsInOrder) {
  ASSERT_EQ(kAgentBrowserKinds.size(), 2U);
  EXPECT_EQ(static_cast<int>(AgentBrowserKind::kOpera), 0);
  EXPECT_EQ(static_cast<int>(AgentBrowserKind::kChromeBeta), 1);
  EXPECT_EQ(agent_browser_kind_id(AgentBrowserKind::kOpera), "opera");
  EXPECT_EQ(agent_browser_kind_id(AgentBrowserKind::kChromeBeta), "chrome-beta");
  EXPECT_EQ(agent_browser_display_name(AgentBrowserKind::kOpera), "Opera");
  EXPECT_EQ(agent_browser_display_name(AgentBrowserKind::kChromeBeta), "Google Chrome Beta");
  EXPECT_EQ(agent_browser_description(AgentBrowserKind::kOpera), "A separate everyday browser reserved for Quorvex.");
  EXPECT_EQ(agent_browser_description(AgentBrowserKind::kChromeBeta),
            "Chrome's parallel Beta channel, isolated from Chrome Stable.");
  for (const char* id : {"Opera", "chrome", "chrome_beta", "", "opera "}) {
    EXPECT_FALSE(agent_browser_kind_from_id(id).has_value()) << id;
  }
  EXPECT_EQ(agent_browser_kind_from_id("chrome-beta"), AgentBrowserKind::kChromeBeta);
}

TEST_F(AgentBrowserPreferenceTest, TheChoiceListMarksInstalledAndSelectedKinds) {
  struct Case {
    bool opera, chrome_beta;
    std::optional<AgentBrowserKind> preferred;
  };
  for (const Case c : {Case{false, false, std::nullopt}, Case{true, false, std::nullopt},
                       Case{false, true, AgentBrowserKind::kChromeBeta}, Case{true, true, AgentBrowserKind::kOpera}}) {
    const auto settings = settings_with(c.opera, c.chrome_beta);
    const auto choices =
        agent_browser_choices(settings, {kAgentBrowserKinds.begin(), kAgentBrowserKinds.end()}, c.preferred);
    ASSERT_EQ(choices.size(), 2U);
    EXPECT_EQ(choices[0].id, "opera");
    EXPECT_EQ(choices[0].label, "Opera");
    EXPECT_EQ(choices[1].id, "chrome-beta");
    EXPECT_EQ(choices[1].label, "Google Chrome Beta");
    EXPECT_EQ(choices[0].installed, c.opera);
    EXPECT_EQ(choices[1].installed, c.chrome_beta);
    EXPECT_EQ(choices[0].selected, c.preferred == AgentBrowserKind::kOpera);
    EXPECT_EQ(choices[1].selected, c.preferred == AgentBrowserKind::kChromeBeta);
    EXPECT_FALSE(choices[0].download_url.empty());
  }
}

TEST_F(AgentBrowserPreferenceTest, ThePreferenceFileReadsAsTheKindOrSaysWhyNot) {
  AgentBrowserProcess process(runtime_, settings_with(true, true));
  struct Case {
    std::optional<std::string> file;  // none: no file
    std::optional<AgentBrowserKind> kind;
    std::string error_prefix;  // empty: no error
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, ""},
      {R"({"provider":"chrome-beta"})", AgentBrowserKind::kChromeBeta, ""},
      {"{\n  \"provider\": \"opera\"\n}\n", AgentBrowserKind::kOpera, ""},
      {R"({"provider":"opera","extra":12})", AgentBrowserKind::kOpera, ""},
      {R"({"provider":{"opera":null}})", AgentBrowserKind::kOpera, ""},
      {R"({"provider":"Opera"})", std::nullopt, "Agent browser preference is invalid: "},
      {R"({"provider":"chrome"})", std::nullopt, "Agent browser preference is invalid: "},
      {R"({})", std::nullopt, "Agent browser preference is invalid: "},
      {R"({"provider":null})", std::nullopt, "Agent browser preference is invalid: "},
      {R"({"provider":"opera"},)", std::nullopt, "Agent browser preference is invalid: "},
  };
  for (const auto& c : cases) {
    fs::remove_all(preference_file());
    if (c.file) write(preference_file(), *c.file);
    auto loaded = load_agent_browser_preference(process);
    if (c.error_prefix.empty()) {
      ASSERT_TRUE(loaded.ok()) << c.file.value_or("(none)") << ": " << loaded.error();
      EXPECT_EQ(*loaded, c.kind) << c.file.value_or("(none)");
    } else {
      ASSERT_FALSE(loaded.ok()) << *c.file;
      EXPECT_EQ(loaded.error().rfind(c.error_prefix, 0), 0U) << loaded.error();
      EXPECT_GT(loaded.error().size(), c.error_prefix.size());
    }
  }
  fs::remove_all(preference_file());
  fs::create_directories(preference_file());
  auto folder = load_agent_browser_preference(process);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().rfind("Could not read agent browser preference: ", 0), 0U) << folder.error();
}

TEST_F(AgentBrowserPreferenceTest, EveryPathNeedsTheAgentDataFolder) {
  AgentBrowserSettings settings;
  AgentBrowserProcess process(runtime_, settings);
  EXPECT_EQ(agent_data_dir(process).error(), "agent data dir not configured");
  EXPECT_EQ(agent_browsers_dir(process).error(), "agent data dir not configured");
  EXPECT_EQ(agent_browser_profile_dir(process, AgentBrowserKind::kOpera).error(), "agent data dir not configured");
  EXPECT_EQ(agent_browser_preference_path(process).error(), "agent data dir not configured");
  EXPECT_EQ(browser_captures_dir(process).error(), "agent data dir not configured");
  EXPECT_EQ(load_agent_browser_preference(process).error(), "agent data dir not configured");
  EXPECT_EQ(agent_browser_status(process).error(), "agent data dir not configured");

  AgentBrowserProcess placed(runtime_, settings_with(false, false));
  const auto data = dir_.path() / "data";
  EXPECT_EQ(*agent_browser_profile_dir(placed, AgentBrowserKind::kOpera), data / "agent-browsers/opera/profile");
  EXPECT_EQ(*agent_browser_profile_dir(placed, AgentBrowserKind::kChromeBeta),
            data / "agent-browsers/chrome-beta/profile");
  EXPECT_EQ(*browser_captures_dir(placed), data / "browser-captures");
  EXPECT_TRUE(fs::is_directory(data / "browser-captures"));
  write(dir_.path() / "blocked" / "browser-captures", "a file where the folder goes");
  auto blocked_settings = settings_with(false, false);
  blocked_settings.agent_data_dir = dir_.path() / "blocked";
  AgentBrowserProcess blocked(runtime_, blocked_settings);
  auto captures = browser_captures_dir(blocked);
  ASSERT_FALSE(captures.ok());
  EXPECT_EQ(captures.error().rfind("Could not create browser captures dir: ", 0), 0U) << captures.error();
}

TEST_F(AgentBrowserPreferenceTest, TheStatusSaysRunningOnlyForTheRecordedPreferredKind) {
  AgentBrowserProcess process(runtime_, settings_with(false, true));
  auto none = agent_browser_status(process);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->choices.size(), 2U);
  EXPECT_FALSE(none->preferred_id.has_value());
  EXPECT_FALSE(none->preferred_name.has_value());
  EXPECT_FALSE(none->running);

  write(preference_file(), R"({"provider":"chrome-beta"})");
  process.set_running(LaunchedBrowser{AgentBrowserKind::kOpera, nullptr, nullptr}, 42);
  auto other = agent_browser_status(process);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->preferred_id, "chrome-beta");
  EXPECT_EQ(other->preferred_name, "Google Chrome Beta");
  EXPECT_TRUE(other->choices[1].selected);
  EXPECT_TRUE(other->choices[1].installed);
  EXPECT_FALSE(other->running);

  process.set_running(LaunchedBrowser{AgentBrowserKind::kChromeBeta, nullptr, nullptr}, std::nullopt);
  EXPECT_TRUE(agent_browser_status(process)->running);
  EXPECT_EQ(process.process_id(), 0U);
  EXPECT_TRUE(agent_browser_running(process));
  EXPECT_EQ(running_agent_browser(process), (LaunchedBrowser{AgentBrowserKind::kChromeBeta, nullptr, nullptr}));

  process.set_launch_mode(kLaunchModeHeadless);
  process.clear_running();
  EXPECT_FALSE(agent_browser_status(process)->running);
  EXPECT_FALSE(agent_browser_running(process));
  EXPECT_FALSE(running_agent_browser(process).has_value());
  EXPECT_EQ(process.launch_mode(), 0);
  EXPECT_FALSE(process.recorded_kind().has_value());

  write(preference_file(), "not json");
  EXPECT_EQ(agent_browser_status(process).error().rfind("Agent browser preference is invalid: ", 0), 0U);
}

TEST_F(AgentBrowserPreferenceTest, PreparingTheProfileSettlesTheBrowserToUse) {
  struct Case {
    bool opera, chrome_beta;
    std::optional<std::string> stored;
    std::string expected;  // the kind's id, or the error
    std::optional<std::string> file_after;
  };
  const std::vector<Case> cases{
      {true, true, std::nullopt, "opera", R"("opera")"},
      {false, true, std::nullopt, "chrome-beta", R"("chrome-beta")"},
      {false, false, std::nullopt,
       "No Opera or Google Chrome Beta installed. Install one to run automatic render checks.", std::nullopt},
      {false, true, R"({"provider":"opera"})",
       "Opera is no longer installed. Install Opera or Google Chrome Beta for render checks.", R"("opera")"},
      {true, false, R"({"provider":"chrome-beta"})",
       "Google Chrome Beta is no longer installed. Install Opera or Google Chrome Beta for render checks.",
       R"("chrome-beta")"},
      {true, true, R"({"provider":"chrome-beta"})", "chrome-beta", R"("chrome-beta")"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_.path() / "data");
    if (c.stored) write(preference_file(), *c.stored);
    AgentBrowserProcess process(runtime_, settings_with(c.opera, c.chrome_beta));
    const auto outcome = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      auto kind = co_await prepare_agent_browser_profile(process);
      co_return kind ? std::string(agent_browser_kind_id(*kind)) : kind.error();
    });
    EXPECT_EQ(outcome, c.expected);
    if (c.file_after) {
      auto text = read_text_file(preference_file());
      ASSERT_TRUE(text.ok());
      EXPECT_NE(text->find(*c.file_after), std::string::npos) << *text;
    } else {
      EXPECT_FALSE(fs::exists(preference_file()));
    }
    EXPECT_FALSE(fs::exists(preference_file().parent_path() / ".provider.json.tmp"));
  }
  // A settings folder that cannot be made.
  fs::remove_all(dir_.path() / "data");
  write(dir_.path() / "data" / "agent-browsers", "a file where the folder goes");
  AgentBrowserProcess blocked(runtime_, settings_with(true, false));
  const auto error = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
    auto kind = co_await prepare_agent_browser_profile(blocked);
    co_return kind ? std::string("picked") : kind.error();
  });
  EXPECT_EQ(error.rfind("Could not create agent browser settings directory: ", 0), 0U) << error;
}

TEST(ProfileChoresTest, ClearingTheLocksRemovesOnlyThem) {
  quorvex::testing::TempDir dir;
  clear_profile_singleton_locks(dir.path());  // none there: nothing happens
  clear_profile_singleton_locks(dir.path() / "missing");
  for (const char* name : {"SingletonLock", "SingletonCookie", "Preferences"}) write(dir.path() / name, "x");
  fs::create_symlink("/nonexistent/socket", dir.path() / "SingletonSocket");
  clear_profile_singleton_locks(dir.path());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "SingletonLock")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "SingletonCookie")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "SingletonSocket")));
  EXPECT_TRUE(fs::exists(dir.path() / "Preferences"));
}

TEST(ProfileChoresTest, DownloadsGoToAFolderOfTheProfileAndTheOtherPreferencesStay) {
  quorvex::testing::TempDir dir;
  const fs::path file = dir.path() / "Default" / "Preferences";
  const std::string refused = (dir.path() / kRefusedDownloadsFolder).string();
  const struct {
    std::optional<std::string> before;
    bool kept;  // the other preference survives
  } cases[] = {
      {std::nullopt, false},
      {R"({"browser":{"window":1},"download":{"prompt_for_download":true,"default_directory":"/home/u/Downloads"}})", true},
      {"not json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.value_or("(no file)"));
    fs::remove_all(dir.path() / "Default");
    if (c.before) write(file, *c.before);
    ASSERT_TRUE(write_download_preferences(dir.path()).ok());
    auto read = parse_json(*read_text_file(file));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ((*read)["download"]["default_directory"], refused);
    EXPECT_EQ((*read)["savefile"]["default_directory"], refused);
    EXPECT_EQ((*read)["download"]["prompt_for_download"], false);
    EXPECT_EQ(read->contains("browser"), c.kept);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(AgentBrowserArgumentsTest, TheCommandLineOpensNoPortAndFollowsTheSettings) {
  AgentBrowserSettings settings;
  const auto windowed = agent_browser_arguments(settings, "/data/agent-browsers/opera/profile");
  std::vector<std::string> expected{"--user-data-dir=/data/agent-browsers/opera/profile", "--remote-debugging-pipe",
                                    "--no-first-run", "--no-default-browser-check", "--enable-features=WebMCPTesting",
                                    "--no-startup-window", "--disable-popup-blocking"};
  for (const char* quiet : kQuietBrowserSwitches) expected.emplace_back(quiet);
  EXPECT_EQ(windowed, expected);
  const auto placed = agent_browser_arguments(settings, "/p", ScreenRect{1000, 20, 900, 1040});
  EXPECT_NE(std::find(placed.begin(), placed.end(), "--window-position=1000,20"), placed.end());
  EXPECT_NE(std::find(placed.begin(), placed.end(), "--window-size=900,1040"), placed.end());
  settings.headless = true;
  settings.no_sandbox = true;
  const auto headless = agent_browser_arguments(settings, "/p", ScreenRect{1000, 20, 900, 1040});
  EXPECT_NE(std::find(headless.begin(), headless.end(), "--headless=new"), headless.end());
  EXPECT_NE(std::find(headless.begin(), headless.end(), "--no-sandbox"), headless.end());
  for (const auto& arg : headless) {
    EXPECT_EQ(arg.find("--remote-debugging-port"), std::string::npos);
    EXPECT_EQ(arg.find("--window-"), std::string::npos) << "a headless browser has no window to place";
    EXPECT_NE(arg, "about:blank") << "no start-up tab";
  }
}

TEST(AgentBrowserWindowTest, TheWindowGoesBesideTheAppOnTheRoomierSide) {
  const ScreenRect screen{0, 30, 1920, 1050};
  struct Case {
    const char* what;
    ScreenRect app;
    ScreenRect browser;
  };
  const Case cases[] = {
      {"room on the right", {0, 30, 1100, 1050}, {1100, 30, 820, 1050}},
      {"room on the left", {900, 30, 1020, 1050}, {0, 30, 900, 1050}},
      {"more room than the widest window", {0, 30, 300, 800}, {300, 30, 1280, 1050}},
      {"no room: the narrowest at the roomier edge", {100, 30, 1700, 1050}, {1440, 30, 480, 1050}},
      {"no room, roomier on the left", {150, 30, 1770, 1050}, {0, 30, 480, 1050}},
      {"an app wider than the screen", {-50, 0, 2100, 1100}, {1440, 30, 480, 1050}},
  };
  for (const Case& c : cases) {
    auto rect = agent_browser_window_rect({c.app, screen});
    ASSERT_TRUE(rect.has_value()) << c.what;
    EXPECT_EQ(*rect, c.browser) << c.what;
  }
  EXPECT_EQ(agent_browser_window_rect({{0, 0, 800, 600}, {0, 0, 0, 0}}), std::nullopt);
}

}  // namespace
}  // namespace quorvex::browser
