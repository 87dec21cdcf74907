#pragma once
// The MCP setup job: builds an MCP server from what the user knows about a web API by running the
// builder program (a package of its own, not part of this application) as a child process.
//
// Each job has a folder `jobs/<job id>` in the MCP setup folder (mode 0700) holding:
//   input.json        the job's inputs (never the LLM API key, which reaches the builder only
//                     through its environment)
//   description.md    the API description, when one was given and no OpenAPI address
//   notes.md          the notes, when given
//   job.json          the job's state: {jobId, phase, error, artifacts: {server, mcp}, meta}; written
//                     "queued" at the start, then kept by the builder; "ready" and "failed" are final
//   pid.txt           the builder's process id while it runs
//   stdout.log, stderr.log   the builder's outputs
//
// The builder is started without a shell as
//   <builder> --job-dir <folder> [--openapi <url> | --description-file <file> --docs <url>]
//             [--name <name>] [--id <id>] [--notes-file <file>]
// with OPENROUTER_API_KEY and VANTOR_API_TO_MCP_API_KEY (the key), VANTOR_API_TO_MCP_BASE_URL and
// OPENAI_BASE_URL (the base URL), VANTOR_API_TO_MCP_MODEL and OPENROUTER_MODEL (the model) in its
// environment, each only when given. Its last line of standard output that is a JSON object is its
// result, of the same shape as job.json. The texts relayed from the builder never carry the key.
//
// Every operation here blocks (files, the builder's run): call them on the blocking pool.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/event_sink.h"
#include "records/stored/mcp_records.h"
#include "records/stored/mcp_setup_job_snapshot.h"
#include "records/stored/mcp_setup_results.h"
#include "support/result.h"

namespace quorvex::mcp {

inline constexpr const char* kDefaultBuilderProgram = "vantor_api_to_mcp";
inline constexpr const char* kSetupJobSettledEvent = "vantor://mcp-setup-job-settled";
inline constexpr const char* kNothingAboutTheApi = "Paste anything you know about the API (name, docs link, features).";
inline constexpr const char* kJobDirectoryNotFound = "Job directory not found.";
inline constexpr const char* kNoFinalJobState = "Builder process exited without a final job state.";

struct McpSetupSettings {
  std::filesystem::path root;                            // the MCP setup folder (mcp_setup_root_dir)
  std::string builder_program = kDefaultBuilderProgram;  // a name looked up on `search_path`, or a path
  std::string search_path;                               // PATH
  // The folders an agent may write, asked at each start: the builder is never taken from one.
  std::function<std::vector<std::filesystem::path>()> agent_writable;
};

// mcp_setup_root_dir: `mcp-setup` in the application's data folder, created (mode 0700) when missing.
Result<std::filesystem::path> mcp_setup_root_dir(const std::filesystem::path& app_data_dir);

// run_mcp_setup_job: creates the job, runs the builder to its end and answers what it made. Fails
// with kNothingAboutTheApi when neither an OpenAPI address, a description nor a docs address is
// given, "Failed to start builder: " and the system's reason when the builder cannot be started,
// and "Builder produced no JSON result.\nstdout: " and its output when it printed no result.
Result<records::stored::McpSetupRunResult> run_mcp_setup_job(const McpSetupSettings& settings,
                                                             const records::stored::McpSetupRunInput& input);

// start_mcp_setup_job: creates the job, launches the builder and answers at once ("queued"). A
// watcher thread waits for the builder, marks the job failed (kNoFinalJobState) when it ended
// without a final state, and emits kSetupJobSettledEvent with the job's snapshot to `events`.
Result<records::stored::McpSetupStartResult> start_mcp_setup_job(const McpSetupSettings& settings,
                                                                 std::shared_ptr<ports::EventSink> events,
                                                                 const records::stored::McpSetupRunInput& input);

// mcp_setup_job_snapshot: the state of the job in `job_dir` (trimmed) from its files. Only a job
// folder of this setup folder is read: any other path, or one that does not exist, is
// kJobDirectoryNotFound. A job.json that cannot be read or parsed gives that error's text.
Result<records::stored::McpSetupJobSnapshot> mcp_setup_job_snapshot(const McpSetupSettings& settings,
                                                                    std::string_view job_dir);

}  // namespace quorvex::mcp
