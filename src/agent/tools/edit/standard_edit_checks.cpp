#include "agent/tools/edit/standard_edit_checks.h"

#include <algorithm>
#include <utility>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"
#include "support/text.h"
#include "system/program_search.h"
#include "terminal/host_toolchain_report.h"

namespace quorvex::tools::edit {

using tools::CheckRunner;

namespace {

// What a checker finds of the environment: the search path without its relative entries, and a
// language whose messages are UTF-8.
std::vector<std::pair<std::string, std::string>> checker_environment(std::string_view search_path) {
  std::string absolute;
  std::string_view rest = search_path;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') absolute += (absolute.empty() ? "" : ":") + std::string(entry);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {{"PATH", absolute.empty() ? "/usr/bin:/bin" : absolute}, {"LC_ALL", "C.UTF-8"}};
}

// The checkers and probes as a call finds them now: outside every folder an agent may write (the
// bindings can change between calls), run in the chat's jail with that search path.
struct CheckSetup {
  FileCheckPrograms programs;
  terminal::ToolchainProbes probes;
};

CheckSetup check_setup(lanes::ChatLaneHost& host, const std::string& search_path,
                       const std::optional<TerminalTarget>& terminal) {
  CheckSetup setup;
  if (!terminal || !terminal->host) return setup;
  std::vector<std::filesystem::path> writable = agent_writable_folders(host, *terminal->host);
  const std::string outside = system::search_path_outside(search_path, writable);
  setup.programs.search_path = outside;
  setup.programs.agent_writable = writable;
  setup.programs.run = jailed_check_runner(*terminal, outside);
  setup.probes.search_path = outside;
  setup.probes.agent_writable = std::move(writable);
  setup.probes.run = setup.programs.run;
  return setup;
}

// Whether a changed file belongs to a language whose toolchain is probed.
bool probes_a_language(const std::vector<std::string>& changed_paths) {
  return std::any_of(changed_paths.begin(), changed_paths.end(), [](const std::string& path) {
    return terminal::toolchain_language_for_path(trimmed(path)).has_value();
  });
}

}  // namespace

CheckRunner jailed_check_runner(TerminalTarget target, std::string search_path) {
  return [target = std::move(target), search_path = std::move(search_path)](
             const std::vector<std::string>& argv, std::chrono::milliseconds time_limit) {
    quorvex::terminal::JailedProgram program;
    program.argv = argv;
    program.chat_id = target.chat_id;
    if (target.confinement) program.files = chat_check_confinement(*target.confinement);
    program.environment = checker_environment(search_path);
    program.time_limit = time_limit;
    return target.host->run_jailed_program(program);
  };
}

EditChecks standard_edit_checks(lanes::ChatLaneHost& host, std::optional<std::string> thread_id,
                                std::string search_path, std::optional<TerminalTarget> terminal) {
  EditChecks checks;
  checks.check_changed_files = [&host, thread_id, search_path, terminal](
                                   const std::vector<std::string>& changed_paths) {
    return run_file_checks(host, thread_id, changed_paths, check_setup(host, search_path, terminal).programs);
  };
  checks.find_toolchains = [&host, thread_id, search_path = std::move(search_path),
                            terminal = std::move(terminal)](const std::vector<std::string>& changed_paths) {
    terminal::ToolchainProbes probes = check_setup(host, search_path, terminal).probes;
    if (terminal && terminal->host && probes_a_language(changed_paths)) {
      // The probes' answers are kept on the window's terminal host, for the jail they run in.
      probes.keep = terminal->host->toolchain_probe_keep();
      if (terminal->confinement) probes.settings.files = chat_check_confinement(*terminal->confinement);
      probes.settings.jail = terminal->host->jail_support();
    }
    return find_toolchains_on_path(host, thread_id, changed_paths, probes);
  };
  return checks;
}

}  // namespace quorvex::tools::edit
