#pragma once
// The window's MCP commands: opening a server's session and answering its tools, closing a server's
// live session, running, starting and reading the
// setup job that builds an MCP server from an API description, and keeping the credentials the
// built servers take (store one, clear a server's, ask whether one is stored; a stored value is
// never answered, logged or emitted). Front doors over the MCP client (mcp/): each reads its
// arguments, hands the work over and answers.

#include <string>
#include <vector>

#include "commands/requests/system_requests.h"
#include "records/description.h"
#include "records/stored/mcp_records.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// One tool of a connected server as vantor_mcp_server_tools lists it, and the list, described for the
// page's types.
struct McpListedTool {
  std::string name;
  std::string description;
};
const records::RecordDescription<McpListedTool>& describe(records::Tag<McpListedTool>);
struct McpServerToolList {
  std::vector<McpListedTool> tools;
};
const records::RecordDescription<McpServerToolList>& describe(records::Tag<McpServerToolList>);

// vantor_mcp_server_tools {server}: the server record (this computer's window's own, with the secrets
// stored for its id) connected in the application's session registry, or its live session reused;
// answers {"tools": [{"name", "description"}...]}, or the connection's failure.
runtime::Task<void> mcp_server_tools(shell::InvokeCall call, Json server);
runtime::Task<void> mcp_disconnect(shell::InvokeCall call, std::string server_id);
runtime::Task<void> mcp_setup_run(shell::InvokeCall call, records::stored::McpSetupRunInput input);
runtime::Task<void> mcp_setup_start(shell::InvokeCall call, records::stored::McpSetupRunInput input);
runtime::Task<void> mcp_setup_job_snapshot(shell::InvokeCall call, std::string job_dir);
runtime::Task<void> mcp_setup_store_secret(shell::InvokeCall call, StoreSecretArgs args);
runtime::Task<void> mcp_setup_clear_secrets(shell::InvokeCall call, std::string server_id);
runtime::Task<void> mcp_setup_has_secret(shell::InvokeCall call, SecretKeyArgs args);

}  // namespace quorvex::commands
