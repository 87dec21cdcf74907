#pragma once
// Whether a process a test's command started in the background has ended, found by the id the
// command wrote to a file (`sleep 600 & echo $! > child.pid`):
//
//   EXPECT_TRUE(recorded_process_ended(folder / "child.pid"));

#include <gtest/gtest.h>

#include <filesystem>

namespace quorvex::testing {

// Success when the process is gone or a zombie nobody reaped; a failure names the file without an
// id, or the state line of the process that still runs.
::testing::AssertionResult recorded_process_ended(const std::filesystem::path& pid_file);

}  // namespace quorvex::testing
