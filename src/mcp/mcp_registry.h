#pragma once
// The application's MCP sessions by server id (`Registry`, managed state): one entry per server,
// behind an asynchronous mutex with one permit. The mutex is held only to find, store, mark or
// remove an entry, never while a server is contacted: connecting, the legacy retry, listing the
// tools and every tool call run with it free, so a slow or hung server never holds back another
// server's work (or the same server's next call). Two opens of one server share one connection
// attempt: the second waits for the first one's outcome.
//
//   auto tools = co_await open_mcp_session_tools(registry, "weather", "Weather", connection);
//   auto session = co_await mcp_session_handle(registry, "weather");          // null: none live
//   auto text = co_await call_mcp_tool(session, "forecast", arguments, 45s, turn_token);
//   if (transport_broke) co_await mark_mcp_session_for_reconnect(registry, "weather");

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mcp/mcp_connection.h"
#include "mcp/mcp_session.h"
#include "runtime/async_mutex.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::mcp {

// One server's entry. It is live when the last attempt did not fail, it holds a session whose
// connection is still open, and nobody marked it for reconnection.
struct McpSessionEntry {
  std::vector<McpTool> tools;             // as listed right after connecting; empty after a failure
  std::optional<std::string> last_error;  // why the last attempt failed; none after a success
  McpSessionHandle session;               // null after a failure
  bool failed = false;
  bool reconnect = false;  // the next use connects afresh

  bool live() const;
};

// A connection attempt in progress, which later opens of the same server wait for.
struct McpOpening;

struct McpSessions {
  std::map<std::string, McpSessionEntry> by_server;             // by the server id as configured, trimmed
  std::map<std::string, std::shared_ptr<McpOpening>> opening;  // attempts in progress, by server id
};

// Registry: the managed state object, created empty at start-up with the services its sessions use.
// `sessions` is locked only to find, open, mark or remove entries (the operations below do so); a tool
// call never runs under it.
class Registry {
 public:
  explicit Registry(McpClientServices services = {});
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  runtime::AsyncMutexGuarded<McpSessions> sessions;

  const McpClientServices& services() const { return services_; }

  // Ends every session this registry opened that is still open, blocking until each transport let
  // go (each child's process group is gone). For the application's exit, off the runtime's workers.
  void close_all_now();

  // Keeps a weak reference to a session opened here, for close_all_now().
  void remember(const McpSessionHandle& session);

 private:
  McpClientServices services_;
  std::mutex opened_mutex_;
  std::vector<std::weak_ptr<McpClientSession>> opened_;
};

// The registry's earlier name.
using McpRegistry = Registry;

// A registry for the application, with the services its sessions use.
std::shared_ptr<Registry> new_mcp_registry(McpClientServices services);

// open_mcp_session_tools: makes sure the registry holds a live session for `server_id` and answers
// a copy of its tool list. A live entry answers its stored list without contacting the server.
// While another open of the same server is connecting, this one waits for its outcome and answers
// it. Otherwise the old entry is taken out (its session closed and awaited), the server is
// connected (connect_mcp_server: the current version offer, then the legacy mode), and its tools
// are listed (a listing failure closes the new session). The entry stored then is live with the
// tools, or failed with the error text ("MCP server `<display_name>` failed to connect" when no
// text is at hand), which the next use retries. The registry's mutex is taken only to read and
// store the entry, never while the server is contacted.
runtime::Task<Result<std::vector<McpTool>>> open_mcp_session_tools(Registry& registry, std::string server_id,
                                                                   std::string display_name, McpConnection connection);

// mcp_session_handle: a copy of the client handle of the live session of `server_id`; null when
// there is none. The caller uses it without the registry's mutex.
runtime::Task<McpSessionHandle> mcp_session_handle(Registry& registry, std::string server_id);

// mark_mcp_session_for_reconnect: the next open_mcp_session_tools of `server_id` connects afresh
// (after a transport failure, say). Nothing for an id without an entry.
runtime::Task<void> mark_mcp_session_for_reconnect(Registry& registry, std::string server_id);

// disconnect_mcp_session: removes the entry of `server_id` and, when it held a session, closes it
// and waits until it has ended (a child's process group is gone); how it ended is not reported.
// An open of the server in progress is waited for first, so its session is closed too. The trimmed
// id; a blank id or one without an entry does nothing.
runtime::Task<void> disconnect_mcp_session(Registry& registry, std::string server_id);

}  // namespace quorvex::mcp
