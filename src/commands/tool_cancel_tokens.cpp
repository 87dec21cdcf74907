#include "commands/tool_cancel_tokens.h"

#include <optional>
#include <utility>

#include "support/text.h"

namespace quorvex::commands {

std::string tool_cancel_key(std::string_view thread_id, std::string_view call_id) {
  std::string key(trim_white_space(thread_id));
  key += ':';
  key += trim_white_space(call_id);
  return key;
}

ToolCancelTokens::ToolCancelTokens() : tokens_("tool cancel tokens lock") {}

void ToolCancelTokens::register_token(std::string_view thread_id, std::string_view call_id,
                                      runtime::CancellationToken token) {
  if (trim_white_space(thread_id).empty() || trim_white_space(call_id).empty()) return;
  std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> replaced;  // dropped after the lock is released
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return;
    auto& map = *tokens.value();
    auto found = map.find(key);
    if (found != map.end()) {
      replaced = std::move(found->second);
      found->second = std::move(token);
    } else {
      map.emplace(std::move(key), std::move(token));
    }
  }
}

void ToolCancelTokens::unregister_token(std::string_view thread_id, std::string_view call_id) {
  const std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> removed;
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return;
    auto& map = *tokens.value();
    auto found = map.find(key);
    if (found == map.end()) return;
    removed = std::move(found->second);
    map.erase(found);
  }
}

bool ToolCancelTokens::cancel(std::string_view thread_id, std::string_view call_id) {
  const std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> removed;
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return false;
    auto& map = *tokens.value();
    auto found = map.find(key);
    if (found == map.end()) return false;
    removed = std::move(found->second);
    map.erase(found);
  }
  removed->cancel();  // outside the lock: cancellation callbacks may take other locks
  return true;
}

std::size_t ToolCancelTokens::size() {
  auto tokens = tokens_.lock();
  return tokens.ok() ? tokens.value()->size() : 0;
}

ToolCancelTokens& tool_cancel_tokens() {
  static ToolCancelTokens table;  // process-wide, built on first use
  return table;
}

void register_tool_cancel_token(std::string_view thread_id, std::string_view call_id,
                                runtime::CancellationToken token) {
  tool_cancel_tokens().register_token(thread_id, call_id, std::move(token));
}

void unregister_tool_cancel_token(std::string_view thread_id, std::string_view call_id) {
  tool_cancel_tokens().unregister_token(thread_id, call_id);
}

bool cancel_tool_call(std::string_view thread_id, std::string_view call_id) {
  return tool_cancel_tokens().cancel(thread_id, call_id);
}

}  // namespace quorvex::commands
