// Starting, reusing, replacing and closing the agent browser: Debian's chromium, headless.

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
#include "testing/process_sockets.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtime::Task;
using runtime::testing::run_task;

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

// The browser is driven over the pipe it was started with: no TCP port of its processes listens
// and its profile names none, so no other local process finds a door to drive it.
TEST_F(AgentBrowserLaunchTest, StartsWithAPrivateProfileAndNoDevToolsPortThenReusesIt) {
  AgentBrowserProcess process(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto first = launch(process);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->kind, AgentBrowserKind::kChromeBeta);
  ASSERT_NE(first->pipe, nullptr);
  EXPECT_NE(process.process_id(), 0U);
  EXPECT_EQ(process.launch_mode(), kLaunchModeHeadless);
  EXPECT_EQ(running_agent_browser(process), *first);

  const auto profile = dir_.path() / "agent-browsers" / "chrome-beta" / "profile";
  struct stat info {};
  ASSERT_EQ(::stat(profile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700U);
  EXPECT_FALSE(fs::exists(profile / "DevToolsActivePort"));
  const auto pids = quorvex::testing::processes_whose_command_line_holds(profile.string(), "--remote-debugging-pipe");
  ASSERT_FALSE(pids.empty());
  EXPECT_EQ(quorvex::testing::listening_tcp_sockets_of(pids), std::vector<std::string>{});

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
  EXPECT_NE(second->pipe, first->pipe);
  EXPECT_NE(process.process_id(), pid);
  EXPECT_EQ(process.launch_mode(), kLaunchModeHeadless);
}

// Its connection went with the run that started it, so an instance left on the profile cannot be
// driven: it is ended and a fresh one started on the profile.
TEST_F(AgentBrowserLaunchTest, AnInstanceLeftRunningOnTheProfileIsEndedAndAFreshOneStarted) {
  auto owner = std::make_unique<AgentBrowserProcess>(runtime_, testing::headless_chromium_settings(dir_.path()));
  auto started = launch(*owner);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto pid = owner->process_id();
  {
    AgentBrowserProcess later(runtime_, testing::headless_chromium_settings(dir_.path()));
    auto fresh = launch(later);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    EXPECT_NE(fresh->pipe, started->pipe);
    EXPECT_NE(later.process_id(), 0U);
    EXPECT_NE(later.process_id(), pid);
    // The earlier instance is gone: its connection ended with it.
    const auto answered = run_task<bool>(runtime_, [&]() -> Task<bool> {
      co_return co_await agent_browser_answers(*started, runtime::CancellationToken());
    }, 60s);
    EXPECT_FALSE(answered);
    const auto answers_fresh = run_task<bool>(runtime_, [&]() -> Task<bool> {
      co_return co_await agent_browser_answers(*fresh, runtime::CancellationToken());
    }, 60s);
    EXPECT_TRUE(answers_fresh);
  }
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
