#include "cli/cli_client.h"

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "cli/desktop_cli_main.h"
#include "runtime/runtime.h"

namespace quorvex::cli {
namespace {

using ClientEnd = std::promise<Result<CliRunOutcome>>;

// The folder's last named component, ignoring trailing separators and "."
// components; empty when the path ends at a root or with "..".
std::string last_component(const std::filesystem::path& folder) {
  std::string last;
  for (const auto& part : folder.relative_path()) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    last = text;
  }
  return last == ".." ? std::string() : last;
}

// Runs the client routine and hands its end to the waiting thread.
runtime::Task<void> run_client_task(runtime::Runtime& runtime, std::shared_ptr<ClientEnd> done,
                                    CliInvocation invocation, CliClientSetup setup) {
  Result<CliRunOutcome> outcome = Err("The command-line client ended without an answer.");
  try {
    outcome = co_await desktop_cli_main(runtime, std::move(invocation), std::move(setup));
  } catch (const std::exception& error) {
    outcome = Err(error.what());
  }
  done->set_value(std::move(outcome));
}

}  // namespace

std::string cli_header_text(const CliInvocation& invocation) {
  const std::string folder = invocation.folder.string();
  std::string name = last_component(invocation.folder);
  if (name.empty()) name = folder;
  std::string text = "\n  Quorvex ";
  text += cli_mode_word(invocation.mode);
  text += "  " + name + "\n";
  text += "  " + folder + "\n\n";
  return text;
}

Status check_cli_folder(const std::filesystem::path& folder) {
  std::error_code error;
  const auto status = std::filesystem::status(folder, error);
  if (status.type() == std::filesystem::file_type::not_found) return Err("There is no folder " + folder.string() + ".");
  if (error) return Err("The folder " + folder.string() + " cannot be read: " + error.message() + ".");
  if (!std::filesystem::is_directory(status)) return Err(folder.string() + " is not a folder.");
  return {};
}

Result<int> run_cli_command(const CliInvocation& invocation, CliClientSetup setup) {
  if (setup.output.out) setup.output.out(cli_header_text(invocation));
  try {
    // A small runtime: the client runs one task and a few blocking calls at a time.
    runtime::RuntimeOptions options;
    options.worker_threads = 1;
    options.blocking_threads = 2;
    runtime::Runtime runtime(options);
    // The task owns the promise: should it end without setting it, the wait
    // below learns so instead of blocking for ever.
    auto done = std::make_shared<ClientEnd>();
    auto finished = done->get_future();
    auto task = [&runtime, done, invocation, setup = std::move(setup)]() mutable {
      return run_client_task(runtime, std::move(done), invocation, std::move(setup));
    };
    runtime.spawn(std::move(task));
    Result<CliRunOutcome> outcome = finished.get();
    runtime.shutdown();
    if (!outcome.ok()) return Err(outcome);
    return outcome->failed ? 1 : 0;
  } catch (const std::future_error&) {
    return Err("The command-line client ended without an answer.");
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

}  // namespace quorvex::cli
