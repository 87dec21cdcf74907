#include "mcp_session_commands.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "mcp/mcp_connection.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "records/stored/mcp_records.h"

namespace quorvex::test_host {

namespace {

runtime::Task<void> open_session(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  auto server = records::stored::read_mcp_server_payload(args.value("server", Json()),
                                                         records::stored::McpServerOrigin::kLocalWindow);
  if (!server.ok()) {
    call.responder.reject_message(server.error());
    co_return;
  }
  auto registry = app.state().try_get<mcp::Registry>();
  auto store = app.state().try_get<mcp::McpSecretStore>();
  if (!registry || !store) {
    call.responder.reject_message("the MCP state is not registered");
    co_return;
  }
  mcp::McpServerSecrets secrets;
  if (mcp::starts_a_program(*server)) {
    auto read = [store, id = server->id] { return store->server_secrets(id); };
    auto stored = co_await app.runtime().run_blocking(std::move(read));
    if (!stored.ok()) {
      call.responder.reject_message(stored.error());
      co_return;
    }
    secrets = std::move(stored).value();
  }
  auto connection = mcp::mcp_server_connection(*server, secrets);
  if (!connection.ok()) {
    call.responder.reject_message(connection.error());
    co_return;
  }
  const std::string name = server->name.value_or(server->id);
  auto opening = mcp::open_mcp_session_tools(*registry, server->id, name, std::move(connection).value());
  auto tools = co_await std::move(opening);
  if (!tools.ok()) {
    call.responder.reject_message(tools.error());
    co_return;
  }
  Json listed = Json::array();
  for (const auto& tool : *tools) listed.push_back({{"name", tool.name}, {"description", tool.description}});
  call.responder.resolve_json_text(Json{{"tools", listed}}.dump());
}

runtime::Task<void> call_tool(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  auto registry = app.state().try_get<mcp::Registry>();
  if (!registry) {
    call.responder.reject_message("the MCP state is not registered");
    co_return;
  }
  const std::string server_id = args.value("serverId", "");
  auto finding = mcp::mcp_session_handle(*registry, server_id);
  auto session = co_await std::move(finding);
  if (!session) {
    call.responder.reject_message("MCP server `" + server_id + "` is not connected");
    co_return;
  }
  std::optional<Json> arguments;
  if (auto given = args.find("arguments"); given != args.end() && given->is_object()) arguments = *given;
  const auto timeout = std::chrono::milliseconds(args.value("timeoutMs", 45'000));
  auto calling =
      mcp::call_mcp_tool(std::move(session), args.value("tool", ""), std::move(arguments), timeout, std::nullopt);
  auto text = co_await std::move(calling);
  if (!text.ok()) {
    call.responder.reject_message(text.error());
    co_return;
  }
  call.responder.resolve_json_text(Json(*text).dump());
}

}  // namespace

bool take_mcp_session_command(shell::App& app, shell::InvokeCall& call) {
  const bool open = call.command == kMcpOpenCommand;
  if (!open && call.command != kMcpCallCommand) return false;
  auto run = [&app, open, call = std::move(call)]() mutable {
    return open ? open_session(app, std::move(call)) : call_tool(app, std::move(call));
  };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
