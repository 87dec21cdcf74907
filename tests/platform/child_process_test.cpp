#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "testing/temp_dir.h"

namespace quorvex::platform {
namespace {

using std::chrono::milliseconds;

struct Spawned {
  std::unique_ptr<ChildProcess> child;
  ChildStreams streams;
};

Spawned spawn_ok(ChildSpawnRequest request) {
  auto spawned = ChildProcess::spawn(request);
  EXPECT_TRUE(spawned.ok()) << (spawned.ok() ? "" : spawned.error());
  if (!spawned.ok()) return {};
  auto [child, streams] = std::move(spawned).value();
  return Spawned{std::move(child), std::move(streams)};
}

// True while the process exists, zombies included (the signal 0 reaches a zombie).
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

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

// Waits (bounded) for the child's exit code.
std::optional<int> wait_exit(ChildProcess& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    auto code = child.try_wait();
    if (!code.ok()) return std::nullopt;
    if (code.value()) return code.value();
    std::this_thread::sleep_for(milliseconds(5));
  }
  return std::nullopt;
}

// Waits (bounded) until `text` shows in what the stream gives.
bool read_until(int fd, std::string_view text, std::string& seen) {
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    auto got = read_or_wake(fd, -1, buffer, sizeof buffer);
    if (!got || *got == 0) return false;
    seen.append(buffer, *got);
  }
  return seen.find(text) != std::string::npos;
}

// Starts `command` in the temporary folder and reads its output until it says "started"; the child is
// null when it could not be started or never said so.
Spawned spawn_started(const std::string& command, bool use_pty = false) {
  ChildSpawnRequest request;
  request.command = command;
  request.working_dir = std::filesystem::temp_directory_path();
  request.use_pty = use_pty;
  Spawned spawned = spawn_ok(request);
  std::string seen;
  if (spawned.child && !read_until(spawned.streams.output.get(), "started", seen)) spawned.child.reset();
  return spawned;
}

TEST(ChildProcessTest, PipesCarryOutputErrorExitCodeFolderAndEnvironment) {
  testing::TempDir folder;
  ChildSpawnRequest request;
  request.command = "printf 'out:%s:%s:%s' \"$(pwd)\" \"$ADDED\" \"${HOME:+home}\"; printf err >&2; exit 3";
  request.working_dir = folder.path();
  request.added_env = {{"ADDED", "value"}, {"HOME", "/nowhere"}};
  Spawned spawned = spawn_ok(request);
  ASSERT_TRUE(spawned.child);
  EXPECT_EQ(read_to_end(spawned.streams.output.get()),
            "out:" + std::filesystem::canonical(folder.path()).string() + ":value:home");
  EXPECT_EQ(read_to_end(spawned.streams.error.get()), "err");
  EXPECT_EQ(wait_exit(*spawned.child), 3);
  EXPECT_FALSE(spawned.streams.input.valid());
}

TEST(ChildProcessTest, RemovedPrefixesLeaveTheInheritedEnvironment) {
  ::setenv("QUORVEXTEST_SECRET", "hidden", 1);
  ::setenv("KEPTTEST_VALUE", "kept", 1);
  ChildSpawnRequest request;
  request.command = "printf '%s|%s' \"${QUORVEXTEST_SECRET-unset}\" \"${KEPTTEST_VALUE-unset}\"";
  request.working_dir = std::filesystem::temp_directory_path();
  request.removed_env_prefixes = {"QUORVEXTEST_"};
  Spawned spawned = spawn_ok(request);
  ::unsetenv("QUORVEXTEST_SECRET");
  ::unsetenv("KEPTTEST_VALUE");
  ASSERT_TRUE(spawned.child);
  EXPECT_EQ(read_to_end(spawned.streams.output.get()), "unset|kept");
}

TEST(ChildProcessTest, PseudoTerminalIsTheChildsTerminalWithItsSizeAndTakesInput) {
  ChildSpawnRequest request;
  request.command = "test -t 0 && test -t 1 && echo tty; stty size; read line; echo \"got:$line\"";
  request.working_dir = std::filesystem::temp_directory_path();
  request.use_pty = true;
  Spawned spawned = spawn_ok(request);
  ASSERT_TRUE(spawned.child);
  ASSERT_TRUE(spawned.streams.input.valid());
  EXPECT_FALSE(spawned.streams.error.valid());
  std::string seen;
  ASSERT_TRUE(read_until(spawned.streams.output.get(), "30 120", seen)) << seen;
  EXPECT_NE(seen.find("tty"), std::string::npos);
  ASSERT_TRUE(write_all(spawned.streams.input.get(), "hello\n").ok());
  ASSERT_TRUE(read_until(spawned.streams.output.get(), "got:hello", seen)) << seen;
  seen += read_to_end(spawned.streams.output.get());  // ends once the child has closed the terminal
  EXPECT_EQ(wait_exit(*spawned.child), 0);
}

TEST(ChildProcessTest, DescriptorsOfTheParentAreClosedInTheChild) {
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);  // deliberately without close-on-exec
  for (const bool use_pty : {false, true}) {
    ChildSpawnRequest request;
    request.command = "for fd in " + std::to_string(leaked[0]) + " " + std::to_string(leaked[1]) +
                      "; do test -e /proc/$$/fd/$fd && echo open-$fd; done; echo done";
    request.working_dir = std::filesystem::temp_directory_path();
    request.use_pty = use_pty;
    Spawned spawned = spawn_ok(request);
    ASSERT_TRUE(spawned.child);
    const std::string output = read_to_end(spawned.streams.output.get());
    EXPECT_NE(output.find("done"), std::string::npos) << output;
    EXPECT_EQ(output.find("open-"), std::string::npos) << (use_pty ? "pty: " : "pipes: ") << output;
    EXPECT_EQ(wait_exit(*spawned.child), 0);
  }
  ::close(leaked[0]);
  ::close(leaked[1]);
}

TEST(ChildProcessTest, FailuresToStartNameTheReason) {
  testing::TempDir folder;
  ChildSpawnRequest request;
  request.command = "true";
  request.working_dir = folder.path() / "missing";
  auto spawned = ChildProcess::spawn(request);
  ASSERT_FALSE(spawned.ok());
  EXPECT_EQ(spawned.error(), "No such file or directory");
}

// A child that ends while a process it started runs on stays unreaped, so its id (the group's) cannot
// pass to another process while the group may still be signalled; it is reaped once the group is gone,
// and never signalled after that.
TEST(ChildProcessTest, AnEndedChildKeepsItsIdUntilItsGroupIsGone) {
  Spawned spawned = spawn_started("sleep 300 & echo started");
  ASSERT_TRUE(spawned.child);
  const pid_t group = spawned.child->pid();
  std::optional<int> code;
  for (int attempt = 0; attempt < 2000 && !code; ++attempt) {
    auto waited = spawned.child->try_wait();
    ASSERT_TRUE(waited.ok()) << waited.error();
    code = *waited;
    if (!code) std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(process_group_alive(group));  // the sleep runs on
  EXPECT_TRUE(process_exists(group));       // the ended child keeps its id
  EXPECT_TRUE(spawned.child->stop_group(milliseconds(300)));
  EXPECT_FALSE(process_exists(group));  // reaped with its group gone
  EXPECT_FALSE(spawned.child->signal_group(0));
  EXPECT_EQ(spawned.child->try_wait().value(), 0);
}

TEST(ChildProcessTest, StopGroupEndsTheCommandAndEverythingItStartedAndReapsTheChild) {
  struct Case {
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"background children", "sleep 300 & sleep 300 & echo started; wait"},
      {"a child that ignores SIGTERM", "trap '' TERM; (trap '' TERM; sleep 300) & echo started; wait"},
  };
  for (const bool use_pty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (use_pty ? " under a pseudo-terminal" : " with pipes"));
      Spawned spawned = spawn_started(c.command, use_pty);
      ASSERT_TRUE(spawned.child);
      const pid_t group = spawned.child->pid();
      EXPECT_TRUE(process_group_alive(group));
      EXPECT_TRUE(spawned.child->stop_group(milliseconds(300)));
      EXPECT_FALSE(process_group_alive(group));
      auto code = spawned.child->try_wait();
      ASSERT_TRUE(code.ok());
      ASSERT_TRUE(code.value().has_value());
      EXPECT_GT(*code.value(), 128);        // ended by a signal
      EXPECT_FALSE(process_exists(group));  // already reaped: no zombie left
    }
  }
}

TEST(ChildProcessTest, DestroyingARunningChildEndsItsGroup) {
  Spawned spawned = spawn_started("sleep 300 & echo started; wait");
  ASSERT_TRUE(spawned.child);
  const pid_t group = spawned.child->pid();
  spawned.child.reset();
  EXPECT_FALSE(process_group_alive(group));
  EXPECT_FALSE(process_exists(group));
}

TEST(ChildProcessTest, ExitBySignalReadsAs128PlusTheSignal) {
  ChildSpawnRequest request;
  request.command = "kill -KILL $$";
  request.working_dir = std::filesystem::temp_directory_path();
  Spawned spawned = spawn_ok(request);
  ASSERT_TRUE(spawned.child);
  EXPECT_EQ(wait_exit(*spawned.child), 128 + SIGKILL);
}

TEST(ChildProcessTest, ReadOrWakeReturnsWhenWoken) {
  int quiet[2];
  ASSERT_EQ(::pipe2(quiet, O_NONBLOCK), 0);
  auto wake = WakeSignal::make();
  ASSERT_TRUE(wake.ok());
  std::optional<std::optional<std::size_t>> result;
  std::thread reader([&] {
    char buffer[16];
    result = read_or_wake(quiet[0], wake.value().fd(), buffer, sizeof buffer);
  });
  wake.value().signal();
  reader.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  ::close(quiet[0]);
  ::close(quiet[1]);
}

TEST(ChildProcessArgv, RunsAnArgumentVectorWithoutAShell) {
  ChildSpawnRequest request;
  request.argv = {"/bin/echo", "one arg; $HOME", "`two`"};
  Spawned spawned = spawn_ok(request);  // no folder: the parent's current one
  ASSERT_TRUE(spawned.child);
  EXPECT_EQ(read_to_end(spawned.streams.output.get()), "one arg; $HOME `two`\n");
  EXPECT_EQ(wait_exit(*spawned.child), 0);

  ChildSpawnRequest missing;
  missing.argv = {"/nonexistent/program"};
  auto failed = ChildProcess::spawn(missing);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "No such file or directory");
}

TEST(ChildProcessArgv, TakesItsInputFromAPipeAndWritesOutputsToFiles) {
  quorvex::testing::TempDir folder;
  ChildSpawnRequest request;
  request.argv = {"/bin/sh", "-c", "cat; echo oops >&2"};
  request.working_dir = folder.path();
  request.pipe_input = true;
  request.output_file = folder.path() / "out.log";
  request.error_file = folder.path() / "err.log";
  Spawned spawned = spawn_ok(request);
  ASSERT_TRUE(spawned.child);
  EXPECT_FALSE(spawned.streams.output.valid());
  EXPECT_FALSE(spawned.streams.error.valid());
  ASSERT_TRUE(spawned.streams.input.valid());
  ASSERT_TRUE(write_all(spawned.streams.input.get(), "through the pipe\n").ok());
  spawned.streams.input.reset();  // the end of its input ends `cat`
  EXPECT_EQ(wait_exit(*spawned.child), 0);
  auto text_of = [&](const char* name) {
    std::ifstream in(folder.path() / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(text_of("out.log"), "through the pipe\n");
  EXPECT_EQ(text_of("err.log"), "oops\n");
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() / "out.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace quorvex::platform
