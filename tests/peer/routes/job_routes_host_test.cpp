// The job routes of the peer server as a peer calls them: curl against the server of a running test
// host, the window's side of each host-turn request answered by the test as the window would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/current_versions/round_file_seats.h"
#include "testing/host_test.h"
#include "testing/temp_dir.h"
#include "testing/peer_client.h"
#include "testing/streaming_child.h"

namespace quorvex::peer {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kRequestEvent = "vantor://host-turn-request";
constexpr const char* kNotifyEvent = "vantor://host-turn-notify";

struct HttpReply {
  long status = 0;
  Json body;
};

class PeerJobRoutes : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["QUORVEX_PEER_PORTS"] = "0";
    return options;
  }

  void SetUp() override {
    folder_ = project_folder("shop");
    const Json ready{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}};
    answer_value(host().call("vantor_host_turn_ready", ready));
    answer_value(host().call("vantor_roduzazed_coding_ready", ready));
    auto seen = testing::wait_for_peer_session(host(), app_paths().config);
    ASSERT_TRUE(seen);
    session_ = *seen;
  }

  // POST with curl; the answer comes once the route answered (the test answers the window's side).
  std::future<HttpReply> post(const std::string& path, const Json& body) const {
    return std::async(std::launch::async, [url = session_.base_url + path, token = session_.token, text = body.dump()] {
      const testing::PeerAnswer answer = testing::peer_request("POST", url, "Bearer " + token, text);
      return HttpReply{answer.status, answer.json()};
    });
  }
  HttpReply post_now(const std::string& path, const Json& body) const { return post(path, body).get(); }

  // A new event stream, read until the server's ready event and the replayed stops after it.
  std::unique_ptr<testing::StreamingChild> open_events() const {
    auto stream = std::make_unique<testing::StreamingChild>(
        "curl", testing::event_stream_args(session_.base_url + "/v1/events", session_.token));
    EXPECT_TRUE(stream->wait_for_output("peer_ready")) << stream->errors();
    return stream;
  }
  // What a new stream replays before a marker published after it opened.
  std::string replayed_on_a_new_stream() {
    auto stream = open_events();
    answer_value(host().call("vantor_peer_publish_event", Json{{"event", "marker"}}));
    EXPECT_TRUE(stream->wait_for_output("data: \"marker\"\n\n")) << stream->output();
    const std::string ready = "data: " + Json{{"baseUrl", session_.base_url}, {"type", "peer_ready"}}.dump() + "\n\n";
    std::string seen = stream->output();
    EXPECT_TRUE(seen.starts_with(ready)) << seen;
    seen.erase(0, ready.size());
    seen.erase(seen.size() - std::string("data: \"marker\"\n\n").size());
    return seen;
  }

  // The next host-turn request with the action (earlier ones of other actions are passed over).
  Json next_request(const std::string& action) {
    for (;;) {
      auto line = host().next_event(kRequestEvent);
      if (!line) {
        ADD_FAILURE() << "no " << action << " request came";
        return Json::object();
      }
      if ((*line)["payload"]["action"] == action) return (*line)["payload"];
    }
  }
  void answer(const Json& request, const Json& payload) {
    answer_value(host().call("vantor_host_turn_reply",
                             {{"request", {{"requestId", request["requestId"]}, {"payload", payload}}}}));
  }

  // Attaches `job_id` in the project folder, the window agreeing; the attach request's body.
  Json attach(const std::string& job_id) {
    auto reply = post("/v1/attach", {{"rootPath", folder_}, {"jobId", job_id}, {"outcomeIntent", "Build a shop"}});
    const Json request = next_request("attach");
    const Json& body = request["body"];
    answer(request, {{"ok", true},
                     {"jobId", body["jobId"]},
                     {"threadId", body["threadId"]},
                     {"threadIdB", body["threadIdB"]},
                     {"paintOnly", true}});
    const HttpReply attached = reply.get();
    EXPECT_EQ(attached.status, 200) << attached.body.dump();
    return body;
  }

  std::string folder_;
  testing::PeerSessionSeen session_;
};

TEST_F(PeerJobRoutes, AttachSeatsTwoThreadsAndTheWindowsAnswerComesBack) {
  auto reply = post("/v1/attach", {{"rootPath", " " + folder_ + " "},
                                   {"jobId", " job-1 "},
                                   {"outcomeIntent", "Build a shop"},
                                   {"runOwner", "vantor_host"},
                                   {"llm", {{"model", "m"}}}});
  const Json request = next_request("attach");
  EXPECT_EQ(request["windowLabel"], "main");
  const Json& body = request["body"];
  EXPECT_EQ(body["jobId"], "job-1");
  EXPECT_EQ(body["rootPath"], folder_);
  EXPECT_EQ(body["outcomeIntent"], "Build a shop");
  EXPECT_EQ(body["runOwner"], "tolvaris_peer");  // whatever the peer claims
  EXPECT_EQ(body["llm"], (Json{{"model", "m"}}));
  EXPECT_EQ(body["paintOnly"], true);
  EXPECT_EQ(body["hostStamped"], true);
  EXPECT_TRUE(body["workspaceFileTree"].is_string());
  EXPECT_EQ(body["workspaceHasSourceFiles"], false);
  const std::string thread_a = body.value("threadId", "");
  const std::string thread_b = body.value("threadIdB", "");
  EXPECT_FALSE(thread_a.empty());
  EXPECT_FALSE(thread_b.empty());
  EXPECT_NE(thread_a, thread_b);
  const Json window_answer{{"ok", true},           {"jobId", "job-1"}, {"threadId", thread_a}, {"threadIdB", thread_b},
                           {"chatStatus", "idle"}, {"paintOnly", true}};
  answer(request, window_answer);
  const HttpReply attached = reply.get();
  EXPECT_EQ(attached.status, 200);
  EXPECT_EQ(attached.body, window_answer);

  // Both threads are bound to the project folder.
  for (const std::string& thread : {thread_a, thread_b}) {
    const Json binding = answer_value(host().call("vantor_chat_lane_binding", {{"request", {{"chatId", thread}}}}));
    EXPECT_NE(binding.dump().find(folder_), std::string::npos) << binding.dump();
  }

  // Attached again, the job keeps its threads.
  const Json again = attach("job-1");
  EXPECT_EQ(again["threadId"], thread_a);
  EXPECT_EQ(again["threadIdB"], thread_b);
}

// A job in a folder no window shows opens a coding window on that folder, which restores the folder
// as a reloaded page does and tells it is ready; only then is the window asked to show the job.
// Later jobs there (by any name of the folder) go to that window, and no other opens.
TEST_F(PeerJobRoutes, AFolderNoWindowShowsOpensACodingWindowWhereTheJobIsShown) {
  const std::string kiosk = project_folder("kiosk");
  const fs::path alias = fs::path(project_folder("links")) / "kiosk-link";
  fs::create_directory_symlink(kiosk, alias);
  auto reply = post("/v1/attach", {{"rootPath", kiosk + "/"}, {"jobId", "job-11"}, {"outcomeIntent", "Build a kiosk"}});

  const std::optional<Json> opened = host().next_event("vantor://open-workspace");
  ASSERT_TRUE(opened);
  const std::string label = (*opened)["payload"].value("windowLabel", "");
  EXPECT_TRUE(label.starts_with("workspace-")) << label;
  EXPECT_EQ((*opened)["payload"]["rootPath"], kiosk);
  // The new window's page finds its folder as a reloaded page does.
  const Json state = answer_value(host().call("vantor_get_workspace_state", Json::object(), label));
  EXPECT_EQ(state, (Json{{"active", true}, {"rootPath", kiosk}}));
  // Ready before it has the folder open: the attach waits for the folder.
  const Json not_yet{{"request", {{"ready", true}, {"workspaceRoot", ""}}}};
  answer_value(host().call("vantor_roduzazed_coding_ready", not_yet, label));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const Json& event : host().events()) EXPECT_NE(event["event"], kRequestEvent) << event.dump();
  const Json ready{{"request", {{"ready", true}, {"workspaceRoot", kiosk}}}};
  answer_value(host().call("vantor_host_turn_ready", ready, label));

  Json request = next_request("attach");
  EXPECT_EQ(request["windowLabel"], label);
  EXPECT_EQ(request["body"]["rootPath"], kiosk);
  answer(request, {{"ok", true}, {"jobId", "job-11"}});
  HttpReply attached = reply.get();
  EXPECT_EQ(attached.status, 200) << attached.body.dump();

  // The job's later requests go to its window.
  auto ensured = post("/v1/ensure-thread", {{"jobId", "job-11"}});
  request = next_request("ensure_thread");
  EXPECT_EQ(request["windowLabel"], label);
  answer(request, {{"ok", true}, {"jobId", "job-11"}});
  EXPECT_EQ(ensured.get().status, 200);

  // Another job in the folder, named through a link, is shown in the same window.
  auto second = post("/v1/attach", {{"rootPath", alias.string()}, {"jobId", "job-12"}, {"outcomeIntent", "Price it"}});
  request = next_request("attach");
  EXPECT_EQ(request["windowLabel"], label);
  EXPECT_EQ(request["body"]["rootPath"], kiosk);
  answer(request, {{"ok", true}, {"jobId", "job-12"}});
  attached = second.get();
  EXPECT_EQ(attached.status, 200) << attached.body.dump();
  // And one in the main window's folder in the main window.
  EXPECT_EQ(attach("job-13")["rootPath"], folder_);

  int openings = 0;
  for (const Json& event : host().events()) openings += event["event"] == "vantor://open-workspace" ? 1 : 0;
  EXPECT_EQ(openings, 1);
}

TEST_F(PeerJobRoutes, EnsureThreadPrepAndCancelAskTheJobsWindow) {
  const Json attached = attach("job-2");
  const std::string thread_a = attached["threadId"];

  auto ensured = post("/v1/ensure-thread", {{"jobId", "job-2"}, {"hint", 1}});
  Json request = next_request("ensure_thread");
  EXPECT_EQ(request["windowLabel"], "main");
  EXPECT_EQ(request["body"], (Json{{"jobId", "job-2"}, {"hint", 1}}));
  answer(request, {{"ok", true}, {"threadId", thread_a}, {"jobId", "job-2"}, {"workspaceRoot", folder_}});
  HttpReply reply = ensured.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["threadId"], thread_a);

  auto prepped = post("/v1/prep", {{"jobId", "job-2"}, {"salienceQuery", "checkout page"}});
  request = next_request("begin_prep");
  EXPECT_EQ(request["body"], (Json{{"jobId", "job-2"},
                                   {"threadId", thread_a},
                                   {"salienceQuery", "checkout page"},
                                   {"hostOwnsWorkspaceMap", true}}));
  answer(request, {{"ok", true}, {"threadId", thread_a}});
  reply = prepped.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (Json{{"ok", true}, {"threadId", thread_a}}));

  // The window's refusal goes back with its own words.
  auto cancelled = post("/v1/cancel", {{"jobId", "job-2"}});
  request = next_request("cancel");
  EXPECT_EQ(request["body"]["jobId"], "job-2");
  answer(request, {{"ok", false}, {"error", "Roduzazed job already settled."}});
  reply = cancelled.get();
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", "Roduzazed job already settled."}}));
}

TEST_F(PeerJobRoutes, MissingFieldsAndUnboundJobsAreRefusedWithoutAskingTheWindow) {
  struct Case {
    const char* path;
    Json body;
    long status;
    std::string error;
  };
  const std::string file = folder_ + "/not-a-folder.txt";
  std::ofstream(file) << "x";
  const std::vector<Case> cases = {
      {"/v1/attach", {{"jobId", "j"}, {"outcomeIntent", "o"}}, 400, "rootPath is required."},
      {"/v1/attach", {{"rootPath", folder_}, {"jobId", "  "}, {"outcomeIntent", "o"}}, 400, "jobId is required."},
      {"/v1/attach", {{"rootPath", folder_}, {"jobId", "j"}}, 400, "outcomeIntent is required."},
      {"/v1/attach",
       {{"rootPath", file}, {"jobId", "j"}, {"outcomeIntent", "o"}},
       400,
       "rootPath is not a folder: " + file},
      {"/v1/ensure-thread", Json::object(), 400, "jobId is required."},
      {"/v1/prep", {{"job_id", " "}}, 400, "jobId is required."},
      {"/v1/cancel", {{"jobId", 7}}, 400, "jobId is required."},
      {"/v1/roduzazed-tool", {{"name", "search_repo"}}, 400, "jobId is required."},
      {"/v1/ensure-thread", {{"jobId", "nobody"}}, 502, "No Quorvex window is bound to Roduzazed job `nobody`."},
      {"/v1/roduzazed-tool",
       {{"jobId", "nobody"}, {"name", "search_repo"}},
       404,
       "Roduzazed job `nobody` is not attached by a peer."},
      {"/v1/install-framework", {{"framework", "next"}}, 400, "threadId is required."},
      {"/v1/install-framework", {{"threadId", "t"}}, 400, "framework is required."},
      {"/v1/install-framework",
       {{"threadId", "t"}, {"framework", "Rails"}},
       400,
       "Architecture only scaffolds vite-jsx, vite-tsx, or next (got \"rails\")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body.dump());
    const HttpReply reply = post_now(c.path, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", c.error}}));
  }
  for (const Json& event : host().events()) EXPECT_NE(event["event"], kRequestEvent) << event.dump();
}

TEST_F(PeerJobRoutes, AJobQuorvexRunsIsNoPeersToDrive) {
  answer_value(host().call("test_host_peer_job", Json{{"jobId", "job-own"}, {"threadId", "chat-own"}, {"own", true}}));
  const Json completion{{"status", "done"}, {"summary", "s"}, {"rounds", 1}};
  const std::vector<std::pair<const char*, Json>> calls = {
      {"/v1/attach", {{"rootPath", folder_}, {"jobId", "job-own"}, {"outcomeIntent", "o"}}},
      {"/v1/ensure-thread", {{"jobId", "job-own"}}},
      {"/v1/prep", {{"jobId", "job-own"}}},
      {"/v1/cancel", {{"jobId", " job-own"}}},
      {"/v1/release", {{"jobId", "job-own"}, {"completion", completion}}},
      {"/v1/roduzazed-tool", {{"jobId", "job-own"}, {"name", "search_repo"}}},
  };
  for (const auto& [path, body] : calls) {
    SCOPED_TRACE(path);
    const HttpReply reply = post_now(path, body);
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", "Roduzazed job `job-own` is run by Quorvex, not by a peer."}}));
  }
  for (const Json& event : host().events()) {
    EXPECT_NE(event["event"], kRequestEvent) << event.dump();
    EXPECT_FALSE(event["event"] == kNotifyEvent && event["payload"]["action"] == "release") << event.dump();
  }
}

TEST_F(PeerJobRoutes, ARefusedAttachLeavesNoJobBehind) {
  auto reply = post("/v1/attach", {{"rootPath", folder_}, {"jobId", "job-3"}, {"outcomeIntent", "o"}});
  const Json request = next_request("attach");
  answer(request, {{"ok", false},
                   {"error", "Quorvex attached Roduzazed to the wrong project window."},
                   {"expected", folder_},
                   {"actual", nullptr}});
  const HttpReply refused = reply.get();
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["expected"], folder_);
  const HttpReply tool = post_now("/v1/roduzazed-tool", {{"jobId", "job-3"}, {"name", "search_repo"}});
  EXPECT_EQ(tool.status, 404);
  const HttpReply ensure = post_now("/v1/ensure-thread", {{"jobId", "job-3"}});
  EXPECT_EQ(ensure.status, 502);
  EXPECT_EQ(ensure.body["error"], "No Quorvex window is bound to Roduzazed job `job-3`.");

  // A job attached before keeps its record and threads when attaching it again is refused.
  const Json first = attach("job-3");
  auto again = post("/v1/attach", {{"rootPath", folder_}, {"jobId", "job-3"}, {"outcomeIntent", "o"}});
  answer(next_request("attach"), {{"ok", false}, {"error", "Open a workspace folder before starting Roduzazed."}});
  EXPECT_EQ(again.get().status, 409);
  EXPECT_EQ(post_now("/v1/roduzazed-tool", {{"jobId", "job-3"}, {"name", "search_repo"}}).status, 200);
  const Json third = attach("job-3");
  EXPECT_EQ(third["threadId"], first["threadId"]);
  EXPECT_EQ(third["threadIdB"], first["threadIdB"]);
}

TEST_F(PeerJobRoutes, ReleaseSettlesTheJobTellsItsWindowAndUnbindsIt) {
  attach("job-4");
  const std::vector<std::pair<Json, std::string>> bad = {
      {{{"jobId", "job-4"}, {"completion", {{"status", "finished"}, {"summary", "s"}, {"rounds", 1}}}},
       "Invalid Roduzazed completion receipt: "},
      {{{"jobId", "job-4"}}, "Invalid Roduzazed completion receipt: "},
      {{{"jobId", "job-4"}, {"completion", {{"status", "done"}, {"summary", "s"}, {"rounds", -1}}}},
       "Invalid Roduzazed completion receipt: "},
      {{{"jobId", "  "}, {"completion", {{"status", "done"}, {"summary", "s"}, {"rounds", 1}}}}, "jobId is required."},
  };
  for (const auto& [body, error] : bad) {
    SCOPED_TRACE(body.dump());
    const HttpReply reply = post_now("/v1/release", body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body["ok"], false);
    const std::string text = reply.body.value("error", "");
    EXPECT_TRUE(text.starts_with(error)) << text;
    if (error != "jobId is required.") {
      EXPECT_GT(text.size(), error.size()) << text;
    }
  }

  const HttpReply released = post_now("/v1/release", {{"jobId", " job-4 "},
                                                      {"completion",
                                                       {{"status", "blocked"},
                                                        {"summary", "Needs a key"},
                                                        {"blocker", "No API key"},
                                                        {"rounds", 3},
                                                        {"extra", "skipped"}}}});
  EXPECT_EQ(released.status, 200);
  EXPECT_EQ(to_json_text(released.body).value(), R"({"jobId":"job-4","ok":true,"status":"released"})");
  bool told = false;
  while (auto notify = host().next_event(kNotifyEvent)) {
    if ((*notify)["payload"]["action"] != "release") continue;
    EXPECT_EQ((*notify)["target"], "main");
    EXPECT_EQ((*notify)["payload"]["body"],
              (Json{{"jobId", "job-4"},
                    {"completion",
                     {{"status", "blocked"}, {"summary", "Needs a key"}, {"blocker", "No API key"}, {"rounds", 3}}}}));
    told = true;
    break;
  }
  EXPECT_TRUE(told);
  // The job is gone from the table and from its window.
  EXPECT_EQ(post_now("/v1/roduzazed-tool", {{"jobId", "job-4"}, {"name", "search_repo"}}).status, 404);
  EXPECT_EQ(post_now("/v1/ensure-thread", {{"jobId", "job-4"}}).status, 502);
}

TEST_F(PeerJobRoutes, AttachAndReleaseTakeAJobOutOfTheStoppedSet) {
  const Json stopped_1{{"type", "session_cancelled"}, {"jobId", "job-8"}, {"reason", "Stopped by you."}};
  const Json stopped_2{{"type", "session_cancelled"}, {"jobId", "job-9"}, {"reason", "Stopped by you."}};
  for (const char* job : {"job-8", "job-9"}) {
    attach(job);
    EXPECT_EQ(answer_value(host().call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", job}}}})), 1);
  }
  const std::string both = replayed_on_a_new_stream();
  EXPECT_NE(both.find("data: " + stopped_1.dump() + "\n\n"), std::string::npos) << both;
  EXPECT_NE(both.find("data: " + stopped_2.dump() + "\n\n"), std::string::npos) << both;

  // Released, job-8 is no longer replayed.
  const HttpReply released =
      post_now("/v1/release",
               {{"jobId", "job-8"}, {"completion", {{"status", "cancelled"}, {"summary", "Stopped"}, {"rounds", 0}}}});
  EXPECT_EQ(released.status, 200) << released.body.dump();
  EXPECT_EQ(replayed_on_a_new_stream(), "data: " + stopped_2.dump() + "\n\n");

  // Attached anew, job-9 neither.
  attach("job-9");
  EXPECT_EQ(replayed_on_a_new_stream(), "");
}

TEST_F(PeerJobRoutes, WorkspaceToolsRunInTheJobsFolderOnly) {
  fs::create_directories(fs::path(folder_) / "src");
  std::ofstream(fs::path(folder_) / "src" / "cart.ts") << "export const basketTotalMarker = 42;\n";
  std::ofstream(fs::path(folder_).parent_path() / "secret.txt") << "basketTotalMarker outside\n";
  const Json attached = attach("job-5");

  HttpReply reply =
      post_now("/v1/roduzazed-tool",
               {{"jobId", "job-5"}, {"name", "search_repo"}, {"arguments", {{"queries", {"basketTotalMarker"}}}}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["ok"], true) << reply.body.dump();
  const std::string found = reply.body.value("resultText", "");
  EXPECT_NE(found.find("cart.ts"), std::string::npos) << found;
  EXPECT_EQ(found.find("secret.txt"), std::string::npos) << found;

  reply = post_now("/v1/roduzazed-tool", {{"jobId", "job-5"}, {"name", "frobnicate"}, {"arguments", "{}"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", "Unknown Roduzazed workspace tool: frobnicate"}}));

  reply = post_now("/v1/roduzazed-tool", {{"jobId", "job-5"},
                                          {"name", "inspect_file"},
                                          {"threadId", attached["threadIdB"]},
                                          {"arguments", {{"paths", {"../secret.txt"}}}}});
  // Whatever the inspection says about the path, nothing of the file outside the folder comes back.
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.dump().find("basketTotalMarker outside"), std::string::npos) << reply.body.dump();

  // A hand-off that names a path outside the folder is refused, and nothing of the file comes back.
  reply = post_now("/v1/roduzazed-tool", {{"jobId", "job-5"},
                                          {"name", "files_to_pass_coding_agent_this_turn"},
                                          {"arguments", {{"existing_files_to_edit", {"src/cart.ts", "../secret.txt"}}}}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", "Path cannot escape the workspace."}}));

  // The hand-off carries the files it names into CURRENT VERSIONS and answers with their blocks, which a
  // tool result that carries the answer holds as the hand-off's; a second hand-off of the same files alike.
  for (int round = 0; round < 2; ++round) {
    reply = post_now("/v1/roduzazed-tool",
                     {{"jobId", "job-5"},
                      {"name", "files_to_pass_coding_agent_this_turn"},
                      {"arguments", {{"existing_files_to_edit", {"src/cart.ts"}}, {"new_files_to_create", {"src/new.ts"}}}}});
    EXPECT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body.value("ok", false), true) << reply.body.dump();
    ASSERT_TRUE(reply.body.contains("depositBlocks") && reply.body.at("depositBlocks").is_array()) << reply.body.dump();
    EXPECT_EQ(reply.body.at("narrowToPaths"), (Json{"/src/cart.ts", "/src/new.ts"})) << reply.body.dump();
    EXPECT_TRUE(fs::exists(fs::path(folder_) / "src" / "new.ts")) << round;
    Json carried = reply.body;
    carried["wireKind"] = "inspect";
    const tools::ToolResult result = tools::tool_result_from_json(carried);
    ASSERT_TRUE(result.handoff.has_value()) << round;
    EXPECT_EQ(Json(result.handoff->blocks), reply.body.at("depositBlocks")) << round;
    EXPECT_EQ(result.member("depositBlocks"), nullptr) << round;
    const std::optional<std::string> bodies = tools::wire::collect_result_deposit_blocks(result);
    ASSERT_TRUE(bodies.has_value()) << reply.body.dump();
    EXPECT_NE(bodies->find("export const basketTotalMarker = 42;"), std::string::npos) << *bodies;
    const std::optional<Json> fingerprints = tools::wire::collect_block_fingerprints(result);
    ASSERT_TRUE(fingerprints.has_value()) << reply.body.dump();
    EXPECT_TRUE(fingerprints->contains("/src/cart.ts")) << fingerprints->dump();
    // Written back where it leaves, the result is the answer it carried.
    EXPECT_EQ(tools::tool_result_json(result).at("depositBlocks"), reply.body.at("depositBlocks")) << round;
  }

  // A chat that is not one of the job's threads is refused.
  reply = post_now("/v1/roduzazed-tool", {{"jobId", "job-5"}, {"name", "search_repo"}, {"threadId", "other-chat"}});
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.body["error"],
            "Roduzazed workspace tool refused: `other-chat` is not a coding thread of job `job-5`.");
}

TEST_F(PeerJobRoutes, FrameworkInstallStaysInTheChatsFolderAndWaitsForTheUsersYes) {
  const std::string thread = attach("job-6")["threadId"];

  // A target outside the chat's folder is refused before the user is asked.
  const std::size_t before = host().events().size();
  HttpReply reply = post_now("/v1/install-framework",
                             {{"threadId", thread}, {"framework", "vite-jsx"}, {"frameworkRootPath", "../elsewhere"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.body["ok"], false);
  EXPECT_FALSE(reply.body.value("error", "").empty());
  const std::vector<Json> events = host().events();
  for (std::size_t i = before; i < events.size(); ++i) EXPECT_NE(events[i]["event"], kRequestEvent);
  EXPECT_FALSE(fs::exists(fs::path(folder_).parent_path() / "elsewhere"));

  const auto choose = [](const char* option) {
    return Json{{"ok", true}, {"answers", {{"install_framework", {{"type", "option"}, {"optionIds", {option}}}}}}};
  };
  const fs::path manifest = fs::path(folder_) / "web" / "package.json";

  // The user says no: nothing is written.
  auto declined =
      post("/v1/install-framework", {{"thread_id", thread}, {"framework", "Vite-JSX"}, {"rootPath", "web"}});
  Json request = next_request("host_turn_ask");
  EXPECT_EQ(request["windowLabel"], "main");
  EXPECT_EQ(request["body"]["threadId"], thread);
  EXPECT_FALSE(request["body"].value("turnId", "").empty());
  EXPECT_EQ(request["body"]["questions"][0]["id"], "install_framework");
  answer(request, choose("decline"));
  reply = declined.get();
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.body, (Json{{"ok", false}, {"error", "The user declined the framework install."}}));
  EXPECT_FALSE(fs::exists(manifest));

  // The user says yes: the scaffold is laid into the folder.
  auto agreed = post("/v1/install-framework", {{"threadId", thread}, {"framework", "vite-jsx"}, {"rootPath", "web"}});
  request = next_request("host_turn_ask");
  answer(request, choose("install"));
  reply = agreed.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["ok"], true) << reply.body.dump();
  EXPECT_FALSE(reply.body.value("resultText", "").empty());
  EXPECT_TRUE(fs::exists(manifest));
}

// The Next.js generator run by a stand-in npx first on the host's PATH, which records each call in the
// project folder (where the jailed generator may write) and writes the manifest: nothing is
// downloaded. The stand-in lies beside the build: the jailed command's temporary folder is its own.
class PeerNextInstall : public PeerJobRoutes {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = PeerJobRoutes::host_options();
    options.env["PATH"] = (bin_.path() / "fake-bin").string() + ":/usr/bin:/bin";
    return options;
  }
  void SetUp() override {
    fs::create_directories(bin_.path() / "fake-bin");
    std::ofstream(bin_.path() / "fake-bin" / "npx") << "#!/bin/sh\n"
                                                      "printf '%s\\n' \"$@\" >> '" +
                                                          calls().string() +
                                                          "'\n"
                                                          "mkdir -p \"$2\" && printf '{}\\n' > \"$2/package.json\"\n"
                                                          "echo \"Success! Created $2\"\n";
    fs::permissions(bin_.path() / "fake-bin" / "npx", fs::perms::owner_all | fs::perms::group_read |
                                                          fs::perms::group_exec | fs::perms::others_read |
                                                          fs::perms::others_exec);
    PeerJobRoutes::SetUp();
  }
  fs::path calls() const { return fs::path(project_folder("shop")) / ".npx-calls.txt"; }
  testing::TempDir bin_{QUORVEX_BUILD_DIR};
};

TEST_F(PeerNextInstall, TheGeneratorRunsOnlyAfterTheUsersYes) {
  const std::string thread = attach("job-10")["threadId"];
  const auto choose = [](const char* option) {
    return Json{{"ok", true}, {"answers", {{"install_framework", {{"type", "option"}, {"optionIds", {option}}}}}}};
  };

  auto declined =
      post("/v1/install-framework", {{"threadId", thread}, {"framework", "next"}, {"frameworkRootPath", "site"}});
  Json request = next_request("host_turn_ask");
  const std::string prompt = request["body"]["questions"][0].value("prompt", "");
  EXPECT_NE(prompt.find("create-next-app with npx"), std::string::npos) << prompt;
  answer(request, choose("decline"));
  EXPECT_EQ(declined.get().status, 403);
  EXPECT_FALSE(fs::exists(calls()));

  // A dismissed question is no yes either.
  auto dismissed =
      post("/v1/install-framework", {{"threadId", thread}, {"framework", "next"}, {"frameworkRootPath", "site"}});
  answer(next_request("host_turn_ask"),
         {{"ok", false}, {"error", "Coding turn was cancelled."}, {"status", "cancelled"}});
  EXPECT_EQ(dismissed.get().status, 403);
  EXPECT_FALSE(fs::exists(calls()));

  auto agreed =
      post("/v1/install-framework", {{"threadId", thread}, {"framework", "next"}, {"frameworkRootPath", "site"}});
  answer(next_request("host_turn_ask"), choose("install"));
  const HttpReply reply = agreed.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (Json{{"ok", true}, {"resultText", "Success! Created site"}}));
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "site" / "package.json"));
  ASSERT_TRUE(fs::exists(calls()));
}

}  // namespace
}  // namespace quorvex::peer
