#pragma once
// Which window hears what: the window a chat thread or a job talks to, and the windows that listen
// for host turns (with the workspace root each has open). Every id and label is trimmed first; an
// operation whose id or label is blank changes nothing and answers none or false. Each map has its
// own lock and no operation holds two; a poisoned lock reads as an empty map.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::registry {

// The ready-map value of a window that listens for host turns without a workspace.
inline constexpr std::string_view kNoWorkspaceMarker = "__vantor_no_workspace__";

struct WindowRouting {
  NamedMutex<std::map<std::string, std::string>> ready{"host turn ready lock"};             // label -> root
  NamedMutex<std::map<std::string, std::string>> job_windows{"host turn job window lock"};  // job -> label
  NamedMutex<std::map<std::string, std::string>> thread_windows{
      "host turn thread window lock"};  // thread -> label
};

// Events of the thread go to the window from now on (replacing an older binding).
void bind_thread_window(WindowRouting& routing, std::string_view thread_id, std::string_view label);
void unbind_thread_window(WindowRouting& routing, std::string_view thread_id);
std::optional<std::string> lookup_thread_window(WindowRouting& routing, std::string_view thread_id);
void bind_job_window(WindowRouting& routing, std::string_view job_id, std::string_view label);
void unbind_job_window(WindowRouting& routing, std::string_view job_id);
std::optional<std::string> lookup_job_window(WindowRouting& routing, std::string_view job_id);

// With a root that is not blank: the window is ready with that (trimmed) root; otherwise it is no
// longer ready.
void set_host_turn_ready(WindowRouting& routing, std::string_view label,
                         const std::optional<std::string>& workspace_root);
// Always leaves the window ready: with the trimmed root, or the no-workspace marker.
void mark_host_turn_ready(WindowRouting& routing, std::string_view label,
                          const std::optional<std::string>& workspace_root);
bool is_host_turn_ready(WindowRouting& routing, std::string_view label);
// The ready window's root (or the marker); none when it is not ready.
std::optional<std::string> host_turn_ready_root(WindowRouting& routing, std::string_view label);

// The trimmed text of the first of the keys the payload has; "" when that value is not a text (the
// later keys are not consulted) or the payload has none of them.
std::string first_present_text(const Json& payload, std::initializer_list<const char*> keys);

// The payload's window: a non-blank `windowLabel` (else `window_label`), else the window bound to
// the first present of threadId / thread_id / chatId / chat_id, else to the first present of
// jobId / job_id. Errors name the chat, else the job, else "Host turn request has no windowLabel /
// chatId / jobId owning window.".
Result<std::string> resolve_payload_window(WindowRouting& routing, const Json& payload);

}  // namespace quorvex::registry
