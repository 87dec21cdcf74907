#pragma once
// The framework scaffold of a job's preparation, laid into the chat's bound folder: a Vite project
// ("vite-jsx", "vite-tsx") written file by file from the built-in templates and read back, or a
// Next.js project ("next") made by the pinned create-next-app in the terminal of the window that
// shows the chat. The target folder is judged by the path jail of the bound folder: a target that
// leads outside it is refused before anything is written or run.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orchestrator/host/orchestrator_host_services.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::host::prep {

inline constexpr std::string_view kScaffoldNeedsThread = "Framework scaffold requires threadId (chat lane bind).";
inline constexpr std::string_view kNextNeedsTerminal =
    "Next.js scaffold requires a window terminal core (chat lane window).";
// How long the create-next-app run may take in the window's terminal.
inline constexpr std::uint64_t kNextScaffoldTimeoutMs = 180'000;

// The chat's main folder, which must be an existing directory: the binding's errors, or
// "Chat `<id>` folder bind is not a directory: <folder>".
Result<std::filesystem::path> resolve_chat_bound_folder(lanes::ChatLaneHost& lanes, std::string_view thread_id);

// The file's text in the chat's bound folders; none when it does not exist.
Result<std::optional<std::string>> read_chat_file(lanes::ChatLaneHost& lanes, std::string_view thread_id,
                                                  std::string_view path);

// None when `<target>/package.json` is missing or blank; else "Refusing to scaffold <label> at
// <target>: <path> already exists." (or the read's error).
std::optional<std::string> check_scaffold_target_free(lanes::ChatLaneHost& lanes, std::string_view thread_id,
                                                      std::string_view target, std::string_view label);

// Writes the Vite template files of the framework under the target and reads each back. Blocking.
Result<std::string> bake_vite_scaffold(const OrchestratorHostServices& services, std::string_view thread_id,
                                       std::string_view framework, std::string_view target);

// The create-next-app command line for a target confined to the bound folder (the command's working
// folder); the jail's refusal for a target outside it.
Result<std::string> next_scaffold_command(const std::filesystem::path& bound_folder, std::string_view target);

// The scaffold of the framework (trimmed, ASCII lower-cased) at the target ("." when blank): its
// summary text or its error text.
runtime::Task<Result<std::string>> execute_prep_framework(std::shared_ptr<const OrchestratorHostServices> services,
                                                          std::string thread_id, std::string framework,
                                                          std::string target_dir,
                                                          std::optional<std::string> window_label);

}  // namespace quorvex::orchestrator::host::prep
