#pragma once
// The results of the MCP setup commands that start and run a setup job, written as compact text
// with every key present, a none as null, keys in field order.

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::records::stored {

// `vantor_mcp_setup_run`: the job run to its end.
struct McpSetupRunResult {
  std::string phase;  // the builder's phase; "ready" or "failed" when it gave none
  std::string job_id;
  std::string job_dir;
  std::optional<std::string> server_path;
  std::optional<std::string> mcp_dir;
  std::optional<std::string> auth_env_key;
  std::optional<std::string> auth_type;
  std::optional<std::uint32_t> tool_count;
  std::optional<std::string> blueprint_id;
  std::optional<std::string> blueprint_name;
  std::optional<std::string> error;
  std::optional<Json> meta;  // the builder's metadata, as it wrote it
};
const RecordDescription<McpSetupRunResult>& describe(Tag<McpSetupRunResult>);

// `vantor_mcp_setup_start`: the job launched in the background.
struct McpSetupStartResult {
  std::string job_id;
  std::string job_dir;
  std::string phase = "queued";
  std::optional<std::string> name;  // the input's name, trimmed; none when absent or blank
};
const RecordDescription<McpSetupStartResult>& describe(Tag<McpSetupStartResult>);

Result<std::string> write_mcp_setup_run_result(const McpSetupRunResult& result);
Result<std::string> write_mcp_setup_start_result(const McpSetupStartResult& result);

}  // namespace quorvex::records::stored
