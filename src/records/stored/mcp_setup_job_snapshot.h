#pragma once
// The state of one MCP setup job as the front end sees it. Written, never read: the result of
// `vantor_mcp_setup_job_snapshot` and the payload of "vantor://mcp-setup-job-settled". Every key is
// always written, a none as null, in compact text.

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"
#include "support/json_writer.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct McpSetupJobSnapshot {
  std::string job_id;
  std::string job_dir;
  std::string phase = "queued";
  std::optional<std::string> error;
  bool process_alive = false;
  std::optional<std::string> server_path;
  std::optional<std::string> mcp_dir;
  std::optional<std::string> auth_env_key;
  std::optional<std::string> auth_type;
  std::optional<std::uint32_t> tool_count;
  std::optional<std::string> blueprint_id;
  std::optional<std::string> blueprint_name;
};
const RecordDescription<McpSetupJobSnapshot>& describe(Tag<McpSetupJobSnapshot>);

// Appends the snapshot's JSON object to `out`; fails (leaving `out` as it was) only on a text that
// is not valid UTF-8.
Status write_mcp_setup_job_snapshot(const McpSetupJobSnapshot& snapshot, std::string& out);

// Value writers shared with the writer of the setup run's result.
void write_process_alive_field(JsonWriter& writer, bool alive);
void write_tool_count_field(JsonWriter& writer, const std::optional<std::uint32_t>& count);
void write_job_meta_field(JsonWriter& writer, const std::optional<Json>& meta);

}  // namespace quorvex::records::stored
