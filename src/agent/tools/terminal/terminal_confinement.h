#pragma once
// What a chat's terminal commands may touch, for the kernel to enforce (terminal/session_jail.h): they
// write beneath the binding's writable folders; its read-only folders and the paths the AI file policy
// of each folder blocks from edits stay unwritable; the paths the policy hides cannot be read (every
// entry of a folder whose policy could not be read). The shell path check still runs first and
// refuses, with its own texts, the commands whose words leave the folders.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_jail.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "records/chat_lane_records.h"
#include "terminal/terminal_host.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::tools {

// What the confinement of a chat's commands is made from; read when a command starts.
struct ChatConfinementSource {
  records::ChatBinding binding;
  ports::AppPaths app;
  std::shared_ptr<workspace::AiFilePolicyMemory> policies;  // may be null
};

// Blocking: reads each bound folder's AI file policy.
platform::FileConfinement chat_terminal_confinement(const records::ChatBinding& binding, const ports::AppPaths& app,
                                                    workspace::AiFilePolicyMemory* policies);
platform::FileConfinement chat_terminal_confinement(const ChatConfinementSource& source);

inline constexpr std::string_view kTerminalJailNoticeEvent = "vantor://terminal-jail-notice";
inline constexpr std::string_view kUnconfinedTerminalNotice =
    "This computer offers neither user namespaces nor Landlock, so terminal commands are not jailed by the "
    "kernel: only the check of the paths a command names keeps it inside the chat's folders.";

// Tells the window, once per application run, that its terminal commands are not jailed by the kernel
// ({"text": kUnconfinedTerminalNotice} under kTerminalJailNoticeEvent); nothing where they are.
void announce_unconfined_terminal(terminal::TerminalHost& host, const std::shared_ptr<ports::EventSink>& events,
                                  const std::optional<std::string>& window_label);

}  // namespace quorvex::tools
