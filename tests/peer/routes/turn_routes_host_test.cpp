// The peer routes that take turns and open chats, called with curl on the running test host's peer
// server, against the scripted provider on 127.0.0.1.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desk/side_chats.h"
#include "records/record_json.h"
#include "support/json.h"
#include "testing/child_process.h"
#include "testing/local_llm_provider.h"
#include "testing/roduzazed_lite_fixture.h"

namespace quorvex::peer {
namespace {

using testing::answer_value;
using testing::LiteRole;
using testing::ProviderRequest;
using testing::ReplyScript;

constexpr const char* kSideChatOpened = "vantor://side-chat-opened";
constexpr const char* kSealAction = "seal_host_turn";

// curl as the PATH finds it.
std::filesystem::path curl_program() {
  std::stringstream folders(testing::search_path());
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "curl";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/curl";
}

struct PeerAnswer {
  int status = 0;  // the HTTP status; 0 when curl got none
  Json body;
  std::string curl_error;
};

class PeerTurnRoutes : public testing::RoduzazedLiteTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = RoduzazedLiteTest::host_options();
    options.env["QUORVEX_PEER_PORTS"] = "0";
    return options;
  }

  // The settings the window seats for turns that bring none.
  void seat_provider() {
    const Json llm{{"provider", "openai_compatible"},
                   {"apiKey", testing::kJobKey},
                   {"model", testing::kDriverModel},
                   {"baseUrl", provider_.base_url()}};
    answer_value(host().call("vantor_host_provider_set", Json{{"llm", llm}}));
  }

  // The running server's address and token, from its session file (waited for, bounded).
  std::pair<std::string, std::string> session() {
    host();
    const std::filesystem::path file = app_paths().config / "peer-session.json";
    for (int attempt = 0; attempt < 400; ++attempt) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      auto read = parse_json(text.str());
      if (read.ok() && read->is_object() && read->contains("baseUrl") && read->contains("token")) {
        return {(*read)["baseUrl"].get<std::string>(), (*read)["token"].get<std::string>()};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no peer session file at " << file << "; stderr:\n" << host().stderr_text();
    return {};
  }

  // POSTs the body with the session's bearer token; `max_seconds` ends curl early (a peer that goes away).
  PeerAnswer post(const std::string& path, const Json& body, int max_seconds = 120) {
    const auto [base, token] = session();
    testing::ChildOptions options;
    options.args = {"-sS", "-o", "-", "-w", "\n%{http_code}", "--max-time", std::to_string(max_seconds),
                    "-H", "Authorization: Bearer " + token, "-H", "Content-Type: application/json",
                    "--data-binary", "@-", base + path};
    options.stdin_text = body.dump();
    options.timeout = std::chrono::seconds(max_seconds + 30);
    const testing::ChildResult ran = testing::run_child(curl_program(), options);
    PeerAnswer answer;
    answer.curl_error = ran.err;
    const auto cut = ran.out.rfind('\n');
    if (cut == std::string::npos) return answer;
    answer.status = std::atoi(ran.out.substr(cut + 1).c_str());
    if (auto parsed = parse_json(ran.out.substr(0, cut)); parsed.ok()) answer.body = std::move(parsed).value();
    return answer;
  }

  std::future<PeerAnswer> post_async(const std::string& path, const Json& body) {
    session();  // read on this thread: the fixture's host is not shared with the call's thread
    return std::async(std::launch::async, [this, path, body] { return post(path, body); });
  }

  Json turn_body(const std::string& prompt) const { return Json{{"folder", folder_}, {"prompt", prompt}}; }

  // The seal of the turn of this thread that the window was told of.
  std::optional<Json> seal_of(const std::string& thread_id) {
    return next_event(testing::kNotifyEvent, [&](const Json& payload) {
      return payload.value("action", std::string()) == kSealAction &&
             payload["body"].value("threadId", std::string()) == thread_id;
    });
  }

  // Reads the file once the coding agent asks for it, then edits it, then says "Edited.".
  void script_edit() {
    write_project_file("src/app.ts", "export const total = 1;\n");
    lite_.queue(LiteRole::coding, testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
    lite_.queue(LiteRole::coding,
                testing::tool_reply("call_edit", "files_make_edits",
                                    {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                                 {"exact_text_to_replace", "total = 1"},
                                                                 {"replacement_text", "total = 2"}}})}}));
    lite_.queue(LiteRole::coding, testing::text_reply("Edited."));
  }

  // A chat of the project folder that has no turn yet.
  std::string new_folder_chat() {
    const PeerAnswer desk = post("/v1/desk", Json{{"folder", folder_}});
    EXPECT_EQ(desk.status, 200) << desk.body.dump() << desk.curl_error;
    return desk.body.value("deskChatId", std::string());
  }
};

TEST_F(PeerTurnRoutes, OneshotRunsOneTurnInANewSideChatAndAnswersWithItsText) {
  seat_provider();
  lite_.queue(LiteRole::coding, testing::text_reply("Hello from the turn."));

  const PeerAnswer answer = post("/v1/oneshot", turn_body("Say hello."));
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], true) << answer.body.dump();
  EXPECT_EQ(answer.body["status"], "turn_complete");
  EXPECT_EQ(answer.body["assistantText"], "Hello from the turn.");
  EXPECT_TRUE(answer.body["error"].is_null());
  const std::string thread = answer.body.value("threadId", std::string());
  ASSERT_FALSE(thread.empty());
  EXPECT_TRUE(answer.body["turnId"].is_string());

  // The user sees the chat: a side chat of the main window, holding the turn.
  std::optional<Json> opened = next_event(kSideChatOpened);
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)["threadId"], thread);
  // Asked for from outside the window, in the shape of the page's record of it.
  EXPECT_EQ((*opened)["openedBy"], "peer");
  const Result<desk::SideChatOpenedEvent> read = records::read_from_value<desk::SideChatOpenedEvent>(*opened);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(records::to_json_value(*read), *opened);
  const Json stored = stored_thread(thread);
  EXPECT_NE(stored.dump().find("Hello from the turn."), std::string::npos) << stored.dump();
  EXPECT_EQ(lite_.count(LiteRole::coding), 1u);
}

TEST_F(PeerTurnRoutes, OneshotWhoseProviderFailsAnswersTheFailedTurn) {
  seat_provider();
  lite_.queue(LiteRole::coding, ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));

  const PeerAnswer answer = post("/v1/oneshot", turn_body("Say hello."));
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], false);
  EXPECT_EQ(answer.body["status"], "failed") << answer.body.dump();
  EXPECT_TRUE(answer.body["error"].is_string());
  EXPECT_FALSE(answer.body.value("threadId", std::string()).empty());
}

// A oneshot whose reply the provider cuts short on every attempt (the body ends with neither a finish
// reason nor "[DONE]") answers a failed turn that names the cut, not a complete one; its chat keeps
// what streamed, marked as cut.
TEST_F(PeerTurnRoutes, OneshotWhoseReplyIsCutShortAnswersTheFailedTurn) {
  seat_provider();
  for (int attempt = 0; attempt < 3; ++attempt)
    lite_.queue(LiteRole::coding, ReplyScript().text("Half of ").text("the answer"));

  const PeerAnswer answer = post("/v1/oneshot", turn_body("Say hello."));
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], false) << answer.body.dump();
  EXPECT_EQ(answer.body["status"], "failed") << answer.body.dump();
  EXPECT_EQ(answer.body.value("error", std::string()), "vantor.stream_truncated:content_chars=18;tool_deltas=0;finish=(none)");
  EXPECT_NE(answer.body.value("assistantText", std::string()), "Half of the answer");
  const std::string thread = answer.body.value("threadId", std::string());
  ASSERT_FALSE(thread.empty());
  const std::string stored = stored_thread(thread).dump();
  EXPECT_NE(stored.find("\"content\":\"Half of the answer\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"cutShort\":true"), std::string::npos) << stored;
}

TEST_F(PeerTurnRoutes, BadTurnRequestsAreRefusedAndStartNothing) {
  const std::string file = folder_ + "/notes.txt";
  write_project_file("notes.txt", "x");
  struct Case {
    const char* name;
    const char* path;
    Json body;
    std::string error;
  };
  const auto refuse = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const PeerAnswer answer = post(c.path, c.body);
      EXPECT_EQ(answer.status, 400) << answer.body.dump() << answer.curl_error;
      EXPECT_EQ(answer.body["ok"], false);
      EXPECT_EQ(answer.body["error"], c.error) << answer.body.dump();
    }
  };
  const std::string no_provider =
      "No runnable LLM provider in Quorvex. Connect OpenRouter or an OpenAI-compatible endpoint.";
  refuse({
      {"no provider anywhere", "/v1/oneshot", turn_body("hi"), no_provider},
      {"no provider for a handle", "/v1/handle", turn_body("hi"), no_provider},
      {"no provider for a message", "/v1/message", Json{{"threadId", "t"}, {"message", "hi"}}, no_provider},
      {"blank prompt before the provider", "/v1/oneshot", Json{{"folder", folder_}, {"prompt", "  "}},
       "prompt is required."},
  });
  seat_provider();
  refuse({
      {"settings of the body that cannot run", "/v1/oneshot",
       Json{{"folder", folder_}, {"prompt", "hi"}, {"llm", {{"model", "m"}}}}, no_provider},
      {"blank prompt", "/v1/oneshot", Json{{"folder", folder_}, {"prompt", ""}}, "prompt is required."},
      {"no folder", "/v1/handle", Json{{"prompt", "hi"}}, "folder is required."},
      {"relative folder", "/v1/oneshot", Json{{"folder", "projects/x"}, {"prompt", "hi"}},
       "Workspace folder must be an absolute path."},
      {"missing folder", "/v1/handle", Json{{"folder", folder_ + "/missing"}, {"prompt", "hi"}},
       "Workspace folder does not exist."},
      {"a system folder", "/v1/oneshot", Json{{"folder", "/usr"}, {"prompt", "hi"}},
       "A system folder cannot be a writable chat folder; attach it read-only instead."},
      {"a file", "/v1/desk", Json{{"folder", file}}, "Workspace root must be a folder."},
      {"message without thread", "/v1/message", Json{{"message", "hi"}}, "threadId is required."},
      {"message without text", "/v1/message", Json{{"threadId", "t"}}, "message is required."},
      {"message to a missing folder", "/v1/message",
       Json{{"threadId", "t"}, {"message", "hi"}, {"workspaceRoot", folder_ + "/missing"}},
       "Workspace folder does not exist."},
  });

  EXPECT_TRUE(events_named(kSideChatOpened).empty());
  EXPECT_TRUE(events_named("vantor://desk-chat-opened").empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
  const Json jobs = snapshot()["jobs"];
  EXPECT_TRUE(jobs.is_array() && jobs.empty()) << jobs.dump();
}

TEST_F(PeerTurnRoutes, TheHomeFolderAndTheAppsOwnFoldersAreNoPeersToOpen) {
  seat_provider();
  const ports::AppPaths& own = app_paths();
  std::filesystem::create_directories(own.data / "credentials");
  const auto canonical = [](const std::filesystem::path& folder) {
    return std::filesystem::canonical(folder).string();
  };
  const std::string tail = "; open a project folder instead.";
  const std::string kept = " Quorvex's own folders (its settings, keys and stores)";
  struct Folder {
    const char* name;
    std::string folder;
    std::string error;
  };
  std::vector<Folder> folders = {
      {"the home folder", canonical(own.home),
       "`" + canonical(own.home) + "` is your home folder, which holds your keys and settings" + tail},
      {"the data folder", canonical(own.data), "`" + canonical(own.data) + "` is in one of" + kept + tail},
      {"the configuration folder", canonical(own.config), "`" + canonical(own.config) + "` is in one of" + kept + tail},
      {"a folder inside the data folder", canonical(own.data / "credentials"),
       "`" + canonical(own.data / "credentials") + "` is in one of" + kept + tail},
      {"a folder that holds them", canonical(root() / "data"),
       "`" + canonical(root() / "data") + "` holds" + kept + tail},
  };
  // Nor the folders where the user's credentials are kept, or one inside them.
  const std::string held =
      "` is or holds a folder where your credentials are kept (SSH and GnuPG keys, cloud and GitHub logins), "
      "which no remote party may open" + tail;
  for (const char* name : {".ssh", ".gnupg/private-keys-v1.d", ".aws", ".config/gh"}) {
    std::filesystem::create_directories(own.home / name);
    std::ofstream(own.home / name / "key") << "credential";
    folders.push_back({name, canonical(own.home / name), "`" + canonical(own.home / name) + held});
  }
  for (const Folder& each : folders) {
    SCOPED_TRACE(each.name);
    const std::vector<std::pair<std::string, Json>> asks = {
        {"/v1/oneshot", Json{{"folder", each.folder}, {"prompt", "Append to .bashrc."}}},
        {"/v1/handle", Json{{"folder", each.folder}, {"prompt", "Append to .bashrc."}}},
        {"/v1/desk", Json{{"folder", each.folder}}},
        {"/v1/message", Json{{"threadId", "t"}, {"message", "hi"}, {"workspaceRoot", each.folder}}},
        {"/v1/attach",
         Json{{"rootPath", each.folder}, {"jobId", "job-own"}, {"outcomeIntent", "Append to .bashrc."}}},
    };
    for (const auto& [path, body] : asks) {
      SCOPED_TRACE(path);
      const PeerAnswer answer = post(path, body);
      EXPECT_EQ(answer.status, 400) << answer.body.dump() << answer.curl_error;
      EXPECT_EQ(answer.body["ok"], false);
      EXPECT_EQ(answer.body["error"], each.error) << answer.body.dump();
    }
  }
  EXPECT_TRUE(events_named(kSideChatOpened).empty());
  EXPECT_TRUE(events_named("vantor://desk-chat-opened").empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
  const Json jobs = snapshot()["jobs"];
  EXPECT_TRUE(jobs.is_array() && jobs.empty()) << jobs.dump();
}

// Whatever store a folder's chats would keep, as the app names them in its cache.
bool has_store_for(const ports::AppPaths& own, const std::string& name) {
  const std::filesystem::path stores = own.cache / "WorkspaceBrain";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(stores, error)) {
    if (entry.path().filename().string().rfind(name + "-", 0) == 0 || entry.path().filename() == name) return true;
  }
  return false;
}

// A folder the chats may not write into (a system folder) is refused by every route that names one,
// before anything is seated or stored: the job's attach as well as the turns.
TEST_F(PeerTurnRoutes, ASystemFolderIsRefusedByEveryRouteBeforeAnythingIsKept) {
  seat_provider();
  const std::string refusal = "A system folder cannot be a writable chat folder; attach it read-only instead.";
  const std::vector<std::pair<std::string, Json>> asks = {
      {"/v1/oneshot", Json{{"folder", "/usr"}, {"prompt", "List the binaries."}}},
      {"/v1/handle", Json{{"folder", "/usr"}, {"prompt", "List the binaries."}}},
      {"/v1/desk", Json{{"folder", "/usr"}}},
      {"/v1/attach", Json{{"rootPath", "/usr"}, {"jobId", "job-usr"}, {"outcomeIntent", "List the binaries."}}},
  };
  for (const auto& [path, body] : asks) {
    SCOPED_TRACE(path);
    const PeerAnswer answer = post(path, body);
    EXPECT_EQ(answer.status, 400) << answer.body.dump() << answer.curl_error;
    EXPECT_EQ(answer.body["ok"], false);
    EXPECT_EQ(answer.body["error"], refusal) << answer.body.dump();
  }
  EXPECT_FALSE(has_store_for(app_paths(), "usr")) << "a refused folder got a store of chats";
  EXPECT_TRUE(events_named(kSideChatOpened).empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
  const Json jobs = snapshot()["jobs"];
  EXPECT_TRUE(jobs.is_array() && jobs.empty()) << jobs.dump();
}

// The user's message goes to a chat the app has: a thread id it has no chat for is refused with the
// reason (with or without a folder), and no turn runs; the app's own chat is answered as ever.
TEST_F(PeerTurnRoutes, AMessageToAThreadTheAppHasNoChatForIsRefusedAndRunsNothing) {
  seat_provider();
  const std::string told =
      "Quorvex has no chat `no-such-chat`: send to a chat of the app (its threadId), or start one with /v1/oneshot.";
  for (const Json& body : {Json{{"threadId", "no-such-chat"}, {"message", "Bump the total."}},
                           Json{{"threadId", " no-such-chat "}, {"message", "Bump the total."}, {"workspaceRoot", folder_}}}) {
    SCOPED_TRACE(body.dump());
    const PeerAnswer answer = post("/v1/message", body);
    EXPECT_EQ(answer.status, 404) << answer.body.dump() << answer.curl_error;
    EXPECT_EQ(answer.body["ok"], false);
    EXPECT_EQ(answer.body["error"], told) << answer.body.dump();
  }
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_FALSE(has_store_for(app_paths(), "unbound")) << "a turn ran in no folder";

  const std::string chat = new_folder_chat();
  ASSERT_FALSE(chat.empty());
  lite_.queue(LiteRole::coding, testing::text_reply("The total is 1."));
  const PeerAnswer answer = post("/v1/message", Json{{"threadId", chat}, {"message", "What is the total?"}});
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["status"], "turn_complete") << answer.body.dump();
  EXPECT_EQ(answer.body["assistantText"], "The total is 1.");
}

TEST_F(PeerTurnRoutes, HandleStartsALiteJobOnANewChatOfTheFolder) {
  seat_provider();
  lite_.choose(LiteRole::coding, write_receipt_then("Said hello."));
  const PeerAnswer answer = post("/v1/handle", turn_body("Say hello in the readme."));
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], true);
  EXPECT_EQ(answer.body["kind"], "codingRoduzazedLiteStarted");
  EXPECT_EQ(answer.body["jobKind"], "lite");
  EXPECT_EQ(answer.body["status"], "running");
  EXPECT_EQ(answer.body["source"], "vantor_roduzazed");
  EXPECT_EQ(answer.body.size(), 7u) << answer.body.dump();
  const std::string job = answer.body.value("jobId", std::string());
  const std::string thread = answer.body.value("threadId", std::string());
  ASSERT_FALSE(job.empty()) << answer.body.dump();
  ASSERT_FALSE(thread.empty());

  const Json entry = job_entry(snapshot(), job);
  ASSERT_TRUE(entry.is_object()) << snapshot().dump();
  EXPECT_EQ(entry.value("threadId", std::string()), thread) << entry.dump();
  EXPECT_EQ(wait_lite_finished(job)["status"], "done");
  EXPECT_GE(lite_.count(LiteRole::proxy), 1u);
}

// A small local model answers the job's forced intent call with empty arguments: the job ends at
// once, and the caller hears that it failed and why instead of "on it". A job that gets under way
// afterwards on the same host is still answered as started.
TEST_F(PeerTurnRoutes, HandleOfAJobThatFailsAtItsFirstModelCallFailsWithTheReason) {
  seat_provider();
  // Every intent call (the job's retry too) answered with empty arguments.
  std::atomic<bool> empty_intents{true};
  lite_.choose(LiteRole::intent, [&empty_intents](const testing::ProviderRequest&) {
    if (empty_intents) return testing::forced_call_reply("roduzazed_lite_intent", Json::object());
    return testing::intent_reply("The greeting works.", "Hand back when the greeting file exists.",
                                 "What was built and where.");
  });
  const PeerAnswer failed = post("/v1/handle", turn_body("Say hello in the readme."));
  EXPECT_EQ(failed.status, 500) << failed.body.dump() << failed.curl_error;
  EXPECT_EQ(failed.body.value("ok", true), false) << failed.body.dump();
  const std::string reason = failed.body.value("error", std::string());
  EXPECT_TRUE(reason.starts_with("Roduzazed Lite")) << failed.body.dump();
  EXPECT_GE(lite_.count(LiteRole::intent), 1u);
  EXPECT_EQ(lite_.count(LiteRole::proxy), 0u);

  empty_intents = false;
  lite_.choose(LiteRole::coding, write_receipt_then("Said hello."));
  const PeerAnswer started = post("/v1/handle", turn_body("Say hello in the readme."));
  ASSERT_EQ(started.status, 200) << started.body.dump() << started.curl_error;
  const std::string job = started.body.value("jobId", std::string());
  ASSERT_FALSE(job.empty()) << started.body.dump();
  EXPECT_EQ(wait_lite_finished(job)["status"], "done");
}

TEST_F(PeerTurnRoutes, AMessageWithoutAModeIsTheUsersTurnAndItsEditAsksTheWindow) {
  seat_provider();
  const std::string chat = new_folder_chat();
  ASSERT_FALSE(chat.empty());
  script_edit();

  std::future<PeerAnswer> pending = post_async("/v1/message", Json{{"threadId", chat}, {"message", "Bump the total."}});
  std::optional<Json> asked = next_event(testing::kRequestEvent);
  ASSERT_TRUE(asked) << "the edit was made without the user's approval";
  EXPECT_EQ((*asked)["action"], "host_turn_file_edit_approval") << asked->dump();
  host().send_call("vantor_host_turn_reply",
                   Json{{"request", {{"requestId", (*asked)["requestId"]}, {"payload", {{"ok", true}, {"approved", true}}}}}});

  const PeerAnswer answer = pending.get();
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["status"], "turn_complete") << answer.body.dump();
  EXPECT_EQ(answer.body["threadId"], chat);
  EXPECT_EQ(answer.body["assistantText"], "Edited.");
  EXPECT_TRUE(answer.body["turnReceipt"]["mutationReceipts"].is_array()) << answer.body.dump();
  EXPECT_EQ(answer.body["turnReceipt"]["mutationReceipts"].size(), 1u) << answer.body.dump();
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
}

// A message sent to a chat while its turn runs is queued behind that turn, as the chat's composer
// queues it: the running turn ends whole (never stopped), then the message has a turn of its own.
TEST_F(PeerTurnRoutes, AMessageToAChatWhoseTurnRunsWaitsForThatTurnAndStopsNothing) {
  seat_provider();
  const std::string chat = new_folder_chat();
  ASSERT_FALSE(chat.empty());
  lite_.queue(LiteRole::coding,
              ReplyScript().text("The first").pause(std::chrono::milliseconds(4000)).text(" answer.").finish("stop"));
  lite_.queue(LiteRole::coding,
              ReplyScript().text("The second").pause(std::chrono::milliseconds(600)).text(" answer.").finish("stop"));
  lite_.queue(LiteRole::coding, testing::text_reply("The third answer."));

  std::future<PeerAnswer> first = post_async("/v1/message", Json{{"threadId", chat}, {"message", "First question."}});
  ASSERT_TRUE(lite_.wait_for(LiteRole::coding, 1)) << "the first turn never asked the provider";
  // Two more while it runs: they go out in the order they came, each once the one before has ended.
  std::future<PeerAnswer> second = post_async("/v1/message", Json{{"threadId", chat}, {"message", "Second question."}});
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  std::future<PeerAnswer> third = post_async("/v1/message", Json{{"threadId", chat}, {"message", "Third question."}});

  const PeerAnswer one = first.get();
  ASSERT_EQ(one.status, 200) << one.body.dump() << one.curl_error;
  EXPECT_EQ(one.body["status"], "turn_complete") << one.body.dump();
  EXPECT_EQ(one.body["assistantText"], "The first answer.") << one.body.dump();
  const PeerAnswer two = second.get();
  ASSERT_EQ(two.status, 200) << two.body.dump() << two.curl_error;
  EXPECT_EQ(two.body["status"], "turn_complete") << two.body.dump();
  EXPECT_EQ(two.body["assistantText"], "The second answer.") << two.body.dump();
  const PeerAnswer three = third.get();
  ASSERT_EQ(three.status, 200) << three.body.dump() << three.curl_error;
  EXPECT_EQ(three.body["status"], "turn_complete") << three.body.dump();
  EXPECT_EQ(three.body["assistantText"], "The third answer.") << three.body.dump();
  for (const Json& line : events_named(testing::kNotifyEvent)) {
    const Json& payload = line["payload"];
    if (payload.value("action", std::string()) != kSealAction) continue;
    EXPECT_EQ(payload["body"].value("status", std::string()), "turn_complete") << payload.dump();
  }
}

TEST_F(PeerTurnRoutes, AMessageInTheRoduzazedModeEditsWithoutAsking) {
  seat_provider();
  const std::string chat = new_folder_chat();
  ASSERT_FALSE(chat.empty());
  script_edit();

  const PeerAnswer answer =
      post("/v1/message", Json{{"threadId", chat}, {"text", "Bump the total."}, {"mode", " Roduzazed "}});
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], true) << answer.body.dump();
  EXPECT_EQ(answer.body["status"], "turn_complete");
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  for (const Json& line : events_named(testing::kRequestEvent)) {
    EXPECT_NE(line["payload"].value("action", std::string()), "host_turn_file_edit_approval") << line.dump();
  }
}


// A create whose arguments the transport cut off inside its content.
ReplyScript cut_create(const std::string& id, const std::string& path) {
  return ReplyScript()
      .tool_call(0, id, "files_create_new", R"({"path":")" + path + R"(","content":"hello)")
      .tool_call(0, "", "", " wor")
      .finish("tool_calls")
      .done();
}

ReplyScript command(const std::string& id, const std::string& text) {
  return testing::tool_reply(id, "terminal_run", {{"command", text}, {"purpose", "Step " + id}});
}

// Turns sent through /v1/message, in the user's mode and in the Roduzazed mode, each of several rounds: a
// command that fails, a write the transport cut off and the commands around them are each told once and
// in order in every later request of the turn, with what they gave; the next message's turn in the
// user's chat goes on from the rounds as they were told.
TEST_F(PeerTurnRoutes, MessagesOfSeveralRoundsTellTheModelEveryRoundAsItRan) {
  constexpr const char* kNote =
      "Previous create/edit had a transport truncation mid-write. Host closed the open field and saved what "
      "arrived. Review and edit as needed to finalize.";
  seat_provider();
  write_project_file("README.md", "# Shop\n");
  for (const std::string mode : {"", "Roduzazed"}) {
    const std::string chat = new_folder_chat();
    ASSERT_FALSE(chat.empty());
    const std::string p = mode.empty() ? "user-" : "job-";
    const std::vector<std::string> ids{p + "a", p + "grep", p + "cut", p + "d"};
    lite_.queue(LiteRole::coding, command(p + "a", "echo A"));
    lite_.queue(LiteRole::coding, command(p + "grep", "grep -n nothing-here README.md"));
    lite_.queue(LiteRole::coding, cut_create(p + "cut", "notes/" + p + "n.txt"));
    lite_.queue(LiteRole::coding, command(p + "d", "echo D"));
    lite_.queue(LiteRole::coding, testing::text_reply("Done."));
    const std::size_t before = lite_.count(LiteRole::coding);
    Json body{{"threadId", chat}, {"message", "Work through it."}};
    if (!mode.empty()) body["mode"] = mode;
    const PeerAnswer answer = post("/v1/message", body);
    ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
    EXPECT_EQ(answer.body["status"], "turn_complete") << answer.body.dump();
    EXPECT_EQ(read_project_file("notes/" + p + "n.txt"), "hello wor");
    const std::vector<ProviderRequest> all = lite_.requests(LiteRole::coding);
    ASSERT_EQ(all.size(), before + 5);
    const std::vector<ProviderRequest> turn(all.end() - 5, all.end());
    for (std::size_t k = 0; k < turn.size(); ++k) {
      EXPECT_EQ(testing::assistant_call_ids(turn[k].body), std::vector<std::string>(ids.begin(), ids.begin() + k)) << p << k;
      for (std::size_t at = 0; at < k; ++at)
        EXPECT_NE(testing::tool_message(turn[k].body, ids[at]), testing::kNoToolMessage) << p << k << " " << ids[at];
    }
    const Json& last = turn.back().body;
    EXPECT_NE(testing::tool_message(last, p + "grep").find("exit_code: 1"), std::string::npos)
        << testing::tool_message(last, p + "grep");
    EXPECT_NE(testing::tool_message(last, p + "cut").find(kNote), std::string::npos) << testing::tool_message(last, p + "cut");
    EXPECT_NE(testing::tool_message(last, p + "d").find("D"), std::string::npos);

    // The next message: the user's chat carries the rounds before it as they were told.
    lite_.queue(LiteRole::coding, command(p + "e", "echo E"));
    lite_.queue(LiteRole::coding, testing::text_reply("Done again."));
    body["message"] = "Go on.";
    const PeerAnswer next = post("/v1/message", body);
    ASSERT_EQ(next.status, 200) << next.body.dump() << next.curl_error;
    EXPECT_EQ(next.body["status"], "turn_complete") << next.body.dump();
    const std::vector<ProviderRequest> after = lite_.requests(LiteRole::coding);
    ASSERT_EQ(after.size(), before + 7);
    std::vector<std::string> expected = mode.empty() ? ids : std::vector<std::string>{};
    EXPECT_EQ(testing::assistant_call_ids(after[before + 5].body), expected) << p;
    expected.push_back(p + "e");
    EXPECT_EQ(testing::assistant_call_ids(after[before + 6].body), expected) << p;
    if (mode.empty()) {
      EXPECT_NE(testing::tool_message(after[before + 5].body, p + "cut").find(kNote), std::string::npos)
          << testing::tool_message(after[before + 5].body, p + "cut");
    }
  }
}

TEST_F(PeerTurnRoutes, DeskOpensTheFolderAsTheMainWindowsDeskChat) {
  const PeerAnswer answer = post("/v1/desk", Json{{"folder", folder_ + "/"}});
  ASSERT_EQ(answer.status, 200) << answer.body.dump() << answer.curl_error;
  EXPECT_EQ(answer.body["ok"], true);
  EXPECT_EQ(answer.body["folder"], folder_);
  const std::string chat = answer.body.value("deskChatId", std::string());
  ASSERT_FALSE(chat.empty());
  EXPECT_TRUE(answer.body["binding"].is_object()) << answer.body.dump();

  const Json view = answer_value(host().call("vantor_chat_lane_snapshot"));
  EXPECT_EQ(view["desk"]["deskChatId"], chat) << view.dump();
}

// The user's turn is the window's as much as its caller's: a command that goes away (Ctrl+C, a closed
// terminal, a killed process) leaves it running, and it ends with its whole reply.
TEST_F(PeerTurnRoutes, APeerThatGoesAwayLeavesItsTurnRunning) {
  seat_provider();
  lite_.queue(LiteRole::coding,
              ReplyScript().text("Thinking").pause(std::chrono::milliseconds(3000)).text(" it through.").finish("stop"));
  const auto [base, token] = session();

  // curl posts and is killed once the turn is streaming: the peer is gone mid-turn.
  const std::string body = turn_body("Think it through.").dump();
  const std::string bearer = "Authorization: Bearer " + token;
  const std::string url = base + "/v1/oneshot";
  const std::string curl = curl_program().string();
  std::vector<const char*> argv = {curl.c_str(), "-sS", "-o", "/dev/null", "-H", bearer.c_str(),
                                   "--data-binary", body.c_str(), url.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t peer = -1;
  ASSERT_EQ(posix_spawn(&peer, curl.c_str(), &quiet, nullptr, const_cast<char* const*>(argv.data()), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  const bool streaming = lite_.wait_for(LiteRole::coding, 1);
  ::kill(peer, SIGKILL);
  int ended = 0;
  ::waitpid(peer, &ended, 0);
  ASSERT_TRUE(streaming) << "the turn never asked the provider";

  std::optional<Json> opened = next_event(kSideChatOpened);
  ASSERT_TRUE(opened);
  const std::optional<Json> seal = seal_of((*opened)["threadId"].get<std::string>());
  ASSERT_TRUE(seal) << "the turn never ended";
  EXPECT_EQ((*seal)["body"]["status"], "turn_complete") << seal->dump();
  EXPECT_EQ((*seal)["body"]["assistantText"], "Thinking it through.") << seal->dump();
}

// A oneshot on another folder runs in a side chat of the window that shows the project, and the
// window keeps its folder: a job a peer attaches in that other folder then opens a window there; it is
// not handed to the project's window, which would refuse it as the wrong project window.
TEST_F(PeerTurnRoutes, AJobInTheFolderOfAnEarlierOneshotOpensAWindowOnThatFolder) {
  seat_provider();
  const PeerAnswer desk = post("/v1/desk", Json{{"folder", folder_}});
  ASSERT_EQ(desk.status, 200) << desk.body.dump();
  const std::string kiosk = project_folder("kiosk");
  lite_.queue(LiteRole::coding, testing::text_reply("The kiosk sells tea."));
  const PeerAnswer oneshot = post("/v1/oneshot", Json{{"folder", kiosk}, {"prompt", "What does the kiosk sell?"}});
  ASSERT_EQ(oneshot.status, 200) << oneshot.body.dump() << oneshot.curl_error;
  EXPECT_EQ(oneshot.body["assistantText"], "The kiosk sells tea.");

  auto attached = post_async("/v1/attach", Json{{"rootPath", kiosk}, {"jobId", "job-kiosk"}, {"outcomeIntent", "Price the tea."}});
  const std::optional<Json> opened = next_event("vantor://open-workspace");
  ASSERT_TRUE(opened) << everything_said();
  EXPECT_EQ((*opened)["rootPath"], kiosk);
  const std::string label = opened->value("windowLabel", "");
  ASSERT_NE(label, "main");
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", kiosk}}}}, label));
  const std::optional<Json> request = next_event(testing::kRequestEvent, [](const Json& payload) { return payload.value("action", "") == "attach"; });
  ASSERT_TRUE(request);
  EXPECT_EQ((*request)["windowLabel"], label);
  answer_value(host().call("vantor_host_turn_reply", Json{{"request", {{"requestId", (*request)["requestId"]}, {"payload", {{"ok", true}, {"jobId", "job-kiosk"}}}}}}));
  const PeerAnswer answer = attached.get();
  EXPECT_EQ(answer.status, 200) << answer.body.dump();
  // The project's window still has its desk chat on the project.
  EXPECT_EQ(answer_value(host().call("vantor_chat_lane_snapshot"))["desk"]["deskChatId"], desk.body["deskChatId"]);
}

}  // namespace
}  // namespace quorvex::peer
