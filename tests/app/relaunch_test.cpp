// Starting the executable again in place of the process: the same process
// runs the named program with the given arguments, descriptors the process
// opened do not reach it, and a program that cannot start leaves the process
// running with the reason.

#include "app/relaunch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
    auto status = relaunch_in_place(program, args);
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

}  // namespace
}  // namespace quorvex::app
