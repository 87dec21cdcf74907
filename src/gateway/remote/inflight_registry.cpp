#include "gateway/remote/inflight_registry.h"

#include <optional>
#include <utility>

namespace quorvex::gateway::remote {

runtime::CancellationToken InflightRegistry::file(const std::string& message_id, SessionStop stop_session) {
  runtime::CancellationToken token;
  auto entries = entries_.lock();
  if (!entries.ok()) return token;
  (**entries).insert_or_assign(message_id, Entry{token, std::move(stop_session)});
  return token;
}

void InflightRegistry::finish(const std::string& message_id) {
  std::optional<Entry> dropped;  // released after the lock
  auto entries = entries_.lock();
  if (!entries.ok()) return;
  auto found = (**entries).find(message_id);
  if (found == (**entries).end()) return;
  dropped = std::move(found->second);
  (**entries).erase(found);
}

bool InflightRegistry::cancel(const std::string& message_id) {
  std::optional<Entry> entry;
  {
    auto entries = entries_.lock();
    if (!entries.ok()) return false;
    auto found = (**entries).find(message_id);
    if (found == (**entries).end()) return false;
    entry = std::move(found->second);
    (**entries).erase(found);
  }
  entry->token.cancel();
  if (!entry->stop_session) return true;
  if (!runtime_) {
    entry->stop_session();
    return true;
  }
  runtime::Runtime* runtime = runtime_;
  auto stop = [runtime, stop_session = std::move(entry->stop_session)]() -> runtime::Task<void> {
    auto job = stop_session;
    co_await runtime->run_blocking(std::move(job));
  };
  runtime_->spawn(std::move(stop));
  return true;
}

}  // namespace quorvex::gateway::remote
