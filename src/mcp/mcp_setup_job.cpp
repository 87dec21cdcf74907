#include "mcp/mcp_setup_job.h"

#include <poll.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "mcp/mcp_setup_job_files.h"
#include "support/private_json_file.h"
#include "platform/child_process.h"
#include "support/diag.h"
#include "support/files.h"
#include "support/os_error.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "support/uuid.h"
#include "system/program_launch.h"
#include "system/program_search.h"

namespace quorvex::mcp {

namespace {

namespace fs = std::filesystem;
using records::stored::McpSetupJobSnapshot;
using records::stored::McpSetupRunInput;
using records::stored::McpSetupRunResult;
using records::stored::McpSetupStartResult;

constexpr std::size_t kMaxErrorBytes = 1200;
constexpr std::size_t kMaxRelayedOutputChars = 4000;
constexpr std::size_t kMaxStdoutBytes = std::size_t{16} << 20;

// A value counts when it is not blank; it is used trimmed.
std::optional<std::string> given(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

// A job ready to launch: its folder is made and its inputs are written.
struct PreparedJob {
  std::string job_id;
  fs::path dir;
  std::vector<std::string> args;                         // after the program
  std::vector<std::pair<std::string, std::string>> env;  // the LLM settings
  std::optional<std::string> api_key;                    // kept out of every text relayed
};

// The text with every occurrence of the key replaced.
std::string without_key(std::string text, const std::optional<std::string>& key) {
  if (!key || key->empty()) return text;
  for (std::size_t at = text.find(*key); at != std::string::npos; at = text.find(*key, at)) {
    text.replace(at, key->size(), "[redacted]");
    at += 10;
  }
  return text;
}

// Trimmed; past kMaxErrorBytes cut at the last character boundary within them, followed by "…".
std::string clip_error(std::string_view text) {
  std::string_view kept = trim_white_space(text);
  if (kept.size() <= kMaxErrorBytes) return std::string(kept);
  std::size_t cut = kMaxErrorBytes;
  while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
  return std::string(kept.substr(0, cut)) + "\xE2\x80\xA6";
}

Result<PreparedJob> prepare_job(const McpSetupSettings& settings, const McpSetupRunInput& input) {
  const auto openapi = given(input.openapi_url);
  auto description = given(input.description);
  if (!description) description = given(input.api_reference);
  const auto docs = given(input.docs_url);
  if (!openapi && !description && !docs) return Err(kNothingAboutTheApi);

  PreparedJob job;
  job.job_id = new_uuid_v4();
  job.dir = settings.root / "jobs" / job.job_id;
  Status made = ensure_private_folder(settings.root);
  if (made.ok()) made = ensure_private_folder(job.dir.parent_path());
  if (made.ok()) made = ensure_private_folder(job.dir);
  if (!made.ok()) {
    return Err("Failed to create the setup job folder: " + made.error());
  }
  auto write = [&](const char* name, std::string_view text) -> Status {
    if (auto written = write_private_file(job.dir / name, text); !written.ok()) {
      return Err("Failed to write " + std::string(name) + ": " + written.error());
    }
    return {};
  };

  Json inputs = Json::object();
  const std::pair<const char*, const std::optional<std::string>*> recorded[] = {{"id", &input.id},
                                                                                {"name", &input.name},
                                                                                {"notes", &input.notes},
                                                                                {"description", &input.description},
                                                                                {"openapiUrl", &input.openapi_url},
                                                                                {"apiReference", &input.api_reference},
                                                                                {"docsUrl", &input.docs_url},
                                                                                {"llmBaseUrl", &input.llm_base_url},
                                                                                {"llmModel", &input.llm_model}};
  for (const auto& [key, value] : recorded) {
    if (auto text = given(*value)) inputs[key] = *text;
  }
  auto inputs_text = to_pretty_json_text(inputs);
  if (!inputs_text.ok()) return Err(inputs_text);
  if (auto written = write("input.json", *inputs_text); !written.ok()) return Err(written);

  job.args = {"--job-dir", job.dir.string()};
  if (openapi) {
    job.args.insert(job.args.end(), {"--openapi", *openapi});
  } else {
    if (description) {
      if (auto written = write("description.md", *description); !written.ok()) return Err(written);
      job.args.insert(job.args.end(), {"--description-file", (job.dir / "description.md").string()});
    }
    if (docs) job.args.insert(job.args.end(), {"--docs", *docs});
  }
  if (auto name = given(input.name)) job.args.insert(job.args.end(), {"--name", *name});
  if (auto id = given(input.id)) job.args.insert(job.args.end(), {"--id", *id});
  if (auto notes = given(input.notes)) {
    if (auto written = write("notes.md", *notes); !written.ok()) return Err(written);
    job.args.insert(job.args.end(), {"--notes-file", (job.dir / "notes.md").string()});
  }

  if (auto key = given(input.llm_api_key)) {
    job.api_key = key;
    job.env.emplace_back("OPENROUTER_API_KEY", *key);
    job.env.emplace_back("VANTOR_API_TO_MCP_API_KEY", *key);
  }
  if (auto base = given(input.llm_base_url)) {
    job.env.emplace_back("VANTOR_API_TO_MCP_BASE_URL", *base);
    job.env.emplace_back("OPENAI_BASE_URL", *base);
  }
  if (auto model = given(input.llm_model)) {
    job.env.emplace_back("VANTOR_API_TO_MCP_MODEL", *model);
    job.env.emplace_back("OPENROUTER_MODEL", *model);
  }

  if (auto written = write_job_file(job.dir, Json{{"jobId", job.job_id}, {"phase", "queued"}}); !written.ok()) {
    return Err("Failed to write job.json: " + written.error());
  }
  return job;
}

// Starts the builder with its outputs in the job's logs and notes its process id.
Result<std::unique_ptr<platform::ChildProcess>> launch_api_to_mcp_builder(const McpSetupSettings& settings,
                                                                          const PreparedJob& job) {
  const std::vector<std::filesystem::path> writable =
      settings.agent_writable ? settings.agent_writable() : std::vector<std::filesystem::path>();
  auto program = system::find_program_outside(settings.builder_program, settings.search_path, writable);
  if (!program) return Err("Failed to start builder: " + os_err(ENOENT).message);
  platform::ChildSpawnRequest request;
  request.argv.push_back(program->string());
  request.argv.insert(request.argv.end(), job.args.begin(), job.args.end());
  request.added_env = job.env;
  request.working_dir = job.dir;
  request.output_file = job.dir / kStdoutLogName;
  request.error_file = job.dir / kStderrLogName;
  auto spawned = platform::ChildProcess::spawn(request);
  if (!spawned.ok()) return Err("Failed to start builder: " + spawned.error());
  std::unique_ptr<platform::ChildProcess> child = std::move(spawned->first);
  if (auto written = write_private_file(job.dir / kPidFileName, std::to_string(child->pid()) + "\n"); !written.ok()) {
    diag::line(diag::kDesktop, "MCP setup: could not write pid.txt: " + written.error());
  }
  return child;
}

// Blocks until the builder has ended; its exit code (-1 when the wait failed).
int wait_for_exit(platform::ChildProcess& child) {
  for (;;) {
    auto code = child.try_wait();
    if (!code.ok()) return -1;
    if (code->has_value()) return **code;
    if (child.exit_fd() >= 0) {
      pollfd exited{child.exit_fd(), POLLIN, 0};
      ::poll(&exited, 1, 1000);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

void forget_pid(const fs::path& job_dir) {
  std::error_code ignored;
  fs::remove(job_dir / kPidFileName, ignored);
}

std::string read_output(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string text;
  text.reserve(4096);
  char chunk[65536];
  while (stream && text.size() < kMaxStdoutBytes) {
    stream.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return to_valid_utf8(text);
}

// The builder's result: its last line of output that is a JSON object.
std::optional<Json> builder_result(std::string_view output) {
  std::optional<Json> found;
  for_each_line(output, [&](std::string_view line) {
    const std::string_view text = trim_white_space(line);
    if (text.empty() || text.front() != '{') return;
    auto parsed = parse_json_within_depth(text);
    if (parsed.ok() && parsed->value.is_object()) found = std::move(parsed->value);
  });
  return found;
}

// The built server's facts in a record that carries them (the run's result or the snapshot), its
// blueprint's read from the server's folder.
template <class Record>
void put_built_server(Record& record, std::optional<std::string> server_path, std::optional<std::string> mcp_dir,
                      std::optional<std::uint32_t> tool_count) {
  const BlueprintFacts blueprint = read_blueprint(mcp_dir);
  record.server_path = std::move(server_path);
  record.mcp_dir = std::move(mcp_dir);
  record.auth_env_key = blueprint.auth_env_key;
  record.auth_type = blueprint.auth_type;
  record.tool_count = tool_count;
  record.blueprint_id = blueprint.id;
  record.blueprint_name = blueprint.name;
}

McpSetupJobSnapshot snapshot_of(const fs::path& job_dir, const Json& document) {
  const JobFacts facts = job_facts(document);
  McpSetupJobSnapshot snapshot;
  snapshot.job_id = facts.job_id;
  snapshot.job_dir = job_dir.string();
  snapshot.phase = facts.phase.value_or("queued");
  snapshot.error = facts.error;
  snapshot.process_alive = builder_alive(job_dir);
  put_built_server(snapshot, facts.server_path, facts.mcp_dir, facts.tool_count);
  return snapshot;
}

bool is_final_phase(const std::optional<std::string>& phase) {
  return phase && (*phase == "ready" || *phase == "failed");
}

// Once the builder has ended: its process id goes, and a job it left without a final state is
// marked failed. The job's state afterwards.
Json settle_job_state(const fs::path& job_dir, const std::string& job_id) {
  forget_pid(job_dir);
  auto document = read_job_file(job_dir);
  Json state = document.ok() && document->is_object() ? *document : Json::object();
  if (!is_final_phase(job_facts(state).phase)) {
    if (!state.contains("jobId")) state["jobId"] = job_id;
    state["phase"] = "failed";
    state["error"] = kNoFinalJobState;
    if (auto written = write_job_file(job_dir, state); !written.ok()) {
      diag::line(diag::kDesktop, "MCP setup: could not mark the job failed: " + written.error());
    }
  }
  return state;
}

// The window hears that a started job has settled.
void announce_settled_job(const fs::path& job_dir, const Json& state, ports::EventSink& events) {
  std::string text;
  if (auto written = write_mcp_setup_job_snapshot(snapshot_of(job_dir, state), text); !written.ok()) return;
  auto payload = parse_json(text);
  if (!payload.ok()) return;
  if (auto emitted = events.emit(kSetupJobSettledEvent, *payload); !emitted.ok()) {
    diag::line(diag::kDesktop, "MCP setup: could not emit the settled job: " + emitted.error());
  }
}

}  // namespace

Result<fs::path> mcp_setup_root_dir(const fs::path& app_data_dir) {
  if (app_data_dir.empty()) return Err("environment variable not found");
  const fs::path root = app_data_dir / "mcp-setup";
  if (auto made = ensure_private_folder(root); !made.ok()) {
    return Err("Failed to create the MCP setup folder: " + made.error());
  }
  return root;
}

Result<McpSetupRunResult> run_mcp_setup_job(const McpSetupSettings& settings, const McpSetupRunInput& input) {
  auto job = prepare_job(settings, input);
  if (!job.ok()) return Err(job);
  auto child = launch_api_to_mcp_builder(settings, *job);
  if (!child.ok()) return Err(child);
  const int exit_code = wait_for_exit(**child);
  const Json state = settle_job_state(job->dir, job->job_id);

  const std::string output = read_output(job->dir / kStdoutLogName);
  std::optional<Json> result = builder_result(output);
  if (!result) {
    const std::string relayed(first_chars(output, kMaxRelayedOutputChars));
    return Err("Builder produced no JSON result.\nstdout: " + without_key(relayed, job->api_key));
  }
  const JobFacts reported = job_facts(*result);
  const JobFacts kept = job_facts(state);

  McpSetupRunResult run;
  run.job_id = job->job_id;
  run.job_dir = job->dir.string();
  run.phase = reported.phase.value_or(kept.phase.value_or(exit_code == 0 ? "ready" : "failed"));
  if (run.phase.empty()) run.phase = exit_code == 0 ? "ready" : "failed";
  put_built_server(run, reported.server_path ? reported.server_path : kept.server_path,
                   reported.mcp_dir ? reported.mcp_dir : kept.mcp_dir,
                   reported.tool_count ? reported.tool_count : kept.tool_count);
  run.meta = reported.meta ? reported.meta : kept.meta;
  const std::optional<std::string> error = reported.error ? reported.error : kept.error;
  if (error) {
    std::string clipped = clip_error(without_key(*error, job->api_key));
    if (!clipped.empty()) run.error = std::move(clipped);
  }
  return run;
}

Result<McpSetupStartResult> start_mcp_setup_job(const McpSetupSettings& settings,
                                                std::shared_ptr<ports::EventSink> events,
                                                const McpSetupRunInput& input) {
  auto job = prepare_job(settings, input);
  if (!job.ok()) return Err(job);
  auto child = launch_api_to_mcp_builder(settings, *job);
  if (!child.ok()) return Err(child);
  std::shared_ptr<platform::ChildProcess> builder = std::move(child).value();
  try {
    // The job outlives the command: the watcher owns the builder until it ends.
    std::thread([builder, dir = job->dir, id = job->job_id, events] {
      wait_for_exit(*builder);
      const Json state = settle_job_state(dir, id);
      if (events) announce_settled_job(dir, state, *events);
    }).detach();
  } catch (const std::exception& error) {
    return Err(std::string("Failed to watch the builder: ") + error.what());
  }
  McpSetupStartResult started;
  started.job_id = job->job_id;
  started.job_dir = job->dir.string();
  started.phase = "queued";
  started.name = given(input.name);
  return started;
}

Result<McpSetupJobSnapshot> mcp_setup_job_snapshot(const McpSetupSettings& settings, std::string_view job_dir) {
  const std::string named = trimmed(job_dir);
  if (named.empty()) return Err(kJobDirectoryNotFound);
  std::error_code error;
  const fs::path folder(named);
  if (!folder.is_absolute() || !fs::is_directory(folder, error)) return Err(kJobDirectoryNotFound);
  const fs::path real = fs::canonical(folder, error);
  if (error) return Err(kJobDirectoryNotFound);
  const fs::path jobs = fs::canonical(settings.root / "jobs", error);
  if (error || real.parent_path() != jobs) return Err(kJobDirectoryNotFound);
  auto document = read_job_file(real);
  if (!document.ok()) return Err(document);
  return snapshot_of(folder, *document);
}

}  // namespace quorvex::mcp
