#include "commands/mcp/mcp_commands.h"

#include <exception>
#include <memory>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "mcp/mcp_connection.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "mcp/mcp_setup_job.h"
#include "ports/event_sink.h"
#include "records/codec.h"
#include "records/stored/mcp_setup_job_snapshot.h"
#include "records/stored/mcp_setup_results.h"

namespace quorvex::commands {

namespace {

using records::stored::McpSetupRunInput;

// Runs `work` on the blocking pool and answers its outcome; a job that does not complete (it threw,
// or the runtime cancelled it) answers `join_failure` followed by the reason.
template <class Work>
runtime::Task<void> answer_from_blocking_pool(shell::InvokeCall& call, const char* join_failure, Work work) {
  std::optional<decltype(work())> outcome;
  std::string failure;
  try {
    outcome.emplace(co_await call.app->runtime().run_blocking(std::move(work)));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!outcome) {
    call.responder.reject_message(std::string(join_failure) + failure);
    co_return;
  }
  respond_command_result(call, std::move(*outcome));
}

// A record already written as compact text, answered as it stands.
template <class Record, class Writer>
Result<JsonText> written_as(const Result<Record>& outcome, Writer writer) {
  if (!outcome.ok()) return Err(outcome);
  auto text = writer(*outcome);
  if (!text.ok()) return Err(text);
  return JsonText{std::move(text).value()};
}

}  // namespace

const records::RecordDescription<McpListedTool>& describe(records::Tag<McpListedTool>) {
  using R = McpListedTool;
  static const auto description =
      records::RecordDescription<R>("McpListedTool").required("name", &R::name).required("description", &R::description);
  return description;
}

const records::RecordDescription<McpServerToolList>& describe(records::Tag<McpServerToolList>) {
  using R = McpServerToolList;
  static const auto description = records::RecordDescription<R>("McpServerToolList").required("tools", &R::tools);
  return description;
}

runtime::Task<void> mcp_server_tools(shell::InvokeCall call, Json server_json) {
  auto server = records::stored::read_mcp_server_payload(server_json, records::stored::McpServerOrigin::kLocalWindow);
  if (reject_on_error(call, server)) co_return;
  auto registry = take_state<mcp::Registry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  mcp::McpServerSecrets secrets;
  if (mcp::starts_a_program(*server)) {
    if (auto store = call.app->state().try_get<mcp::McpSecretStore>()) {
      auto read = [store, id = server->id] { return store->server_secrets(id); };
      auto stored = co_await call.app->runtime().run_blocking(std::move(read));
      if (reject_on_error(call, stored)) co_return;
      secrets = std::move(stored).value();
    }
  }
  auto connection = mcp::mcp_server_connection(*server, secrets);
  if (reject_on_error(call, connection)) co_return;
  const std::string name = server->name.value_or(server->id);
  auto opening = mcp::open_mcp_session_tools(**registry, server->id, name, std::move(connection).value());
  auto tools = co_await std::move(opening);
  if (reject_on_error(call, tools)) co_return;
  Json listed = Json::array();
  for (const auto& tool : *tools) listed.push_back({{"name", tool.name}, {"description", tool.description}});
  respond_command_result(call, Result<Json>(Json{{"tools", std::move(listed)}}));
}

runtime::Task<void> mcp_disconnect(shell::InvokeCall call, std::string server_id) {
  auto registry = take_state<mcp::Registry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  co_await mcp::disconnect_mcp_session(**registry, std::move(server_id));
  respond_command_result(call, Status());
}

runtime::Task<void> mcp_setup_run(shell::InvokeCall call, McpSetupRunInput input) {
  auto settings = take_state<mcp::McpSetupSettings>(call, "settings");
  if (reject_on_error(call, settings)) co_return;
  auto job = [settings = std::move(settings).value(), input = std::move(input)]() -> Result<JsonText> {
    return written_as(mcp::run_mcp_setup_job(*settings, input), records::stored::write_mcp_setup_run_result);
  };
  co_await answer_from_blocking_pool(call, "Setup MCP job join failed: ", std::move(job));
}

runtime::Task<void> mcp_setup_start(shell::InvokeCall call, McpSetupRunInput input) {
  auto settings = take_state<mcp::McpSetupSettings>(call, "settings");
  if (reject_on_error(call, settings)) co_return;
  auto sink = take_state<ports::EventSink>(call, "app");
  if (reject_on_error(call, sink)) co_return;
  auto job = [settings = std::move(settings).value(), sink = std::move(sink).value(),
              input = std::move(input)]() -> Result<JsonText> {
    return written_as(mcp::start_mcp_setup_job(*settings, sink, input), records::stored::write_mcp_setup_start_result);
  };
  co_await answer_from_blocking_pool(call, "Setup MCP start join failed: ", std::move(job));
}

runtime::Task<void> mcp_setup_job_snapshot(shell::InvokeCall call, std::string job_dir) {
  auto settings = take_state<mcp::McpSetupSettings>(call, "settings");
  if (reject_on_error(call, settings)) co_return;
  auto job = [settings = std::move(settings).value(), job_dir = std::move(job_dir)]() -> Result<JsonText> {
    auto snapshot = mcp::mcp_setup_job_snapshot(*settings, job_dir);
    if (!snapshot.ok()) return Err(snapshot);
    std::string text;
    if (auto written = records::stored::write_mcp_setup_job_snapshot(*snapshot, text); !written.ok()) {
      return Err(written);
    }
    return JsonText{std::move(text)};
  };
  co_await answer_from_blocking_pool(call, "Setup MCP snapshot join failed: ", std::move(job));
}

runtime::Task<void> mcp_setup_store_secret(shell::InvokeCall call, StoreSecretArgs args) {
  auto store = take_state<mcp::McpSecretStore>(call, "secrets");
  if (reject_on_error(call, store)) co_return;
  auto job = [store = std::move(store).value(), args = std::move(args)]() -> Status {
    return store->store(args.server_id, args.env_key, args.value);
  };
  co_await answer_from_blocking_pool(call, "Store secret join failed: ", std::move(job));
}

runtime::Task<void> mcp_setup_clear_secrets(shell::InvokeCall call, std::string server_id) {
  auto store = take_state<mcp::McpSecretStore>(call, "secrets");
  if (reject_on_error(call, store)) co_return;
  auto job = [store = std::move(store).value(), server_id = std::move(server_id)]() -> Status {
    return store->clear(server_id);
  };
  co_await answer_from_blocking_pool(call, "Clear secrets join failed: ", std::move(job));
}

runtime::Task<void> mcp_setup_has_secret(shell::InvokeCall call, SecretKeyArgs args) {
  auto store = take_state<mcp::McpSecretStore>(call, "secrets");
  if (reject_on_error(call, store)) co_return;
  auto job = [store = std::move(store).value(), args = std::move(args)]() -> Result<bool> {
    return store->has(args.server_id, args.env_key);
  };
  co_await answer_from_blocking_pool(call, "Has secret join failed: ", std::move(job));
}

}  // namespace quorvex::commands
