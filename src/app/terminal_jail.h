#pragma once
// How the terminal's commands are jailed and the MCP servers contained: the probe of what the kernel
// offers (run once, on first use), the folders every jailed command writes to (the temporary folder,
// the package managers' caches, each chat's own where mounts are made: in `terminal-private` of the
// application's cache folder) or never reads (the application's own folders, which hold its keys,
// stores and settings, and the user's runtime folder, where the session's services listen).

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/start_environment.h"
#include "platform/process_jail.h"
#include "shell/app.h"
#include "shell/state_registry.h"
#include "terminal/terminal_host.h"

namespace quorvex::app {

// The probe of bubblewrap found on the search path (none found: Landlock or nothing), in its folders
// that no agent may write at the time a command starts (`agent_writable`, read at each start: each
// chat's bound folders then, the folders every jailed command writes): bubblewrap starts every
// command and runs unconfined itself, so one of the agent's making (left in an activated
// `.venv/bin`, say, or written over the one found before its folder was bound) would run every
// command outside any jail.
std::shared_ptr<platform::JailProbe> make_jail_probe(
    const StartEnvironment& environment, std::function<std::vector<std::filesystem::path>()> agent_writable);

// Runs the probe now, on the blocking pool, so that no command or server start waits for it.
void probe_jail_in_background(shell::App& app, std::shared_ptr<platform::JailProbe> probe);

// The folders no door of the agent reaches, whatever a chat binds: the application's data, cache,
// configuration and shell folders and the user's runtime folders (XDG_RUNTIME_DIR's and the login
// manager's /run/user/<uid>, whichever are there). The
// terminal's jail hides them and the agent browser opens no file in them.
std::vector<std::filesystem::path> agent_unreachable_folders(const shell::App& app, const StartEnvironment& environment);

// Every folder an agent may write, read anew at each call: each chat's writable bound folders and the
// folders every jailed command writes. A program the app starts on an agent's behalf by its name (an MCP
// server, the MCP builder) is never taken from one of them.
std::function<std::vector<std::filesystem::path>()> agent_writable_lookup(shell::StateRegistry& state,
                                                                          const StartEnvironment& environment);

inline constexpr const char* kTerminalPrivateFolderName = "terminal-private";

// The settings of the windows' terminal hosts. Makes this run's folder for the chats' own folders, and
// removes what earlier runs left there in the background.
terminal::TerminalHostSettings terminal_host_settings(shell::App& app, const StartEnvironment& environment,
                                                      std::shared_ptr<platform::JailProbe> probe);

}  // namespace quorvex::app
