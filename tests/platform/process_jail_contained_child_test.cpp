// Contained children: what the program starts ends with it, also what leaves its process group
// (setsid, a double fork), whichever way the child is contained: in the jail's PID namespace
// (bubblewrap) or by a keeper that stays the subreaper of the program's processes. And the child's
// environment: removed names, and a base of kept names only.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/process_jail.h"
#include "testing/ended_process.h"
#include "testing/jail_support.h"
#include "testing/temp_dir.h"

namespace quorvex::platform::contained_child_test {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

struct Spawned {
  std::unique_ptr<ChildProcess> child;
  ChildStreams streams;
};

// Everything the stream gives until its end.
std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  while (auto got = read_or_wake(fd, -1, buffer, sizeof buffer)) {
    if (*got == 0) break;
    text.append(buffer, *got);
  }
  return text;
}

std::optional<int> wait_exit(ChildProcess& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    auto code = child.try_wait();
    if (!code.ok()) return std::nullopt;
    if (code.value()) return code.value();
    std::this_thread::sleep_for(milliseconds(5));
  }
  return std::nullopt;
}

// The ways a child is contained on this host: always by a keeper, and in a PID namespace where
// bubblewrap works here.
struct Containment {
  std::string name;
  JailSupport jail;
};

std::vector<Containment> containments() {
  std::vector<Containment> ways{{"keeper", JailSupport{}}};
  const JailSupport& probed = testing::host_jail_support();
  if (probed.mechanism == JailMechanism::mount_namespace) ways.push_back({"pid namespace", probed});
  return ways;
}

Spawned spawn_contained(const std::string& command, const fs::path& folder, const JailSupport& jail, bool use_pty) {
  ChildSpawnRequest request;
  request.command = command;
  request.working_dir = folder;
  request.use_pty = use_pty;
  request.contain_process_tree = true;
  request.jail = jail;
  auto spawned = ChildProcess::spawn(request);
  EXPECT_TRUE(spawned.ok()) << (spawned.ok() ? "" : spawned.error());
  if (!spawned.ok()) return {};
  auto [child, streams] = std::move(spawned).value();
  return Spawned{std::move(child), std::move(streams)};
}

std::string record_into(const std::string& file) { return std::string(testing::kRecordBackgroundProcess) + file; }

TEST(ContainedChild, WhatTheProgramLeftRunningEndsWhenItEnds) {
  for (const Containment& way : containments()) {
    for (const bool use_pty : {false, true}) {
      SCOPED_TRACE(way.name + (use_pty ? ", pseudo-terminal" : ", pipes"));
      testing::TempDir folder;
      const fs::path record = folder.path() / "setsid.pid";
      const fs::path plain = folder.path() / "background.pid";
      Spawned spawned = spawn_contained(
          "setsid sleep 1000 </dev/null >/dev/null 2>&1 & " + record_into("setsid.pid") +
              "; sleep 1000 </dev/null >/dev/null 2>&1 & " + record_into("background.pid") + "; echo started",
          folder.path(), way.jail, use_pty);
      ASSERT_TRUE(spawned.child);
      EXPECT_NE(read_to_end(spawned.streams.output.get()).find("started"), std::string::npos);
      EXPECT_EQ(wait_exit(*spawned.child), 0);
      EXPECT_TRUE(testing::recorded_process_ended(record));
      EXPECT_TRUE(testing::recorded_process_ended(plain));
      EXPECT_FALSE(process_group_alive(spawned.child->pid()));
    }
  }
}

// A keeper leads its group and leaves only once nothing of its tree is left: the group is alive while
// it runs and gone, the child reaped with the program's code, once it has left, whether the program
// ended by itself or was stopped.
TEST(ContainedChild, AKeptGroupIsAliveWhileItsKeeperRunsAndGoneWithTheChildReapedOnceItLeft) {
  struct Case {
    std::string name;
    std::string command;
    bool stop;
    int code;
  };
  const std::vector<Case> cases{
      {"ends by itself", "sleep 0.2; exit 3", false, 3},
      {"stopped", "sleep 1000", true, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    Spawned spawned = spawn_contained(c.command, folder.path(), JailSupport{}, false);
    ASSERT_TRUE(spawned.child);
    EXPECT_TRUE(spawned.child->group_alive());
    if (c.stop) {
      EXPECT_TRUE(spawned.child->stop_group(milliseconds(5000)));
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (spawned.child->group_alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
      }
    }
    EXPECT_FALSE(spawned.child->group_alive());
    EXPECT_FALSE(process_group_alive(spawned.child->pid()));
    auto code = spawned.child->try_wait();
    ASSERT_TRUE(code.ok());
    ASSERT_TRUE(code.value().has_value());
    EXPECT_EQ(*code.value(), c.code);
  }
}

TEST(ContainedChild, StoppingEndsEverythingAlsoWhatIgnoresTermAndLeftTheGroup) {
  for (const Containment& way : containments()) {
    for (const bool use_pty : {false, true}) {
      SCOPED_TRACE(way.name + (use_pty ? ", pseudo-terminal" : ", pipes"));
      testing::TempDir folder;
      const fs::path record = folder.path() / "stubborn.pid";
      Spawned spawned = spawn_contained("trap '' TERM; setsid sh -c \"trap '' TERM; sleep 1000\" </dev/null >/dev/null 2>&1 & " +
                                            record_into("stubborn.pid") + "; sleep 1000",
                                        folder.path(), way.jail, use_pty);
      ASSERT_TRUE(spawned.child);
      ASSERT_TRUE(testing::wait_recorded_process_running(record));
      EXPECT_TRUE(spawned.child->stop_group(milliseconds(300)));
      EXPECT_TRUE(testing::recorded_process_ended(record));
      auto code = spawned.child->try_wait();
      ASSERT_TRUE(code.ok());
      ASSERT_TRUE(code.value().has_value());
      EXPECT_GT(*code.value(), 128);  // ended by a signal
    }
  }
}

TEST(ContainedChild, DestroyingTheChildEndsWhatItStarted) {
  for (const Containment& way : containments()) {
    SCOPED_TRACE(way.name);
    testing::TempDir folder;
    const fs::path record = folder.path() / "setsid.pid";
    Spawned spawned = spawn_contained(
        "setsid sleep 1000 </dev/null >/dev/null 2>&1 & " + record_into("setsid.pid") + "; sleep 1000",
        folder.path(), way.jail, false);
    ASSERT_TRUE(spawned.child);
    ASSERT_TRUE(testing::wait_recorded_process_running(record));
    spawned.child.reset();
    EXPECT_TRUE(testing::recorded_process_ended(record));
  }
}

TEST(ContainedChild, AFailedStartIsReportedAndLeavesNothing) {
  for (const Containment& way : containments()) {
    SCOPED_TRACE(way.name);
    ChildSpawnRequest request;
    request.argv = {"/nonexistent/program"};
    request.contain_process_tree = true;
    request.jail = way.jail;
    auto spawned = ChildProcess::spawn(request);
    if (way.jail.mechanism == JailMechanism::none) {
      ASSERT_FALSE(spawned.ok());
      EXPECT_EQ(spawned.error(), "No such file or directory");
    } else {
      // bubblewrap itself starts, and ends at once saying why.
      ASSERT_TRUE(spawned.ok()) << spawned.error();
      EXPECT_NE(read_to_end(spawned->second.error.get()).find("No such file or directory"), std::string::npos);
      EXPECT_EQ(wait_exit(*spawned->first), 1);
    }
  }
}

TEST(ChildEnvironment, ExactNamesAreRemovedAndABaseKeepsOnlyItsNames) {
  ::setenv("CONTAINTEST_SECRET", "leaked", 1);
  ::setenv("CONTAINTEST_FUNCTION", "() { echo leaked; }", 1);
  ::setenv("CONTAINTEST_KEPT", "kept", 1);
  ::setenv("CONTAINTEST_KEPT_LONGER", "longer", 1);
  const std::string show =
      "printf '%s|%s|%s|%s|%s' \"${CONTAINTEST_SECRET-unset}\" \"${CONTAINTEST_FUNCTION-unset}\" "
      "\"${CONTAINTEST_KEPT-unset}\" \"${CONTAINTEST_KEPT_LONGER-unset}\" \"${ADDED-unset}\"";
  struct Case {
    const char* name;
    std::vector<std::string> removed;
    std::optional<std::vector<std::string>> kept;
    const char* expected;
  };
  const Case cases[] = {
      {"exact names removed", {"CONTAINTEST_KEPT"}, std::nullopt, "leaked|() { echo leaked; }|unset|longer|added"},
      {"a base of kept names",
       {},
       std::vector<std::string>{"CONTAINTEST_KEPT", "CONTAINTEST_FUNCTION", "PATH"},
       "unset|unset|kept|unset|added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildSpawnRequest request;
    request.argv = {"/bin/sh", "-c", show};
    request.removed_env_names = c.removed;
    request.kept_env_names = c.kept;
    request.added_env = {{"ADDED", "added"}};
    request.contain_process_tree = true;
    auto spawned = ChildProcess::spawn(request);
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    EXPECT_EQ(read_to_end(spawned->second.output.get()), c.expected);
    EXPECT_EQ(wait_exit(*spawned->first), 0);
  }
  for (const char* name : {"CONTAINTEST_SECRET", "CONTAINTEST_FUNCTION", "CONTAINTEST_KEPT", "CONTAINTEST_KEPT_LONGER"}) {
    ::unsetenv(name);
  }
}

}  // namespace
}  // namespace quorvex::platform::contained_child_test
