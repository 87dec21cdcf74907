#pragma once
// Runs build/quorvex-test-host once over a fixed input, for tests that read its output as raw
// text (byte for byte, not as parsed values) or look at its peak memory. The host gets a fresh
// temporary HOME (with the XDG folders inside it, as TestHostProcess lays them out); standard
// input closes after the last line.

#include <chrono>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace quorvex::testing {

ChildResult run_test_host(const std::vector<std::string>& lines,
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The lines of a program's output, without their line feeds.
std::vector<std::string> output_lines(const std::string& out);

}  // namespace quorvex::testing
