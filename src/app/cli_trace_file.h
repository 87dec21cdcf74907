#pragma once
// The command-line client's trace (cli::CliClientSetup::trace) written to a file: each step a line of
// its own, appended at once with the milliseconds since the client started, so whoever waits on the
// client (a test whose child has not answered yet) reads how far it has come.

#include <filesystem>
#include <functional>
#include <string_view>

namespace quorvex::app {

// A trace that appends to `file` (made with mode 0600 when missing); a line that cannot be written is
// dropped.
std::function<void(std::string_view)> cli_trace_file(std::filesystem::path file);

}  // namespace quorvex::app
