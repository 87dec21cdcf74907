#pragma once
// What a chat's terminal work is bound to: the window's terminal host, where its events go, and what
// the chat's commands may touch. A tool round finds it once; the terminal tools and the side calls
// that run commands take it from there.

#include <memory>
#include <optional>
#include <string>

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

struct TerminalTarget {
  std::optional<std::string> window_label;  // absent when the chat's window is gone: no events then
  std::string chat_id;
  std::shared_ptr<terminal::TerminalHost> host;  // the window's sessions
  std::shared_ptr<ports::EventSink> events;      // where the boundary and completion events go
  // What the chat's commands may touch (read as each command starts); absent: contained only.
  std::optional<ChatConfinementSource> confinement;
};

}  // namespace quorvex::tools
