#pragma once
// The command-line client's routine: find (or start) the running desktop
// application, wait until it and its model provider are ready, send the one
// request and print the answer.

#include <optional>
#include <string>

#include "cli/cli_invocation.h"
#include "cli/cli_setup.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::cli {

// How a request that got an answer ended.
struct CliRunOutcome {
  bool failed = false;  // a oneshot turn that failed
};

// The text the client ends with when no instance became ready: how the
// application it started ended, first, when it did, then what to do.
std::string not_ready_error(const CliClientSetup& setup, const std::optional<AppEnding>& ending = std::nullopt);

// "The app it started ended with exit code <n>[: <meaning>]." or "The app it
// started was ended by SIG<name>."
std::string app_ending_text(const CliClientSetup& setup, const AppEnding& ending);

// Runs the request on `runtime` (blocking work on its blocking pool). Ends
// with the outcome, or with the error text the caller prints as the error
// block: the application's start error, the not-ready error, a time-out, a
// transport failure, or the instance's refusal.
runtime::Task<Result<CliRunOutcome>> desktop_cli_main(runtime::Runtime& runtime, CliInvocation invocation,
                                                      CliClientSetup setup);

}  // namespace quorvex::cli
