// Starting, reusing, attaching to and closing the agent browser: Debian's chromium, headless.

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/launch/headless_chromium.h"
#include "runtime/cancellation.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtime::Task;
using runtime::testing::run_task;

// The local addresses listening on the TCP port, as /proc/net/tcp and tcp6 list them (hex).
std::vector<std::string> listening_addresses(std::uint16_t port) {
  std::vector<std::string> found;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, "%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const auto colon = local.rfind(':');
      if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted) {
        found.push_back(local.substr(0, colon));
      }
    }
  }
  return found;
}

bool process_exists(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

class AgentBrowserLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::test_chromium_installed()) GTEST_SKIP() << "no " << testing::kTestChromium;
  }
  Result<LaunchedBrowser> launch(AgentBrowserProcess& process, runtime::CancellationToken cancel = {}) {
    return run_task<Result<LaunchedBrowser>>(runtime_, [&]() -> Task<Result<LaunchedBrowser>> {
      co_return co_await launch_agent_browser(process, AgentBrowserKind::kChromeBeta, cancel);
    }, 90s);
  }

  quorvex::testing::TempDir dir_;
  runtime::Runtime runtime_;
};

TEST_F(AgentBrowserLaunchTest, StartsWithAPrivateProfileAndALoopbackEndpointThenReusesIt) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto first = launch(process);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->kind, AgentBrowserKind::kChromeBeta);
  EXPECT_NE(first->port, 0);
  EXPECT_EQ(first->browser_ws_path.rfind("/devtools/browser/", 0), 0U) << first->browser_ws_path;
  EXPECT_NE(process.process_id(), 0U);
  EXPECT_EQ(process.launch_mode(), kLaunchModeHeadless);
  EXPECT_EQ(running_agent_browser(process), *first);

  const auto profile = dir_.path() / "agent-browsers" / "chrome-beta" / "profile";
  struct stat info {};
  ASSERT_EQ(::stat(profile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700U);
  EXPECT_TRUE(fs::exists(profile / "DevToolsActivePort"));

  const auto addresses = listening_addresses(first->port);
  ASSERT_FALSE(addresses.empty());
  for (const auto& address : addresses) {
    EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000") << address;
  }

  const auto pid = process.process_id();
  auto second = launch(process);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(process.process_id(), pid);
}

TEST_F(AgentBrowserLaunchTest, ALaunchInAnotherModeStartsAFreshInstance) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto first = launch(process);
  ASSERT_TRUE(first.ok()) << first.error();
  const auto pid = process.process_id();
  process.set_launch_mode(kLaunchModeWindowed);  // as if the instance had been started with a window
  auto second = launch(process);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(second->browser_ws_path, first->browser_ws_path);
  EXPECT_NE(process.process_id(), pid);
  EXPECT_EQ(process.launch_mode(), kLaunchModeHeadless);
}

TEST_F(AgentBrowserLaunchTest, AnInstanceLeftRunningOnTheProfileIsAttachedToAndClosedAfter) {
  auto owner = std::make_unique<AgentBrowserProcess>(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto started = launch(*owner);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto pid = owner->process_id();
  {
    AgentBrowserProcess later(runtime_, testing::headless_chromium_settings(dir_.path()));
    auto attached = launch(later);
    ASSERT_TRUE(attached.ok()) << attached.error();
    EXPECT_EQ(*attached, *started);
    EXPECT_EQ(later.process_id(), 0U);  // not started by it
  }
  // The one that attached closes the browser when it goes; the one that started it reaps it.
  const auto answered = run_task<bool>(runtime_, [&]() -> Task<bool> {
    // The browser answers Browser.close first and then shuts down.
    bool answers = true;
    for (int i = 0; i < 200 && answers; ++i) {
      answers = co_await agent_browser_answers(*started, runtime::CancellationToken());
      if (answers) co_await runtime::sleep_for(50ms);
    }
    co_return answers;
  }, 60s);
  EXPECT_FALSE(answered);
  owner.reset();
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(AgentBrowserLaunchTest, ClosingEndsTheInstanceAndClearsTheState) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto started = launch(process);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto pid = process.process_id();
  run_task<void>(runtime_, [&]() -> Task<void> { co_await close_agent_browser(process); }, 60s);
  EXPECT_FALSE(agent_browser_running(process));
  EXPECT_EQ(process.process_id(), 0U);
  EXPECT_EQ(process.launch_mode(), 0);
  EXPECT_FALSE(process_exists(pid));
  const auto answered = run_task<bool>(runtime_, [&]() -> Task<bool> {
    co_return co_await agent_browser_answers(*started, runtime::CancellationToken());
  }, 60s);
  EXPECT_FALSE(answered);
}

TEST_F(AgentBrowserLaunchTest, LaunchFailuresSayWhy) {
  struct Case {
    std::vector<fs::path> candidates;
    std::string error;
  };
  const std::vector<Case> cases{
      {{}, "Google Chrome Beta is not installed."},
      {{"/bin/false"}, "The agent browser exited before its DevTools endpoint answered."},
  };
  for (const auto& c : cases) {
    auto settings = testing::headless_chromium_settings(dir_.path());
    settings.chrome_beta_candidates = c.candidates;
    AgentBrowserProcess process(runtime_, settings);
    auto launched = launch(process);
    ASSERT_FALSE(launched.ok());
    EXPECT_EQ(launched.error(), c.error);
    EXPECT_FALSE(agent_browser_running(process));
  }
  AgentBrowserProcess unplaced(runtime_, AgentBrowserSettings{});
  auto launched = launch(unplaced);
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error(), "agent data dir not configured");
}

TEST_F(AgentBrowserLaunchTest, AStoppedLaunchEndsWithoutAnInstance) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  runtime::CancellationToken cancel;
  cancel.cancel();
  auto launched = launch(process, cancel);
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error(), "The browser action was stopped.");
  EXPECT_FALSE(agent_browser_running(process));
}

TEST_F(AgentBrowserLaunchTest, StoppingALaunchThatWaitsForTheEndpointEndsTheStartedProgram) {
  // A browser that never opens its endpoint: the launch waits for it until stopped.
  const auto program = dir_.path() / "bin" / "silent-browser";
  fs::create_directories(program.parent_path());
  const auto pid_file = dir_.path() / "silent.pid";
  std::ofstream(program) << "#!/bin/sh\necho $$ > " << pid_file.string() << "\nexec sleep 600\n";
  fs::permissions(program, fs::perms::owner_all);
  auto settings = testing::headless_chromium_settings(dir_.path());
  settings.chrome_beta_candidates = {program};
  AgentBrowserProcess process(runtime_, settings);
  runtime::CancellationToken cancel;
  const auto outcome = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
    auto stopper = [cancel, pid_file]() -> Task<void> {
      // Stop once the program runs (bounded: the launch itself gives up after its own limit).
      for (int i = 0; i < 2000 && !fs::exists(pid_file); ++i) co_await runtime::sleep_for(10ms);
      cancel.cancel();
    };
    runtime_.spawn(stopper);
    auto launched = co_await launch_agent_browser(process, AgentBrowserKind::kChromeBeta, cancel);
    co_return launched ? std::string("launched") : launched.error();
  }, 60s);
  EXPECT_EQ(outcome, "The browser action was stopped.");
  EXPECT_FALSE(agent_browser_running(process));
  std::ifstream in(pid_file);
  std::uint32_t pid = 0;
  in >> pid;
  ASSERT_NE(pid, 0U);
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(AgentBrowserLaunchTest, OnlyTabIdsAreAttachedTo) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto started = launch(process);
  ASSERT_TRUE(started.ok()) << started.error();
  for (const std::string id : {"", "../browser/x", "a?b", "a b", "a/b"}) {
    const auto error = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      auto page = co_await cdp_attach_target(*started, id, runtime::CancellationToken());
      co_return page ? std::string("attached") : page.error();
    }, 60s);
    EXPECT_EQ(error, "Not a browser tab id: " + id);
  }
}

}  // namespace
}  // namespace quorvex::browser
