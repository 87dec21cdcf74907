#include "mcp/mcp_registry.h"

#include <boost/system/system_error.hpp>
#include <utility>

#include "runtime/detail/waiter.h"
#include "support/text.h"

namespace quorvex::mcp {

using ToolsOutcome = Result<std::vector<McpTool>>;

// One connection attempt in progress. Its opener settles it with the outcome; when the opener's
// task ends before that (its turn was dropped), it is abandoned and those who wait try afresh.
struct McpOpening {
  std::mutex mutex;
  std::optional<ToolsOutcome> outcome;
  bool abandoned = false;
  runtime::detail::WaitList waiters;

  void settle(ToolsOutcome value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (outcome || abandoned) return;
    outcome.emplace(std::move(value));
    waiters.wake_all();
  }

  void abandon() {
    std::lock_guard<std::mutex> lock(mutex);
    if (outcome || abandoned) return;
    abandoned = true;
    waiters.wake_all();
  }

  bool in_progress() {
    std::lock_guard<std::mutex> lock(mutex);
    return !outcome && !abandoned;
  }
};

namespace {

// The attempt's outcome once it is settled; none when it was abandoned.
runtime::Task<std::optional<ToolsOutcome>> wait_for_opening(std::shared_ptr<McpOpening> opening) {
  auto arm = [opening](runtime::detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (opening->outcome || opening->abandoned) {
      waiter->wake();
    } else {
      opening->waiters.add(std::move(waiter));
    }
  };
  auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  std::lock_guard<std::mutex> lock(opening->mutex);
  co_return opening->outcome;
}

// Abandons the attempt unless its opener settled it.
struct OpeningGuard {
  std::shared_ptr<McpOpening> opening;
  ~OpeningGuard() { opening->abandon(); }
};

// A connected session with its tools, or why there is none.
struct Opened {
  McpSessionHandle session;
  ToolsOutcome tools = Err(std::string());
};

// Connects and lists the tools, with the registry's mutex free.
runtime::Task<Opened> connect_and_list(Registry& registry, const McpConnection& connection) {
  Opened opened;
  // Each call is named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  auto connecting = connect_mcp_server(connection, registry.services());
  Result<McpSessionHandle> connected = co_await std::move(connecting);
  if (!connected.ok()) {
    opened.tools = Err(connected);
    co_return opened;
  }
  McpSessionHandle session = std::move(connected).value();
  registry.remember(session);
  auto listing = list_mcp_tools(session, registry.services().open_request_timeout);
  opened.tools = co_await std::move(listing);
  if (opened.tools.ok()) {
    opened.session = std::move(session);
  } else {
    co_await session->close();
  }
  co_return opened;
}

}  // namespace

bool McpSessionEntry::live() const { return !failed && !reconnect && session && !session->closed(); }

Registry::Registry(McpClientServices services) : services_(std::move(services)) {}

void Registry::remember(const McpSessionHandle& session) {
  std::lock_guard<std::mutex> lock(opened_mutex_);
  std::erase_if(opened_, [](const std::weak_ptr<McpClientSession>& each) { return each.expired(); });
  opened_.push_back(session);
}

void Registry::close_all_now() {
  std::vector<std::weak_ptr<McpClientSession>> opened;
  {
    std::lock_guard<std::mutex> lock(opened_mutex_);
    opened.swap(opened_);
  }
  // Every server is asked to end first, so their grace periods run side by side.
  std::vector<McpSessionHandle> closing;
  for (const auto& each : opened) {
    if (auto session = each.lock()) {
      session->begin_close();
      closing.push_back(std::move(session));
    }
  }
  for (const auto& session : closing) session->wait_closed();
}

std::shared_ptr<Registry> new_mcp_registry(McpClientServices services) {
  return std::make_shared<Registry>(std::move(services));
}

runtime::Task<Result<std::vector<McpTool>>> open_mcp_session_tools(Registry& registry, std::string server_id,
                                                                   std::string display_name, McpConnection connection) {
  server_id = trimmed(server_id);
  for (;;) {
    std::shared_ptr<McpOpening> underway;
    std::shared_ptr<McpOpening> mine;
    McpSessionHandle stale;
    {
      auto sessions = co_await registry.sessions.lock();
      auto found = sessions->by_server.find(server_id);
      if (found != sessions->by_server.end() && found->second.live()) co_return found->second.tools;
      if (auto opening = sessions->opening.find(server_id);
          opening != sessions->opening.end() && opening->second->in_progress()) {
        underway = opening->second;
      } else {
        if (found != sessions->by_server.end()) {
          stale = std::move(found->second.session);
          sessions->by_server.erase(found);
        }
        mine = std::make_shared<McpOpening>();
        sessions->opening.insert_or_assign(server_id, mine);
      }
    }
    if (underway) {
      auto waiting = wait_for_opening(underway);
      std::optional<ToolsOutcome> outcome = co_await std::move(waiting);
      if (outcome) co_return std::move(*outcome);
      continue;  // its opener gave up: try afresh
    }

    OpeningGuard guard{mine};
    if (stale) co_await stale->close();
    auto opening = connect_and_list(registry, connection);
    Opened opened = co_await std::move(opening);
    McpSessionEntry entry;
    if (opened.tools.ok()) {
      entry.tools = *opened.tools;
      entry.session = std::move(opened.session);
    } else {
      std::string failure = opened.tools.error();
      if (failure.empty()) failure = "MCP server `" + display_name + "` failed to connect";
      opened.tools = Err(failure);
      entry.failed = true;
      entry.last_error = std::move(failure);
    }
    {
      auto sessions = co_await registry.sessions.lock();
      sessions->by_server.insert_or_assign(server_id, std::move(entry));
      if (auto found = sessions->opening.find(server_id);
          found != sessions->opening.end() && found->second == mine) {
        sessions->opening.erase(found);
      }
    }
    mine->settle(opened.tools);
    co_return std::move(opened.tools);
  }
}

runtime::Task<McpSessionHandle> mcp_session_handle(Registry& registry, std::string server_id) {
  server_id = trimmed(server_id);
  auto sessions = co_await registry.sessions.lock();
  auto found = sessions->by_server.find(server_id);
  if (found == sessions->by_server.end() || !found->second.live()) co_return nullptr;
  co_return found->second.session;
}

runtime::Task<void> mark_mcp_session_for_reconnect(Registry& registry, std::string server_id) {
  server_id = trimmed(server_id);
  auto sessions = co_await registry.sessions.lock();
  if (auto found = sessions->by_server.find(server_id); found != sessions->by_server.end()) {
    found->second.reconnect = true;
  }
}

runtime::Task<void> disconnect_mcp_session(Registry& registry, std::string server_id) {
  server_id = trimmed(server_id);
  if (server_id.empty()) co_return;
  for (;;) {
    std::shared_ptr<McpOpening> underway;
    McpSessionHandle session;
    {
      auto sessions = co_await registry.sessions.lock();
      if (auto opening = sessions->opening.find(server_id); opening != sessions->opening.end()) {
        if (opening->second->in_progress()) {
          underway = opening->second;
        } else {
          sessions->opening.erase(opening);
        }
      }
      if (!underway) {
        auto found = sessions->by_server.find(server_id);
        if (found == sessions->by_server.end()) co_return;
        session = std::move(found->second.session);
        sessions->by_server.erase(found);
      }
    }
    if (underway) {
      // The session it opens goes too: wait for it, then take the entry out.
      auto waiting = wait_for_opening(underway);
      co_await std::move(waiting);
      continue;
    }
    if (session) co_await session->close();
    co_return;
  }
}

}  // namespace quorvex::mcp
