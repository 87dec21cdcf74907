// Starting the executable again in place of the process: the same process
// runs the named program with the given arguments, descriptors the process
// opened do not reach it, and a program that cannot start leaves the process
// running with the reason, which is also told before, when the program is not there to start.

#include "app/relaunch.h"

#include "app/cli_shim.h"
#include "testing/temp_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::app {
namespace {

constexpr const char* kMissing = "/nonexistent/quorvex";

// Runs `relaunch_in_place` in a child process (the test's own process keeps its descriptors as
// they are); the program's exit status, or 102 and up when relaunching returned.
int relaunched_exit_status(const std::vector<std::string>& args, int inherited_fd = -1,
                           const char* program = "/bin/sh") {
  const pid_t child = fork();
  if (child == 0) {
    if (inherited_fd >= 0) {
      // Opened without close-on-exec, as some libraries do.
      const int fd = open("/dev/null", O_RDONLY);
      if (fd < 0 || dup2(fd, inherited_fd) < 0) _exit(101);
    }
    auto status = relaunch_in_place(Relaunch{program, args});
    if (status.ok()) _exit(102);
    _exit(status.error() == std::string("could not start ") + kMissing + " again: No such file or directory" ? 103 : 104);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(RelaunchTest, RunsTheProgramWithTheArgumentsInPlaceOfTheProcess) {
  EXPECT_EQ(relaunched_exit_status({"-c", "exit $(($# + 40))", "sh", "one", "two"}), 42);
}

TEST(RelaunchTest, DescriptorsTheProcessOpenedDoNotReachTheProgram) {
  EXPECT_EQ(relaunched_exit_status({"-c", "test -e /proc/self/fd/57 && exit 1; exit 0"}, 57), 0);
  // The standard streams stay.
  EXPECT_EQ(relaunched_exit_status({"-c", "test -e /proc/self/fd/2 && exit 0; exit 1"}), 0);
}

TEST(RelaunchTest, AProgramThatCannotStartIsAnErrorNamingIt) {
  // 103: relaunching returned the error "could not start /nonexistent/quorvex again: No such file or directory".
  EXPECT_EQ(relaunched_exit_status({}, -1, kMissing), 103);
}

TEST(RelaunchTest, AProgramThatIsNotThereToStartIsToldBeforeWithItsReason) {
  const testing::TempDir folder;
  const std::filesystem::path plain = folder.path() / "plain";
  { std::ofstream(plain) << "not a program\n"; }
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    const char* what;
    Relaunch relaunch;
    std::string error;  // empty: it can be started
  };
  const std::vector<Case> cases{
      {"a program", Relaunch{"/bin/sh", {"-c", "exit 0"}}, ""},
      {"a missing file", Relaunch{kMissing, {}},
       std::string("could not start ") + kMissing + " again: No such file or directory"},
      {"a file no one may run", Relaunch{plain, {}}, "could not start " + plain.string() + " again: Permission denied"},
      {"a folder", Relaunch{"/bin/", {}}, "could not start /bin/ again: Is a directory"},
      {"an executable that is unknown", Relaunch{std::nullopt, {}},
       "could not start Quorvex again: its executable is unknown"},
  };
  for (const Case& c : cases) {
    const Status possible = relaunch_possible(c.relaunch);
    EXPECT_EQ(possible.ok() ? std::string() : possible.error(), c.error) << c.what;
  }
  EXPECT_EQ(relaunch_in_place(Relaunch{std::nullopt, {"x"}}).error(),
            "could not start Quorvex again: its executable is unknown");
}

TEST(RelaunchTest, TheProgramIsTheOneEveryStartNamesWithTheArgumentsAsGiven) {
  const Relaunch relaunch = relaunch_as_started({"quorvex://open", "two"});
  ASSERT_TRUE(relaunch.program);
  EXPECT_EQ(*relaunch.program, program_to_start());
  EXPECT_EQ(relaunch.args, (std::vector<std::string>{"quorvex://open", "two"}));
}

}  // namespace
}  // namespace quorvex::app
