#pragma once
// The files of one MCP setup job folder, read into the facts the command results carry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::mcp {

// What job.json (or the builder's result, of the same shape) says.
struct JobFacts {
  std::string job_id;                       // `jobId`; empty when none
  std::optional<std::string> phase;         // `phase`
  std::optional<std::string> error;         // `error`
  std::optional<std::string> server_path;   // `/artifacts/server`
  std::optional<std::string> mcp_dir;       // `/artifacts/mcp`, else the folder of the server path
  std::optional<std::uint32_t> tool_count;  // `/meta/toolCount`, else `/meta/smoke/toolCount`
  std::optional<Json> meta;                 // `meta`
};
JobFacts job_facts(const Json& document);

// What blueprint.json in the built server's folder says; all none without the folder or the file.
struct BlueprintFacts {
  std::optional<std::string> auth_env_key;  // `auth.env_key`
  std::optional<std::string> auth_type;     // `auth.type`
  std::optional<std::string> id;
  std::optional<std::string> name;
};
BlueprintFacts read_blueprint(const std::optional<std::string>& mcp_dir);

// Whether pid.txt holds a positive process id (fitting 32 bits) of a process that is alive.
bool builder_alive(const std::filesystem::path& job_dir);

// job.json of the folder: its read or parse error text when it cannot be had.
Result<Json> read_job_file(const std::filesystem::path& job_dir);
Status write_job_file(const std::filesystem::path& job_dir, const Json& document);

inline constexpr const char* kJobFileName = "job.json";
inline constexpr const char* kPidFileName = "pid.txt";
inline constexpr const char* kStdoutLogName = "stdout.log";
inline constexpr const char* kStderrLogName = "stderr.log";

}  // namespace quorvex::mcp
