#pragma once
// The process-wide table of running tool calls that the page can cancel.
//
// The agent tool dispatcher files the cancellation token of each tool call it
// runs under "<thread id>:<call id>" (both trimmed) and removes it when the
// call ends; `vantor_host_chat_turn_cancel_tool` takes the token out and
// cancels it. The table lock is held only for the insert or removal; a token
// is cancelled after the lock is released. A poisoned lock makes every
// operation a no-op (cancelling then answers false).

#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/cancellation.h"
#include "support/named_mutex.h"

namespace quorvex::commands {

class ToolCancelTokens {
 public:
  ToolCancelTokens();

  // Files the token when both trimmed ids are non-empty, replacing (without
  // cancelling) a token filed under the same key.
  void register_token(std::string_view thread_id, std::string_view call_id, runtime::CancellationToken token);

  // Removes the entry without cancelling it.
  void unregister_token(std::string_view thread_id, std::string_view call_id);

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

void register_tool_cancel_token(std::string_view thread_id, std::string_view call_id,
                                runtime::CancellationToken token);
void unregister_tool_cancel_token(std::string_view thread_id, std::string_view call_id);
bool cancel_tool_call(std::string_view thread_id, std::string_view call_id);

}  // namespace quorvex::commands
