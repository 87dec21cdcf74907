#pragma once
// The process-wide table of running tool calls that the page can stop one by one.
//
// A tool call that can be stopped on its own runs under a child of its turn's cancellation token and files a
// clone of that child under "<thread id>:<call id>" (both trimmed) for as long as it runs; the guard it gets
// back takes its own entry out again when the call ends (without cancelling it). A later registration under
// the same key replaces the entry, and the earlier guard then leaves the newer entry alone, so the call that
// registered last can still be stopped.
// `vantor_host_chat_turn_cancel_tool` takes the entry out and cancels it. The table lock is held for one map
// operation only; a token is cancelled or dropped after the lock is released. A poisoned lock makes
// registering and releasing do nothing and cancelling answer false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/cancellation.h"
#include "support/named_mutex.h"

namespace quorvex::tools {

class ToolCancelTokens;

// Held by a running tool call; releasing it (destruction) removes the entry its registration filed, when that
// entry still stands under its key, without cancelling it. Movable, not copyable.
class ToolCancelGuard {
 public:
  // `registration` 0: nothing was filed, releasing does nothing.
  ToolCancelGuard(ToolCancelTokens* table, std::string thread_id, std::string call_id,
                  std::uint64_t registration = 0);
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
  std::uint64_t registration_;  // which entry under the key is this guard's
};

class ToolCancelTokens {
 public:
  ToolCancelTokens();

  // Files the token under the trimmed ids when both are non-empty, dropping (not cancelling) a token already
  // filed under the same key. The guard holds the trimmed ids in every case.
  [[nodiscard]] ToolCancelGuard register_token(std::string_view thread_id, std::string_view call_id,
                                               runtime::CancellationToken token);

  // Removes the entry filed by that registration without cancelling it (what a guard does when released);
  // an entry of a later registration under the same key stays.
  void release(std::string_view thread_id, std::string_view call_id, std::uint64_t registration);

  // Removes and cancels the entry; true when there was one.
  bool cancel(std::string_view thread_id, std::string_view call_id);

  std::size_t size();

 private:
  struct Entry {
    runtime::CancellationToken token;
    std::uint64_t registration = 0;  // counts from 1 per table
  };
  struct Table {
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t last_registration = 0;
  };
  NamedMutex<Table> tokens_;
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
