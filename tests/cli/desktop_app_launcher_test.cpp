#include "cli/desktop_app_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "testing/process_files.h"

namespace quorvex::cli {
namespace {

using namespace std::chrono_literals;

// The session of the process (0 once it is gone).
long session_of(pid_t pid) {
  const auto stat = testing::read_process_stat(pid);
  return stat ? stat->session : 0;
}

// Waits for the file the started program writes last; the program runs on its own, so the test
// can only watch for its trace.
std::string wait_for_report(const std::filesystem::path& report) {
  for (int i = 0; i < 3000 && !std::filesystem::exists(report); ++i) std::this_thread::sleep_for(10ms);
  return testing::read_text(report);
}

TEST(DesktopAppLauncher, StartsTheExecutableAloneInASessionOfItsOwn) {
  testing::TempDir dir;
  const auto program = dir.path() / "fake-quorvex";
  const auto report = dir.path() / "report";
  // An inherited descriptor this process left open to exec.
  const int opened = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(opened, 0);
  const int stray = ::fcntl(opened, F_DUPFD, 100);  // above what the shell opens of its own
  ::close(opened);
  ASSERT_GE(stray, 100);
  testing::write_text(program, "#!/bin/sh\n"
                               "set -- \"$#\" \"$PPID\" \"$(cut -d' ' -f6 /proc/$$/stat)\" "
                               "\"$(readlink /proc/$$/fd/1)\" \"$([ -e /proc/$$/fd/" + std::to_string(stray) +
                               " ] && echo kept || echo closed)\"\n"
                               "echo \"$*\" > '" + report.string() + ".part'\n"
                               "mv '" + report.string() + ".part' '" + report.string() + "'\n");
  ASSERT_EQ(::chmod(program.c_str(), 0700), 0);

  auto started = launch_desktop_app(program);
  ::close(stray);
  ASSERT_TRUE(started.ok()) << started.error();

  std::istringstream fields(wait_for_report(report));
  std::string arguments, parent, session, out, stray_state;
  fields >> arguments >> parent >> session >> out >> stray_state;
  EXPECT_EQ(arguments, "0");
  EXPECT_EQ(std::stol(parent), static_cast<long>(::getpid())) << "the client hears how it ends";
  EXPECT_NE(std::stol(session), session_of(::getpid()));
  char ours[4096] = {};
  ASSERT_GT(::readlink("/proc/self/fd/1", ours, sizeof ours - 1), 0);
  EXPECT_EQ(out, ::isatty(1) ? std::string(ours) : std::string("/dev/null"))
      << "a terminal is inherited, anything else is not";
  EXPECT_EQ(stray_state, "closed");
  ::waitpid(started->pid(), nullptr, 0);
}

TEST(DesktopAppLauncher, LeavesNoPipeOfTheCommandLineOpen) {
  // `out=$(quorvex oneshot ...)` reads the command line's output to its end; the application
  // that the command line started must not keep that end away.
  testing::TempDir dir;
  const auto program = dir.path() / "fake-quorvex";
  const auto report = dir.path() / "report";
  testing::write_text(program, "#!/bin/sh\n"
                               "echo $$ > '" + report.string() + ".part'\n"
                               "mv '" + report.string() + ".part' '" + report.string() + "'\n"
                               "exec sleep 600\n");
  ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const int kept_stdout = ::dup(1);
  ASSERT_GE(kept_stdout, 0);
  ::dup2(output[1], 1);
  auto started = launch_desktop_app(program);
  ::dup2(kept_stdout, 1);
  ::close(kept_stdout);
  ::close(output[1]);
  ASSERT_TRUE(started.ok()) << started.error();

  const long application = std::stol(wait_for_report(report));
  // The application runs (it sleeps) and no other writer is left: the pipe has ended already.
  pollfd ended{output[0], POLLIN, 0};
  const int ready = ::poll(&ended, 1, 0);
  char byte = 0;
  const ssize_t got = ready == 1 ? ::read(output[0], &byte, 1) : -1;
  ::kill(static_cast<pid_t>(application), SIGKILL);
  ::waitpid(started->pid(), nullptr, 0);
  ::close(output[0]);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(got, 0);
}

// The client learns how the application it started ended, without waiting for it.
TEST(DesktopAppLauncher, TellsHowTheApplicationEnded) {
  testing::TempDir dir;
  const struct {
    std::string name;
    std::string script;
    std::optional<int> exit_code;
    int signal_number;
  } cases[] = {
      {"Code", "exit 69", 69, 0},
      {"Zero", "exit 0", 0, 0},
      {"Signal", "kill -ABRT $$", std::nullopt, SIGABRT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = dir.path() / ("fake-" + c.name);
    testing::write_text(program, "#!/bin/sh\n" + c.script + "\n");
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    auto started = launch_desktop_app(program);
    ASSERT_TRUE(started.ok()) << started.error();
    std::optional<AppEnding> ending;
    for (int i = 0; i < 3000 && !ending; ++i) {
      ending = started->ending();
      if (!ending) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->exit_code, c.exit_code);
    EXPECT_EQ(ending->signal_number, c.signal_number);
    EXPECT_EQ(started->ending()->exit_code, c.exit_code) << "asked again, it says the same";
  }

  // While it runs, nothing is said.
  const auto sleeper = dir.path() / "fake-sleeper";
  testing::write_text(sleeper, "#!/bin/sh\nexec sleep 600\n");
  ASSERT_EQ(::chmod(sleeper.c_str(), 0700), 0);
  auto running = launch_desktop_app(sleeper);
  ASSERT_TRUE(running.ok()) << running.error();
  EXPECT_FALSE(running->ending().has_value());
  ::kill(running->pid(), SIGKILL);
  ::waitpid(running->pid(), nullptr, 0);
}

TEST(DesktopAppLauncher, TellsWhyTheExecutableDidNotStart) {
  testing::TempDir dir;
  const auto missing = launch_desktop_app(dir.path() / "nothing-here");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Could not start Quorvex: No such file or directory");

  const auto plain = dir.path() / "not-a-program";
  testing::write_text(plain, "text");
  ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
  const auto refused = launch_desktop_app(plain);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Could not start Quorvex: Permission denied");

  const auto unknown = launch_desktop_app(std::nullopt);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Could not find the Quorvex executable to start it.");
}

}  // namespace
}  // namespace quorvex::cli
