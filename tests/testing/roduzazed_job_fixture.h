#pragma once
// Whole Roduzazed jobs through the headless test host against the scripted provider on 127.0.0.1.
// One provider plays both sides of a job, chosen by the request it receives: the driver (a wake
// request carries the driver's tools with `tool_choice` "required") and the coding agent (the host
// chat turns the job drives on its coding threads, with the workspace tools); every other request
// (preparation passes, side calls) gets the side answer. A test queues the driver's decisions and
// the coding agent's rounds, starts a job with `vantor_roduzazed_start` on a real temporary project,
// waits for the job's events, steers it with the pause, cancel and resume commands, and may restart
// the host on the same data folder (killed, as a crash would, or closed).
//
//   class MyJobTest : public quorvex::testing::RoduzazedJobTest {};
//   TEST_F(MyJobTest, Done) {
//     scripts_.driver(hand_off_reply({"src/app.ts"}, {}, "Bump the total."));
//     scripts_.coding(tool_reply("c1", "files_make_edits", ...));
//     scripts_.coding(text_reply("Bumped."));
//     scripts_.driver(delivered_reply("The total is bumped."));
//     const StartedJob job = start_job("Bump the total.");
//     EXPECT_EQ(wait_finished(job.id)["status"], "done");
//   }

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_llm_provider.h"

namespace quorvex::testing {

inline constexpr const char* kJobChangedEvent = "vantor://roduzazed-changed";
inline constexpr const char* kJobFeedEvent = "vantor://roduzazed-feed";
inline constexpr const char* kJobWakeEvent = "vantor://roduzazed-wake";
inline constexpr const char* kJobPausedEvent = "vantor://roduzazed-paused";
inline constexpr const char* kJobFinishedEvent = "vantor://roduzazed-finished";
inline constexpr const char* kHostTurnKillEvent = "vantor://host-turn-kill";
// The job's key: it must never appear in an event, a wake record, a seal or a log.
inline constexpr const char* kJobKey = "sk-job-secret-9876543210";
inline constexpr const char* kDriverModel = "local/driver";

// Who a provider request is for.
enum class CallRole { driver, coding, side };
CallRole call_role(const ProviderRequest& request);
const char* call_role_name(CallRole role);

// A side request's answer carrying `answer`: as a call of the function its `tool_choice` names
// (streamed, or whole when it asked for no stream), else as a whole JSON reply when it asked for no
// stream, else as a streamed text.
ReplyScript side_reply(const ProviderRequest& request, const Json& answer);

// The driver's decisions as a provider streams them (one tool call, its arguments in pieces).
ReplyScript hand_off_reply(const std::vector<std::string>& files_to_edit, const std::vector<std::string>& files_to_create,
                           const std::string& instructions, const std::string& call_id = "call_handoff");
ReplyScript delivered_reply(const std::string& summary, const std::string& call_id = "call_done");
ReplyScript blocked_reply(const std::string& summary, const std::string& blocker,
                          const std::string& call_id = "call_blocked");

// The provider's scripts for a job, per role, first come first served; thread-safe (the provider
// calls in on its connection threads). With its queue empty the driver blocks the job ("the
// driver's script ran out", so a test that under-scripts ends visibly) and the coding agent
// answers "Done.". Side requests get `side` (by default: a call of the function `tool_choice`
// names with empty arguments, else the text "{}", streamed or whole as it was asked for).
class JobScripts {
 public:
  JobScripts();
  void driver(ReplyScript script);
  void coding(ReplyScript script);
  // Replaces the answer of side requests.
  void side(std::function<ReplyScript(const ProviderRequest&)> answer);
  // Answers the side requests that force the function `agent` (a preparation pass, say) before the
  // side answer is asked; `answer` may call side_reply with the pass's record.
  void forced(const std::string& agent, std::function<ReplyScript(const ProviderRequest&)> answer);
  // The side requests received so far that force the function `agent`.
  std::size_t forced_count(const std::string& agent) const;
  // Waits until `count` such requests have arrived (bounded); whether they had.
  bool wait_for_forced(const std::string& agent, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Replaces the answer of one role outright (the queue of that role is then not used).
  void choose(CallRole role, std::function<ReplyScript(const ProviderRequest&)> answer);

  // The reply for a request (what the provider's chooser calls).
  ReplyScript reply(const ProviderRequest& request);

  // The requests of one role received so far, in order.
  std::vector<ProviderRequest> requests(CallRole role) const;
  std::size_t count(CallRole role) const;
  // Waits until `count` requests of the role have arrived (bounded); whether they had.
  bool wait_for(CallRole role, std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

 private:
  struct Lane {
    std::deque<ReplyScript> queue;
    std::function<ReplyScript(const ProviderRequest&)> answer;
    std::vector<ProviderRequest> seen;
  };
  Lane& lane(CallRole role);
  const Lane& lane(CallRole role) const;
  std::size_t forced_count_locked(const std::string& agent) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  Lane driver_;
  Lane coding_;
  Lane side_;
  std::map<std::string, std::function<ReplyScript(const ProviderRequest&)>> forced_;
};

// The name of the function a request's `tool_choice` forces; empty when it forces none.
std::string forced_function(const ProviderRequest& request);

// The answer of a start or resume.
struct StartedJob {
  std::string id;
  std::string thread_a;
  std::string thread_b;
  Json answer;
};

class RoduzazedJobTest : public HostTest {
 protected:
  RoduzazedJobTest();
  ~RoduzazedJobTest() override;
  TestHostOptions host_options() const override;

  // The test's host (this fixture's own, so that it can be restarted); started on first use, with
  // the main window ready for host turns in the project folder.
  TestHostProcess& host();
  // Ends the host (SIGKILL when `crash`, else a clean close) and starts a new one on the same data
  // folder; the event cursor starts again at the new host's first event.
  void restart_host(bool crash);

  // The start request of a job on `folder` (the project folder by default) with the local provider
  // as the job's OpenAI-compatible endpoint.
  Json start_request(const std::string& outcome, const std::string& folder = {}) const;
  Json resume_request(const std::string& job_id, const std::string& folder = {}) const;
  // Starts a job; a test failure when the start is refused.
  StartedJob start_job(const std::string& outcome, const std::string& folder = {});
  // The raw answers of the job commands.
  std::optional<Json> call_start(const Json& request);
  std::optional<Json> resume(const std::string& job_id, const std::string& folder = {});
  std::optional<Json> pause(const std::string& job_id);
  std::optional<Json> cancel(const std::string& job_id);
  std::optional<Json> cancel_all();
  Json snapshot();
  Json job_wakes(const std::string& job_id);
  bool seal_exists_command(const std::string& job_id, const std::string& folder = {});

  // The next event named `name` (after the cursor) for which `match` holds; the cursor moves past
  // it. Host-turn requests passed on the way are answered with `answer_requests_` when set.
  std::optional<Json> next_event(const std::string& name, const std::function<bool(const Json& payload)>& match = {});
  // The payload of the job's finish report (a test failure and null when none comes).
  Json wait_finished(const std::string& job_id);
  // The first `vantor://roduzazed-changed` snapshot after the cursor in which the job has `status`.
  Json wait_job_status(const std::string& job_id, const std::string& status);
  // The job's entry in a snapshot; null when it is not listed.
  static Json job_entry(const Json& snapshot, const std::string& job_id);
  // Every event line received so far from the current host named `name` (all when empty).
  std::vector<Json> events_named(const std::string& name = {}) const;
  // The payloads of those events that belong to the job (their `jobId`).
  std::vector<Json> job_events(const std::string& name, const std::string& job_id) const;

  // A file the job's preparation wrote: <project's brain folder>/roduzazed_mise/<job id>/<name>.
  std::filesystem::path mise_artifact(const std::string& job_id, const std::string& name,
                                      const std::string& folder = {}) const;

  // The job's seal file in the project's brain folder, and its text ("" when there is none).
  std::filesystem::path seal_path(const std::string& job_id, const std::string& folder = {}) const;
  std::string seal_text(const std::string& job_id, const std::string& folder = {}) const;
  // The stored thread with its turns.
  Json stored_thread(const std::string& thread_id);

  std::string read_project_file(const std::string& relative, const std::string& folder = {}) const;
  void write_project_file(const std::string& relative, const std::string& text, const std::string& folder = {}) const;

  // Everything the host wrote (events, answers' texts, standard error) so far, for key checks.
  std::string everything_said() const;

  LocalLlmProvider provider_;
  JobScripts scripts_;
  std::string folder_;
  std::size_t cursor_ = 0;  // the current host's events read by next_event so far
  std::function<std::optional<Json>(const Json& request)> answer_requests_;

 private:
  void make_ready(TestHostProcess& host) const;
  const std::string& folder_or_default(const std::string& folder) const;

  std::unique_ptr<TestHostProcess> host_;
  std::string earlier_hosts_said_;  // what hosts ended by restart_host wrote
};

}  // namespace quorvex::testing
