#include "tools/receipts/tool_cancel_tokens.h"

#include <optional>
#include <utility>

#include "support/text.h"

namespace quorvex::tools {

std::string tool_cancel_key(std::string_view thread_id, std::string_view call_id) {
  std::string key(trim_white_space(thread_id));
  key += ':';
  key += trim_white_space(call_id);
  return key;
}

ToolCancelGuard::ToolCancelGuard(ToolCancelTokens* table, std::string thread_id, std::string call_id)
    : table_(table), thread_id_(std::move(thread_id)), call_id_(std::move(call_id)) {}

ToolCancelGuard::ToolCancelGuard(ToolCancelGuard&& other) noexcept
    : table_(std::exchange(other.table_, nullptr)),
      thread_id_(std::move(other.thread_id_)),
      call_id_(std::move(other.call_id_)) {}

ToolCancelGuard& ToolCancelGuard::operator=(ToolCancelGuard&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::exchange(other.table_, nullptr);
    thread_id_ = std::move(other.thread_id_);
    call_id_ = std::move(other.call_id_);
  }
  return *this;
}

ToolCancelGuard::~ToolCancelGuard() { release(); }

void ToolCancelGuard::release() {
  if (table_ == nullptr) return;
  std::exchange(table_, nullptr)->release(thread_id_, call_id_);
}

ToolCancelTokens::ToolCancelTokens() : tokens_("tool cancel tokens lock") {}

ToolCancelGuard ToolCancelTokens::register_token(std::string_view thread_id, std::string_view call_id,
                                                 runtime::CancellationToken token) {
  ToolCancelGuard guard(this, trimmed(thread_id), trimmed(call_id));
  if (guard.thread_id().empty() || guard.call_id().empty()) return guard;
  std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> replaced;  // dropped after the lock is released
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return guard;
    auto& map = *tokens.value();
    auto found = map.find(key);
    if (found != map.end()) {
      replaced = std::move(found->second);
      found->second = std::move(token);
    } else {
      map.emplace(std::move(key), std::move(token));
    }
  }
  return guard;
}

void ToolCancelTokens::release(std::string_view thread_id, std::string_view call_id) {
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

ToolCancelGuard register_tool_cancel_token(std::string_view thread_id, std::string_view call_id,
                                           runtime::CancellationToken token) {
  return tool_cancel_tokens().register_token(thread_id, call_id, std::move(token));
}

bool cancel_registered_tool_call(std::string_view thread_id, std::string_view call_id) {
  return tool_cancel_tokens().cancel(thread_id, call_id);
}

}  // namespace quorvex::tools
