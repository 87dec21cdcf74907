#include "testing/roduzazed_job_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "testing/file_text.h"
#include "testing/side_call_fixture.h"

namespace quorvex::testing {

namespace fs = std::filesystem;

namespace {

bool offers_job_tool(const Json& body, const std::string& name) {
  if (!body.is_object() || !body.contains("tools") || !body["tools"].is_array()) return false;
  for (const Json& tool : body["tools"]) {
    if (tool.is_object() && tool.contains("function") && tool["function"].value("name", std::string()) == name)
      return true;
  }
  return false;
}

ReplyScript default_side_answer(const ProviderRequest& request) { return side_reply(request, Json::object()); }

}  // namespace

CallRole call_role(const ProviderRequest& request) {
  if (offers_job_tool(request.body, "files_to_pass_coding_agent_this_turn")) return CallRole::driver;
  if (is_mise_request(request)) return CallRole::side;
  if (offers_job_tool(request.body, "files_make_edits") || offers_job_tool(request.body, "workspace_read_files"))
    return CallRole::coding;
  return CallRole::side;
}

const char* call_role_name(CallRole role) {
  switch (role) {
    case CallRole::driver:
      return "driver";
    case CallRole::coding:
      return "coding";
    case CallRole::side:
      return "side";
  }
  return "?";
}

std::string forced_function(const ProviderRequest& request) {
  const Json& body = request.body;
  if (!body.is_object() || !body.contains("tool_choice") || !body["tool_choice"].is_object()) return {};
  return body["tool_choice"].value("function", Json::object()).value("name", std::string());
}

ReplyScript side_reply(const ProviderRequest& request, const Json& answer) {
  const Json& body = request.body;
  const bool whole = body.is_object() && body.value("stream", true) == false;
  const std::string name = forced_function(request);
  if (!name.empty()) {
    if (whole) return ReplyScript::json_reply(forced_tool_reply(name, answer.dump()));
    return tool_reply("call_side", name, answer);
  }
  if (whole) return ReplyScript::json_reply(ReplyScript::chat_completion_json(answer.dump()));
  return text_reply(answer.dump());
}

ReplyScript hand_off_reply(const std::vector<std::string>& files_to_edit, const std::vector<std::string>& files_to_create,
                           const std::string& instructions, const std::string& call_id) {
  return tool_reply(call_id, "files_to_pass_coding_agent_this_turn",
                    Json{{"existing_files_to_edit", files_to_edit},
                         {"new_files_to_create", files_to_create},
                         {"instructions_to_coding_agent_this_turn", instructions}});
}

ReplyScript delivered_reply(const std::string& summary, const std::string& call_id) {
  return tool_reply(call_id, "mark_outcome_as_fully_delivered", Json{{"summary", summary}});
}

ReplyScript blocked_reply(const std::string& summary, const std::string& blocker, const std::string& call_id) {
  return tool_reply(call_id, "blocked", Json{{"summary", summary}, {"blocker", blocker}});
}

JobScripts::JobScripts() {
  side_.answer = default_side_answer;
}

JobScripts::Lane& JobScripts::lane(CallRole role) {
  return role == CallRole::driver ? driver_ : role == CallRole::coding ? coding_ : side_;
}
const JobScripts::Lane& JobScripts::lane(CallRole role) const {
  return role == CallRole::driver ? driver_ : role == CallRole::coding ? coding_ : side_;
}

void JobScripts::driver(ReplyScript script) {
  std::lock_guard lock(mutex_);
  driver_.queue.push_back(std::move(script));
}

void JobScripts::coding(ReplyScript script) {
  std::lock_guard lock(mutex_);
  coding_.queue.push_back(std::move(script));
}

void JobScripts::side(std::function<ReplyScript(const ProviderRequest&)> answer) { choose(CallRole::side, std::move(answer)); }

void JobScripts::forced(const std::string& agent, std::function<ReplyScript(const ProviderRequest&)> answer) {
  std::lock_guard lock(mutex_);
  forced_[agent] = std::move(answer);
}

std::size_t JobScripts::forced_count_locked(const std::string& agent) const {
  std::size_t count = 0;
  for (const ProviderRequest& request : side_.seen) count += forced_function(request) == agent;
  return count;
}

std::size_t JobScripts::forced_count(const std::string& agent) const {
  std::lock_guard lock(mutex_);
  return forced_count_locked(agent);
}

bool JobScripts::wait_for_forced(const std::string& agent, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return forced_count_locked(agent) >= count; });
}

void JobScripts::choose(CallRole role, std::function<ReplyScript(const ProviderRequest&)> answer) {
  std::lock_guard lock(mutex_);
  lane(role).answer = std::move(answer);
}

ReplyScript JobScripts::reply(const ProviderRequest& request) {
  const CallRole role = call_role(request);
  std::function<ReplyScript(const ProviderRequest&)> answer;
  std::optional<ReplyScript> queued;
  {
    std::lock_guard lock(mutex_);
    Lane& chosen = lane(role);
    chosen.seen.push_back(request);
    const auto forced = role == CallRole::side ? forced_.find(forced_function(request)) : forced_.end();
    if (forced != forced_.end()) {
      answer = forced->second;
    } else if (chosen.answer) {
      answer = chosen.answer;
    } else if (!chosen.queue.empty()) {
      queued = std::move(chosen.queue.front());
      chosen.queue.pop_front();
    }
  }
  arrived_.notify_all();
  if (answer) return answer(request);
  if (queued) return std::move(*queued);
  if (role == CallRole::driver)
    return blocked_reply("The driver's script ran out.", "the driver's script ran out", "call_script_end");
  return text_reply("Done.");
}

std::vector<ProviderRequest> JobScripts::requests(CallRole role) const {
  std::lock_guard lock(mutex_);
  return lane(role).seen;
}

std::size_t JobScripts::count(CallRole role) const {
  std::lock_guard lock(mutex_);
  return lane(role).seen.size();
}

bool JobScripts::wait_for(CallRole role, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return lane(role).seen.size() >= count; });
}

RoduzazedJobTest::RoduzazedJobTest() : folder_(project_folder("shop")) {
  provider_.set_chooser([this](const ProviderRequest& request) { return scripts_.reply(request); });
}

RoduzazedJobTest::~RoduzazedJobTest() {
  // The host goes before the provider, so no turn of it waits on a stopped provider.
  if (host_) host_->close_and_wait();
  provider_.stop();
}

TestHostOptions RoduzazedJobTest::host_options() const {
  TestHostOptions options = HostTest::host_options();
  options.env["QUORVEX_OPENROUTER_URL"] = provider_.openrouter_chat_url();
  options.wait = std::chrono::milliseconds(60'000);
  return options;
}

void RoduzazedJobTest::make_ready(TestHostProcess& host) const {
  const Json ready{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}};
  answer_value(host.call("vantor_host_turn_ready", ready));
  answer_value(host.call("vantor_roduzazed_coding_ready", ready));
}

TestHostProcess& RoduzazedJobTest::host() {
  if (!host_) {
    host_ = start_host();
    make_ready(*host_);
  }
  return *host_;
}

void RoduzazedJobTest::restart_host(bool crash) {
  if (host_) {
    const TestHostExit exit = crash ? host_->kill_and_wait() : host_->close_and_wait();
    for (const Json& line : host_->events()) earlier_hosts_said_ += line.dump() + "\n";
    earlier_hosts_said_ += exit.err;
    host_.reset();
  }
  cursor_ = 0;
  host();
}

const std::string& RoduzazedJobTest::folder_or_default(const std::string& folder) const {
  return folder.empty() ? folder_ : folder;
}

Json RoduzazedJobTest::start_request(const std::string& outcome, const std::string& folder) const {
  return Json{{"request",
               {{"projectFolder", folder_or_default(folder)},
                {"outcomeIntent", outcome},
                {"apiKey", kJobKey},
                {"model", kDriverModel},
                {"provider", "openai_compatible"},
                {"endpoint", provider_.base_url()}}}};
}

Json RoduzazedJobTest::resume_request(const std::string& job_id, const std::string& folder) const {
  return Json{{"request",
               {{"jobId", job_id},
                {"projectFolder", folder_or_default(folder)},
                {"apiKey", kJobKey},
                {"model", kDriverModel},
                {"provider", "openai_compatible"},
                {"endpoint", provider_.base_url()}}}};
}

std::optional<Json> RoduzazedJobTest::call_start(const Json& request) {
  return host().call("vantor_roduzazed_start", request);
}

StartedJob RoduzazedJobTest::start_job(const std::string& outcome, const std::string& folder) {
  const std::optional<Json> answer = call_start(start_request(outcome, folder));
  const Json value = answer_value(answer);
  StartedJob job;
  job.answer = value;
  if (value.is_object()) {
    job.id = value.value("jobId", std::string());
    job.thread_a = value.value("threadId", std::string());
    job.thread_b = value.value("threadIdB", std::string());
  }
  EXPECT_FALSE(job.id.empty()) << answer_error(answer);
  return job;
}

std::optional<Json> RoduzazedJobTest::resume(const std::string& job_id, const std::string& folder) {
  return host().call("vantor_roduzazed_resume_job", resume_request(job_id, folder));
}

std::optional<Json> RoduzazedJobTest::pause(const std::string& job_id) {
  return host().call("vantor_roduzazed_pause_job", Json{{"request", {{"jobId", job_id}}}});
}

std::optional<Json> RoduzazedJobTest::cancel(const std::string& job_id) {
  return host().call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", job_id}}}});
}

std::optional<Json> RoduzazedJobTest::cancel_all() { return host().call("vantor_roduzazed_cancel"); }

Json RoduzazedJobTest::snapshot() { return answer_value(host().call("vantor_roduzazed_snapshot")); }

Json RoduzazedJobTest::job_wakes(const std::string& job_id) {
  return answer_value(host().call("vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", job_id}}}}));
}

bool RoduzazedJobTest::seal_exists_command(const std::string& job_id, const std::string& folder) {
  const Json value = answer_value(host().call(
      "vantor_roduzazed_seal_exists",
      Json{{"request", {{"jobId", job_id}, {"projectFolder", folder_or_default(folder)}}}}));
  return value.is_boolean() && value.get<bool>();
}

std::optional<Json> RoduzazedJobTest::next_event(const std::string& name,
                                                 const std::function<bool(const Json& payload)>& match) {
  TestHostProcess& current = host();
  for (;;) {
    std::optional<Json> line = current.event_at(cursor_);
    if (!line) return std::nullopt;
    ++cursor_;
    const std::string event = (*line)["event"].get<std::string>();
    const Json& payload = (*line)["payload"];
    if (event == kRequestEvent && answer_requests_) {
      if (std::optional<Json> reply = answer_requests_(payload)) {
        current.send_call("vantor_host_turn_reply",
                          Json{{"request", {{"requestId", payload.value("requestId", Json())}, {"payload", *reply}}}});
      }
    }
    if (event == name && (!match || match(payload))) return payload;
  }
}

Json RoduzazedJobTest::wait_finished(const std::string& job_id) {
  if (job_id.empty()) {
    ADD_FAILURE() << "no job to wait for";
    return Json();
  }
  std::optional<Json> finished =
      next_event(kJobFinishedEvent, [&](const Json& payload) { return payload.value("jobId", std::string()) == job_id; });
  if (!finished) {
    ADD_FAILURE() << "no finish report of job " << job_id << "; stderr:\n" << host().stderr_text();
    return Json();
  }
  return *finished;
}

Json RoduzazedJobTest::wait_job_status(const std::string& job_id, const std::string& status) {
  std::optional<Json> changed = next_event(kJobChangedEvent, [&](const Json& payload) {
    const Json entry = job_entry(payload, job_id);
    return entry.is_object() && entry.value("status", std::string()) == status;
  });
  if (!changed) {
    ADD_FAILURE() << "job " << job_id << " never showed status " << status;
    return Json();
  }
  return *changed;
}

Json RoduzazedJobTest::job_entry(const Json& snapshot, const std::string& job_id) {
  if (!snapshot.is_object() || !snapshot.contains("jobs") || !snapshot["jobs"].is_array()) return Json();
  for (const Json& entry : snapshot["jobs"]) {
    if (entry.value("id", std::string()) == job_id) return entry;
  }
  return Json();
}

std::vector<Json> RoduzazedJobTest::events_named(const std::string& name) const {
  std::vector<Json> out;
  if (!host_) return out;
  for (const Json& line : host_->events()) {
    if (name.empty() || line["event"] == name) out.push_back(line);
  }
  return out;
}

std::vector<Json> RoduzazedJobTest::job_events(const std::string& name, const std::string& job_id) const {
  std::vector<Json> out;
  for (const Json& line : events_named(name)) {
    const Json& payload = line["payload"];
    if (payload.is_object() && payload.value("jobId", std::string()) == job_id) out.push_back(payload);
  }
  return out;
}

fs::path RoduzazedJobTest::mise_artifact(const std::string& job_id, const std::string& name,
                                         const std::string& folder) const {
  auto brain = paths::workspace_brain_data_dir(app_paths(), folder_or_default(folder));
  EXPECT_TRUE(brain.ok());
  if (!brain.ok()) return {};
  return *brain / "roduzazed_mise" / job_id / name;
}

fs::path RoduzazedJobTest::seal_path(const std::string& job_id, const std::string& folder) const {
  auto brain = paths::workspace_brain_data_dir(app_paths(), folder_or_default(folder));
  EXPECT_TRUE(brain.ok());
  if (!brain.ok()) return {};
  auto path = orchestrator::orchestrator_seal_path(*brain, job_id);
  EXPECT_TRUE(path.ok()) << job_id;
  return path.ok() ? *path : fs::path();
}

std::string RoduzazedJobTest::seal_text(const std::string& job_id, const std::string& folder) const {
  const fs::path path = seal_path(job_id, folder);
  return path.empty() ? std::string() : read_text(path);
}

Json RoduzazedJobTest::stored_thread(const std::string& thread_id) {
  return answer_value(host().call("vantor_desktop_brain_load_thread", Json{{"threadId", thread_id}}));
}

std::string RoduzazedJobTest::read_project_file(const std::string& relative, const std::string& folder) const {
  return read_text(fs::path(folder_or_default(folder)) / relative);
}

void RoduzazedJobTest::write_project_file(const std::string& relative, const std::string& text,
                                          const std::string& folder) const {
  write_text(fs::path(folder_or_default(folder)) / relative, text);
}

std::string RoduzazedJobTest::everything_said() const {
  std::string said = earlier_hosts_said_;
  if (host_) {
    for (const Json& line : host_->events()) said += line.dump() + "\n";
    said += host_->stderr_text();
  }
  return said;
}

}  // namespace quorvex::testing
