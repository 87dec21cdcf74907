#include "app/terminal_jail.h"

#include <utility>

#include "system/program_launch.h"

namespace quorvex::app {

std::shared_ptr<platform::JailProbe> make_jail_probe(const StartEnvironment& environment) {
  const std::optional<std::filesystem::path> bwrap =
      system::find_on_path("bwrap", environment.settings.search_path.value_or(""));
  return std::make_shared<platform::JailProbe>(bwrap.value_or(std::filesystem::path()));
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
  return folders;
}

terminal::TerminalHostSettings terminal_host_settings(const shell::App& app, const StartEnvironment& environment,
                                                      std::shared_ptr<platform::JailProbe> probe) {
  terminal::TerminalHostSettings settings;
  settings.jail.probe = std::move(probe);
  settings.jail.shared_writable = terminal::shared_writable_folders(environment.paths.home);
  settings.jail.always_hidden = agent_unreachable_folders(app, environment);
  return settings;
}

}  // namespace quorvex::app
