#include "system/program_launch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "system/stub_program.h"
#include "testing/temp_dir.h"
#include "testing/process_files.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

TEST(RunCommandChecked, ExitCodeAndOutputDecideTheError) {
  testing::TempDir dir;
  EXPECT_TRUE(run_command_checked(dir.path(), "sh", {"-c", "echo fine; exit 0"}).ok());

  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"echo '  only out  '; exit 1", "sh -c echo '  only out  '; exit 1 failed. only out"},
      {"echo out; echo ' err ' >&2; exit 2", "sh -c echo out; echo ' err ' >&2; exit 2 failed. err"},
      {"exit 3", "sh -c exit 3 failed."},
      {"pwd >&2; exit 1", "sh -c pwd >&2; exit 1 failed. " + fs::canonical(dir.path()).string()},
  };
  for (const Case& c : cases) {
    Status run = run_command_checked(dir.path(), "sh", {"-c", c.script});
    ASSERT_FALSE(run.ok()) << c.script;
    EXPECT_EQ(run.error(), c.error);
  }
  Status missing = run_command_checked(dir.path(), "quorvex-no-such-program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ProgramLookup, FindsExecutablesOnPath) {
  testing::TempDir dir;
  write_recording_stub(dir.path() / "bin", "quorvex-stub", dir.path() / "unused");
  std::ofstream(dir.path() / "bin" / "not-executable") << "x";
  const std::string search_path = "/nowhere:" + (dir.path() / "bin").string();
  EXPECT_TRUE(command_exists_on_path("quorvex-stub", search_path));
  EXPECT_EQ(*find_on_path("quorvex-stub", search_path), dir.path() / "bin" / "quorvex-stub");
  EXPECT_FALSE(command_exists_on_path("quorvex-stub", "/nowhere"));
  EXPECT_FALSE(command_exists_on_path("not-executable", search_path));
  EXPECT_FALSE(command_exists_on_path("bin", search_path));
  EXPECT_FALSE(command_exists_on_path("", search_path));
  EXPECT_TRUE(command_exists_on_path((dir.path() / "bin" / "quorvex-stub").string(), "/nowhere"));
}

TEST(ProgramLookup, SkipsRelativeEntriesWhenAsked) {
  testing::TempDir dir;
  write_recording_stub(dir.path() / "rel", "quorvex-stub", dir.path() / "unused");
  write_recording_stub(dir.path() / "abs", "quorvex-stub", dir.path() / "unused");
  // The same folder written relative to the working folder, and as "." from inside it.
  const std::string relative = fs::relative(dir.path() / "rel", fs::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  const std::string search_path = relative + "::" + (dir.path() / "abs").string();
  EXPECT_EQ(*find_on_path("quorvex-stub", search_path), fs::path(relative) / "quorvex-stub");
  EXPECT_EQ(*find_on_path("quorvex-stub", search_path, RelativePathEntries::Skip),
            dir.path() / "abs" / "quorvex-stub");
  EXPECT_FALSE(find_on_path("quorvex-stub", relative + ":.", RelativePathEntries::Skip));
  // The programs the app runs itself are found so, and so is what asks whether one is there.
  EXPECT_EQ(*find_program("quorvex-stub", search_path), dir.path() / "abs" / "quorvex-stub");
  EXPECT_FALSE(find_program("quorvex-stub", relative + ":.:"));
  EXPECT_FALSE(command_exists_on_path("quorvex-stub", relative + ":.:"));
}

// The process state letter of a process ('Z' for a zombie), or none once it is gone.
std::optional<char> process_state(pid_t pid) {
  const auto stat = testing::read_process_stat(pid);
  if (!stat) return std::nullopt;
  return stat->state;
}

TEST(RunCaptured, KeepsOutputsAndStatus) {
  testing::TempDir dir;
  auto run = run_captured(dir.path(), "sh", {"-c", "printf out; printf err >&2; exit 4"});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_FALSE(run->timed_out);
  EXPECT_FALSE(run->exited_zero());
  EXPECT_EQ(WEXITSTATUS(run->wait_status), 4);
  auto fine = run_captured({}, "sh", {"-c", "read x; echo \"[$x]\""}, std::chrono::seconds(30));
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine->out, "[]\n");  // standard input is empty
  EXPECT_TRUE(fine->exited_zero());
  EXPECT_FALSE(run_captured({}, "quorvex-no-such-program", {}).ok());
}

TEST(RunCaptured, ATimeLimitEndsTheWholeProcessGroup) {
  testing::TempDir dir;
  const fs::path pid_file = dir.path() / "sleeper.pid";
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      // A child that keeps the outputs open.
      {"holds outputs", "sleep 60 & echo $! > '" + pid_file.string() + "'; echo started; wait"},
      // A program that lets go of its outputs and goes on running.
      {"closes outputs", "exec >/dev/null 2>&1; sleep 60 & echo $! > '" + pid_file.string() + "'; wait"},
  };
  for (const Case& c : cases) {
    fs::remove(pid_file);
    auto run = run_captured({}, "sh", {"-c", c.script}, std::chrono::milliseconds(1000));
    ASSERT_TRUE(run.ok()) << c.name;
    EXPECT_TRUE(run->timed_out) << c.name;
    EXPECT_FALSE(run->exited_zero()) << c.name;
    ASSERT_TRUE(fs::exists(pid_file)) << c.name;
    const pid_t sleeper = std::stoi(testing::read_text(pid_file));
    // The sleeper was killed with its group: it is gone or waits only to be reaped by its new parent.
    std::optional<char> state = process_state(sleeper);
    for (int i = 0; i < 500 && state && *state != 'Z'; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      state = process_state(sleeper);
    }
    EXPECT_TRUE(!state || *state == 'Z') << c.name << " state " << *state;
  }
}

TEST(LaunchDetached, PassesArgumentsAsTheyAreAndStartsInTheFolder) {
  testing::TempDir dir;
  const fs::path record = dir.path() / "record";
  const fs::path stub = write_recording_stub(dir.path() / "bin", "quorvex-stub", record);
  const fs::path folder = dir.path() / "a \"quoted\" folder";
  fs::create_directories(folder);

  ASSERT_TRUE(
      launch_detached(LaunchRequest{stub.string(), {"two words", "say \"hi\"", "", "$HOME;x"}, folder}).ok());
  auto text = await_record(record);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, folder.string() + "\n[two words]\n[say \"hi\"]\n[]\n[$HOME;x]\n");

  Status missing = launch_detached(LaunchRequest{"quorvex-no-such-program", {}, std::nullopt});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace quorvex::system
