#pragma once
// The command-line client: talks to the running desktop application for one
// command-line request.

#include <string>

#include "cli/cli_invocation.h"
#include "support/result.h"

namespace quorvex::cli {

// Writes the header lines to standard output and runs the request. Returns
// the process exit code, or an error text that the caller writes as the
// error block before exiting with code 1.
Result<int> run_cli_command(const CliInvocation& invocation);

// The header written before anything else: a blank line, the mode and the
// folder's last component, the whole folder, a blank line.
std::string cli_header_text(const CliInvocation& invocation);

}  // namespace quorvex::cli
