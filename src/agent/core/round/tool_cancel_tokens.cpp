#include "agent/core/round/tool_cancel_tokens.h"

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

ToolCancelGuard::ToolCancelGuard(ToolCancelTokens* table, std::string thread_id, std::string call_id,
                                 std::uint64_t registration)
    : table_(table),
      thread_id_(std::move(thread_id)),
      call_id_(std::move(call_id)),
      registration_(registration) {}

ToolCancelGuard::ToolCancelGuard(ToolCancelGuard&& other) noexcept
    : table_(std::exchange(other.table_, nullptr)),
      thread_id_(std::move(other.thread_id_)),
      call_id_(std::move(other.call_id_)),
      registration_(std::exchange(other.registration_, 0)) {}

ToolCancelGuard& ToolCancelGuard::operator=(ToolCancelGuard&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::exchange(other.table_, nullptr);
    thread_id_ = std::move(other.thread_id_);
    call_id_ = std::move(other.call_id_);
    registration_ = std::exchange(other.registration_, 0);
  }
  return *this;
}

ToolCancelGuard::~ToolCancelGuard() { release(); }

void ToolCancelGuard::release() {
  if (table_ == nullptr) return;
  ToolCancelTokens* table = std::exchange(table_, nullptr);
  if (registration_ != 0) table->release(thread_id_, call_id_, registration_);
}

ToolCancelTokens::ToolCancelTokens() : tokens_("tool cancel tokens lock") {}

ToolCancelGuard ToolCancelTokens::register_token(std::string_view thread_id, std::string_view call_id,
                                                 runtime::CancellationToken token) {
  std::string thread = trimmed(thread_id);
  std::string call = trimmed(call_id);
  if (thread.empty() || call.empty()) return ToolCancelGuard(this, std::move(thread), std::move(call));
  std::string key = tool_cancel_key(thread, call);
  std::optional<runtime::CancellationToken> replaced;  // dropped after the lock is released
  std::uint64_t registration = 0;
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return ToolCancelGuard(this, std::move(thread), std::move(call));
    Table& table = *tokens.value();
    registration = ++table.last_registration;
    auto found = table.entries.find(key);
    if (found != table.entries.end()) {
      replaced = std::move(found->second.token);
      found->second = Entry{std::move(token), registration};
    } else {
      table.entries.emplace(std::move(key), Entry{std::move(token), registration});
    }
  }
  return ToolCancelGuard(this, std::move(thread), std::move(call), registration);
}

void ToolCancelTokens::release(std::string_view thread_id, std::string_view call_id,
                               std::uint64_t registration) {
  const std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> removed;
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return;
    auto& entries = tokens.value()->entries;
    auto found = entries.find(key);
    if (found == entries.end() || found->second.registration != registration) return;
    removed = std::move(found->second.token);
    entries.erase(found);
  }
}

bool ToolCancelTokens::cancel(std::string_view thread_id, std::string_view call_id) {
  const std::string key = tool_cancel_key(thread_id, call_id);
  std::optional<runtime::CancellationToken> removed;
  {
    auto tokens = tokens_.lock();
    if (!tokens.ok()) return false;
    auto& entries = tokens.value()->entries;
    auto found = entries.find(key);
    if (found == entries.end()) return false;
    removed = std::move(found->second.token);
    entries.erase(found);
  }
  removed->cancel();  // outside the lock: cancellation callbacks may take other locks
  return true;
}

std::size_t ToolCancelTokens::size() {
  auto tokens = tokens_.lock();
  return tokens.ok() ? tokens.value()->entries.size() : 0;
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
