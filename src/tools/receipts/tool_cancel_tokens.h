#pragma once
// The process-wide table of running tool calls that the page can stop one by one.
//
// A tool call that can be stopped on its own runs under a child of its turn's cancellation token and files a
// clone of that child under "<thread id>:<call id>" (both trimmed) for as long as it runs; the guard it gets
// back takes the entry out again when the call ends (without cancelling it).
// `vantor_host_chat_turn_cancel_tool` takes the entry out and cancels it. The table lock is held for one map
// operation only; a token is cancelled or dropped after the lock is released. A poisoned lock makes
// registering and releasing do nothing and cancelling answer false.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/cancellation.h"
#include "support/named_mutex.h"

namespace quorvex::tools {

class ToolCancelTokens;

// Held by a running tool call; releasing it (destruction) removes whatever token stands under its key,
// without cancelling it. Movable, not copyable.
class ToolCancelGuard {
 public:
  ToolCancelGuard(ToolCancelTokens* table, std::string thread_id, std::string call_id);
  ToolCancelGuard(ToolCancelGuard&& other) noexcept;
  ToolCancelGuard& operator=(ToolCancelGuard&& other) noexcept;
  ToolCancelGuard(const ToolCancelGuard&) = delete;
  ToolCancelGuard& operator=(const ToolCancelGuard&) = delete;
  ~ToolCancelGuard();

  const std::string& thread_id() const { return thread_id_; }  // trimmed
  const std::string& call_id() const { return call_id_; }      // trimmed

 private:
  void release();
  ToolCancelTokens* table_;  // null once moved from
  std::string thread_id_;
  std::string call_id_;
};

class ToolCancelTokens {
 public:
  ToolCancelTokens();

  // Files the token under the trimmed ids when both are non-empty, dropping (not cancelling) a token already
  // filed under the same key. The guard holds the trimmed ids in every case.
  [[nodiscard]] ToolCancelGuard register_token(std::string_view thread_id, std::string_view call_id,
                                               runtime::CancellationToken token);

  // Removes the entry without cancelling it (what a guard does when released).
  void release(std::string_view thread_id, std::string_view call_id);

  // Removes and cancels the entry; true when there was one.
  bool cancel(std::string_view thread_id, std::string_view call_id);

  std::size_t size();

 private:
  NamedMutex<std::unordered_map<std::string, runtime::CancellationToken>> tokens_;
};

// "<trimmed thread id>:<trimmed call id>"
std::string tool_cancel_key(std::string_view thread_id, std::string_view call_id);

// The one table of the process, built on first use.
ToolCancelTokens& tool_cancel_tokens();

[[nodiscard]] ToolCancelGuard register_tool_cancel_token(std::string_view thread_id, std::string_view call_id,
                                                         runtime::CancellationToken token);

// The body of `vantor_host_chat_turn_cancel_tool`.
bool cancel_registered_tool_call(std::string_view thread_id, std::string_view call_id);

}  // namespace quorvex::tools
