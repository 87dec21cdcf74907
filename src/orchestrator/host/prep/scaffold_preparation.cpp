#include "orchestrator/host/prep/scaffold_preparation.h"

#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/dispatch/execute_agent_tool.h"
#include "agent/file_writes/tool_file_io.h"
#include "agent/side_calls/verification_output.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/scaffold_templates.h"
#include "paths/file_text.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::host::prep {
namespace {

namespace fs = std::filesystem;


std::string framework_named(std::string_view framework) {
  const std::string lowered = ascii_lower(trim_white_space(framework));
  return lowered.empty() ? std::string("none") : lowered;
}

std::string exit_code_text(const std::optional<std::int32_t>& code) {
  return code ? "Some(" + std::to_string(*code) + ")" : std::string("None");
}

}  // namespace

Result<fs::path> resolve_chat_bound_folder(lanes::ChatLaneHost& lanes, std::string_view thread_id) {
  auto binding = workspace::require_chat_binding(lanes, std::string(thread_id));
  if (!binding.ok()) return Err(binding.error());
  const fs::path folder(binding->main.folder);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return Err("Chat `" + binding->chat_id + "` folder bind is not a directory: " + binding->main.folder);
  }
  return folder;
}

Result<std::optional<std::string>> read_chat_file(lanes::ChatLaneHost& lanes, std::string_view thread_id,
                                                  std::string_view path) {
  auto resolved = workspace::resolve_tool_io_path(lanes, std::string(thread_id), std::nullopt, path, false);
  if (!resolved.ok()) return Err(resolved.error());
  std::error_code error;
  if (!fs::exists(resolved->path, error)) return std::optional<std::string>();
  auto text = paths::read_utf8_file(resolved->confined);
  if (!text.ok()) return Err(text.error());
  return std::optional<std::string>(std::move(text).value());
}

std::optional<std::string> check_scaffold_target_free(lanes::ChatLaneHost& lanes, std::string_view thread_id,
                                                      std::string_view target, std::string_view label) {
  const std::string manifest = join_relative_path(target, "package.json");
  auto text = read_chat_file(lanes, thread_id, manifest);
  if (!text.ok()) return text.error();
  if (!text->has_value() || is_blank(**text)) return std::nullopt;
  return "Refusing to scaffold " + std::string(label) + " at " + std::string(target) + ": " + manifest +
         " already exists.";
}

Result<std::string> bake_vite_scaffold(const OrchestratorHostServices& services, std::string_view thread_id,
                                       std::string_view framework, std::string_view target) {
  const std::string kind = framework_named(framework);
  auto folder = resolve_chat_bound_folder(services.lanes, thread_id);
  if (!folder.ok()) return Err(folder.error());
  auto confined = confine_scaffold_target(*folder, target);
  if (!confined.ok()) return Err(confined.error());
  if (auto refused = check_scaffold_target_free(services.lanes, thread_id, *confined, kind)) return Err(*refused);
  auto files = scaffold_salvage_text(kind, *confined);
  if (!files.ok()) return Err(files.error());

  const tools::AgentToolHost host = agent_tool_host(services);
  if (!host.registry) return Err(std::string(kNoRegistry));
  const tools::ToolFileAccess context{services.lanes,
                                      std::string(thread_id),
                                      workspace::ChangingWindow{*host.registry, ""},
                                      host.change_hooks,
                                      host.events,
                                      host.policies.get()};
  for (const ScaffoldFile& file : *files) {
    auto written = tools::write_tool_file(context, file.path, file.content, "bot");
    if (!written.ok()) return Err(written.error());
  }
  std::vector<std::string> lines = {"Baked " + kind + " scaffold at " + std::string(trim_white_space(target)) +
                                    " (" + std::to_string(files->size()) + " files)."};
  for (const ScaffoldFile& file : *files) {
    auto back = read_chat_file(services.lanes, thread_id, file.path);
    if (!back.ok()) return Err(back.error());
    if (!back->has_value() || is_blank(**back)) {
      return Err("Bake wrote " + file.path + " but read-back is empty/missing.");
    }
    if (**back != file.content) return Err("Bake read-back mismatch for " + file.path + ".");
    lines.push_back("- " + file.path);
  }
  return join_texts(lines, "\n");
}

Result<std::string> next_scaffold_command(const fs::path& bound_folder, std::string_view target) {
  return create_next_app_command_in(bound_folder, target);
}

runtime::Task<Result<std::string>> execute_prep_framework(std::shared_ptr<const OrchestratorHostServices> services,
                                                          std::string thread_id, std::string framework,
                                                          std::string target_dir,
                                                          std::optional<std::string> window_label) {
  const std::string thread = trimmed(thread_id);
  if (thread.empty()) co_return Err(std::string(kScaffoldNeedsThread));
  if (auto bound = resolve_chat_bound_folder(services->lanes, thread); !bound.ok()) co_return Err(bound.error());
  const std::string kind = framework_named(framework);
  std::string target = trimmed(target_dir);
  if (target.empty()) target = ".";

  if (kind == "vite-jsx" || kind == "vite-tsx") {
    auto job = [services, thread, kind, target]() -> Result<std::string> {
      try {
        return bake_vite_scaffold(*services, thread, kind, target);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    co_return co_await services->runtime.run_blocking(std::move(job));
  }
  if (kind != "next") {
    co_return Err("Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"" + kind + "\").");
  }

  auto main_folder = workspace::bound_main_folder(services->lanes, thread);
  if (!main_folder.ok()) co_return Err(main_folder.error());
  // The model names the target: it must lie in the chat's folder, which is the command's working folder.
  auto command = next_scaffold_command(*main_folder, target);
  if (!command.ok()) co_return Err(command.error());
  auto confined = confine_scaffold_target(*main_folder, target);
  if (!confined.ok()) co_return Err(confined.error());
  if (auto refused = check_scaffold_target_free(services->lanes, thread, *confined, "next")) co_return Err(*refused);

  const tools::AgentToolHost host = agent_tool_host(*services);
  auto terminal = dispatch::terminal_target_for_window(host, window_label.value_or(""), thread);
  if (!terminal) co_return Err(std::string(kNextNeedsTerminal));

  terminal::TerminalLaunchOptions options;
  options.timeout_ms = kNextScaffoldTimeoutMs;
  options.chat_id = thread;
  options.use_pty = true;  // npx and the generator ask their questions in the user's terminal
  options.stdin_open = true;
  options.origin = terminal::SessionOrigin::app;  // the app's own preparation, never offered to the model
  // npx is looked up where the application looks programs up.
  if (!host.search_path.empty()) options.search_path = host.search_path;
  auto running = tools::emit_terminal_events(services->runtime, std::move(*terminal), *command,
                                             main_folder->string(), std::move(options));
  Result<tools::TerminalRunOutcome> ran = co_await std::move(running);
  if (!ran.ok()) co_return Err(ran.error());
  const terminal::TerminalEvent& event = ran->event;
  const std::string output = trimmed(event.recent_output);
  if (!tools::terminal_receipt_succeeded(event)) {
    if (!output.empty()) co_return Err(output);
    co_return Err("Next.js scaffold did not complete (status=" + event.status + ", exit=" +
                  exit_code_text(event.exit_code) + ").");
  }
  const std::string manifest = join_relative_path(*confined, "package.json");
  auto text = read_chat_file(services->lanes, thread, manifest);
  if (!text.ok()) co_return Err(text.error());
  if (!text->has_value() || is_blank(**text)) {
    co_return Err("create-next-app reported success but " + manifest + " is missing.");
  }
  if (!output.empty()) co_return output;
  co_return "Next.js scaffold complete at " + *confined + ".";
}

}  // namespace quorvex::orchestrator::host::prep
