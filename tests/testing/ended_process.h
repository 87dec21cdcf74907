#pragma once
// Whether a process a test's command started in the background has ended, found by what the command
// wrote to a file: its id, and the PID namespace it was counted in when the command may run in a
// namespace of its own (a jailed terminal command):
//
//   sleep 600 & echo "$! $(readlink /proc/self/ns/pid)" > child.pid
//   EXPECT_TRUE(recorded_process_ended(folder / "child.pid"));
//
// Processes are looked up in /proc: a zombie nobody reaped counts as ended (kill(pid, 0) would
// count it as alive).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace quorvex::testing {

// The shell text that records the last background process in a file: append the file's name.
inline constexpr const char* kRecordBackgroundProcess = "echo \"$! $(readlink /proc/self/ns/pid)\" > ";

// True while the recorded process runs (not a zombie); nothing when the file holds no record yet.
std::optional<bool> recorded_process_running(const std::filesystem::path& pid_file);

// Waits (bounded, by polling /proc) until the recorded process runs; false when it never did.
bool wait_recorded_process_running(const std::filesystem::path& pid_file);

// Success when the process is gone or a zombie nobody reaped; a failure names the file without an
// id, or the state line of the process that still runs.
::testing::AssertionResult recorded_process_ended(const std::filesystem::path& pid_file);

}  // namespace quorvex::testing
