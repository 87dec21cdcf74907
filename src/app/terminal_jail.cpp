#include "app/terminal_jail.h"

#include <utility>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "lanes/chat_lane_host.h"
#include "support/diag.h"
#include "system/program_launch.h"
#include "system/program_place_keep.h"

namespace quorvex::app {

std::shared_ptr<platform::JailProbe> make_jail_probe(
    const StartEnvironment& environment, std::function<std::vector<std::filesystem::path>()> agent_writable) {
  return std::make_shared<platform::JailProbe>(
      platform::BwrapLocator([search_path = environment.settings.search_path.value_or(""),
                              agent_writable = std::move(agent_writable),
                              place = std::make_shared<system::ProgramPlaceKeep>()] {
        // Where it was found holds while the file there stands and no folder the agent may write changed.
        const std::optional<std::filesystem::path> bwrap = place->find("bwrap", search_path, agent_writable());
        return bwrap.value_or(std::filesystem::path());
      }));
}

void probe_jail_in_background(shell::App& app, std::shared_ptr<platform::JailProbe> probe) {
  runtime::Runtime& runtime = app.runtime();
  runtime.spawn([&runtime, probe = std::move(probe)]() -> runtime::Task<void> {
    auto run = [probe] { (void)probe->support(); };
    co_await runtime.run_blocking(std::move(run));
  });
}

std::vector<std::filesystem::path> agent_unreachable_folders(const shell::App& app, const StartEnvironment& environment) {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& folder :
       {environment.paths.data, environment.paths.cache, environment.paths.config}) {
    if (!folder.empty()) folders.push_back(folder);
  }
  if (auto shell_data = app.app_data_dir(); shell_data.ok()) folders.push_back(*shell_data);
  if (environment.runtime_dir) folders.push_back(*environment.runtime_dir);
  if (!environment.login_runtime_dir.empty() && environment.runtime_dir != environment.login_runtime_dir) {
    folders.push_back(environment.login_runtime_dir);
  }
  return folders;
}

std::function<std::vector<std::filesystem::path>()> agent_writable_lookup(shell::StateRegistry& state,
                                                                          const StartEnvironment& environment) {
  std::vector<std::filesystem::path> jailed;
  for (const terminal::JailWritable& writable : terminal::jail_writable_folders(environment.paths.home)) {
    jailed.push_back(writable.path);
  }
  std::weak_ptr<lanes::ChatLaneHost> lanes = state.try_get<lanes::ChatLaneHost>();
  return [lanes = std::move(lanes), jailed = std::move(jailed)] {
    std::vector<std::filesystem::path> folders = jailed;
    if (auto host = lanes.lock()) {
      std::vector<std::filesystem::path> bound = tools::agent_writable_folders(*host);
      folders.insert(folders.end(), bound.begin(), bound.end());
    }
    return folders;
  };
}

terminal::TerminalHostSettings terminal_host_settings(shell::App& app, const StartEnvironment& environment,
                                                      std::shared_ptr<platform::JailProbe> probe) {
  terminal::TerminalHostSettings settings;
  settings.jail.probe = std::move(probe);
  settings.jail.writable = terminal::jail_writable_folders(environment.paths.home);
  if (!environment.paths.cache.empty()) {
    const std::filesystem::path base = environment.paths.cache / kTerminalPrivateFolderName;
    if (auto root = terminal::PrivateFolderRoot::make(base); root.ok()) {
      settings.jail.private_root = std::move(root).value();
    } else {
      diag::line(diag::kDesktop, "The folder for the chats' own temporary folders could not be made: " + root.error());
    }
    runtime::Runtime& runtime = app.runtime();
    runtime.spawn([&runtime, base]() -> runtime::Task<void> {
      auto remove = [base] { terminal::remove_ended_runs(base); };
      co_await runtime.run_blocking(std::move(remove));
    });
  }
  settings.jail.always_hidden = agent_unreachable_folders(app, environment);
  return settings;
}

}  // namespace quorvex::app
