#pragma once
// The command-line client: talks to the running desktop application for one
// command-line request.

#include <string>

#include "cli/cli_invocation.h"
#include "cli/cli_setup.h"
#include "support/result.h"

namespace quorvex::cli {

// Writes the header to the setup's standard output, then runs the request on
// a runtime of its own, blocking the calling thread until it ends. Returns
// the process exit code (1 for a oneshot turn that failed, else 0), or an
// error text that the caller writes as the error block before exiting with
// code 1.
Result<int> run_cli_command(const CliInvocation& invocation, CliClientSetup setup);

// The verb's folder is there and is a folder: "There is no folder <path>.", "<path> is not a folder."
// or "The folder <path> cannot be read: <cause>.". The executable checks it before run_cli_command, so
// that nothing is printed or started for a folder that is not one.
Status check_cli_folder(const std::filesystem::path& folder);

// The header written before anything else: a blank line, the mode and the
// folder's last component, the whole folder, a blank line.
std::string cli_header_text(const CliInvocation& invocation);

}  // namespace quorvex::cli
