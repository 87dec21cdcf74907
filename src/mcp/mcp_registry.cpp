#include "mcp/mcp_registry.h"

#include <utility>

#include "support/text.h"

namespace quorvex::mcp {

namespace {

// Connects with the current offer, then in the legacy mode.
runtime::Task<Result<McpSessionHandle>> connect_with_fallback(const McpConnection& connection,
                                                              const McpClientServices& services) {
  // Each call is named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  auto current = connect_mcp_session(current_version_offer(), connection, services);
  Result<McpSessionHandle> first = co_await std::move(current);
  if (first.ok()) co_return first;
  auto legacy = connect_mcp_session(legacy_version_offer(), connection, services);
  Result<McpSessionHandle> second = co_await std::move(legacy);
  if (second.ok()) co_return second;
  co_return Err("MCP connect failed: " + first.error() + "; legacy fallback: " + second.error());
}

// The open itself, with the registry's mutex held by the caller.
runtime::Task<Result<std::vector<McpTool>>> open_locked(Registry& registry, McpSessions& sessions,
                                                        const std::string& server_id, const std::string& display_name,
                                                        const McpConnection& connection) {
  if (auto found = sessions.by_server.find(server_id); found != sessions.by_server.end()) {
    if (found->second.live()) co_return found->second.tools;
    McpSessionHandle stale = std::move(found->second.session);
    sessions.by_server.erase(found);
    if (stale) co_await stale->close();
  }
  std::optional<std::string> failure;
  std::vector<McpTool> tools;
  auto connecting = connect_with_fallback(connection, registry.services());
  Result<McpSessionHandle> connected = co_await std::move(connecting);
  McpSessionHandle session;
  if (connected.ok()) {
    session = std::move(connected).value();
    registry.remember(session);
    auto listing = list_mcp_tools(session, registry.services().open_request_timeout);
    Result<std::vector<McpTool>> listed = co_await std::move(listing);
    if (listed.ok()) {
      tools = std::move(listed).value();
    } else {
      failure = listed.error();
      co_await session->close();
      session = nullptr;
    }
  } else {
    failure = connected.error();
  }
  McpSessionEntry entry;
  if (failure) {
    if (failure->empty()) failure = "MCP server `" + display_name + "` failed to connect";
    entry.failed = true;
    entry.last_error = failure;
    sessions.by_server.insert_or_assign(server_id, std::move(entry));
    co_return Err(*failure);
  }
  entry.tools = tools;
  entry.session = std::move(session);
  sessions.by_server.insert_or_assign(server_id, std::move(entry));
  co_return tools;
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
  auto sessions = co_await registry.sessions.lock();
  auto opening = open_locked(registry, *sessions, server_id, display_name, connection);
  co_return co_await std::move(opening);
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
  auto sessions = co_await registry.sessions.lock();
  auto found = sessions->by_server.find(server_id);
  if (found == sessions->by_server.end()) co_return;
  McpSessionHandle session = std::move(found->second.session);
  sessions->by_server.erase(found);
  if (session) co_await session->close();
}

}  // namespace quorvex::mcp
