#pragma once
// What a chat's terminal commands may touch, for the kernel to enforce (terminal/session_jail.h): they
// write beneath the binding's writable folders; its read-only folders, the paths the AI file policy
// of each folder blocks from edits, and what of the folders' git repositories would make git run a
// program when the user runs git there later (workspace/git_code_paths.h: configuration, hooks) stay
// unwritable; the paths the policy hides cannot be read (every entry of a folder whose policy could
// not be read). The shell path check still runs first and refuses, with its own texts, the commands
// whose words leave the folders.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_jail.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "records/chat_lane_records.h"
#include "records/description.h"
#include "terminal/terminal_host.h"
#include "agent/core/terminal_target.h"
#include "agent/core/window_terminal_hosts.h"
#include "lanes/chat_lane_host.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::tools {

// Blocking: reads each bound folder's AI file policy.
platform::FileConfinement chat_terminal_confinement(const records::ChatBinding& binding, const ports::AppPaths& app,
                                                    workspace::AiFilePolicyMemory* policies);
platform::FileConfinement chat_terminal_confinement(const ChatConfinementSource& source);

// What a program the app itself runs on the chat's files (a check after an edit) may touch: what the
// chat's commands may, with every bound folder read-only. Blocking, as chat_terminal_confinement.
platform::FileConfinement chat_check_confinement(const ChatConfinementSource& source);

// The writable bound folders of every chat, and every folder bound writable before (lanes/written_folders.h):
// what an agent writes or wrote of the system's own paths (one chat's agent could leave a program there for
// another's checks, or for the window to start, and it stays there once the folder is unbound).
std::vector<std::filesystem::path> agent_writable_folders(lanes::ChatLaneHost& lanes);
// Every folder an agent may write as a program the host jails sees it, where no such program is looked
// for: the writable bound folders of every chat and the folders the host's jail lets every command
// write (its temporary folder, the package caches), which a jailed program sees as the chat's own.
std::vector<std::filesystem::path> agent_writable_folders(lanes::ChatLaneHost& lanes,
                                                          const terminal::TerminalHost& host);

// Confines the options' command as the chat's commands are: the confinement, and the bound folders
// whose policies it was made from (a change of one stops the command: stop_commands_of_changed_policy).
// Blocking, as chat_terminal_confinement.
void confine_to_chat(terminal::TerminalLaunchOptions& options, const records::ChatBinding& binding,
                     const ports::AppPaths& app, workspace::AiFilePolicyMemory* policies);
void confine_to_chat(terminal::TerminalLaunchOptions& options, const ChatConfinementSource& source);

// The line a command stopped by a change of the folder's AI file policy ends its output with.
std::string policy_change_stop_notice(const std::filesystem::path& folder);

// Stops, in every window, each running command bound to the folder, when its new AI file policy hides
// or blocks what the one its commands started under did not (their jail cannot change while they
// run), each with policy_change_stop_notice() as its last line. The number stopped. Blocking.
std::size_t stop_commands_of_changed_policy(WindowTerminalHosts& hosts, const std::filesystem::path& folder,
                                            const workspace::AiFilePolicyRead& before,
                                            const workspace::AiFilePolicy& after);

inline constexpr std::string_view kTerminalJailNoticeEvent = "vantor://terminal-jail-notice";
inline constexpr std::string_view kUnconfinedTerminalNotice =
    "This computer offers neither user namespaces nor Landlock, so terminal commands are not jailed by the "
    "kernel: only the check of the paths a command names keeps it inside the chat's folders.";

// The payload of kTerminalJailNoticeEvent: the notice the window shows until it is dismissed.
struct TerminalJailNotice {
  std::string text;
};
const records::RecordDescription<TerminalJailNotice>& describe(records::Tag<TerminalJailNotice>);

// Tells the window, once per application run, that its terminal commands are not jailed by the kernel
// (a TerminalJailNotice of kUnconfinedTerminalNotice under kTerminalJailNoticeEvent); nothing where they are.
void announce_unconfined_terminal(terminal::TerminalHost& host, const std::shared_ptr<ports::EventSink>& events,
                                  const std::optional<std::string>& window_label);

}  // namespace quorvex::tools
