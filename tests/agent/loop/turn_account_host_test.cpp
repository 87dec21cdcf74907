// What the model reads of a chat is what happened in it: chats of several turns of several rounds run
// through the test host against the scripted provider on 127.0.0.1, in a window chat and in a Roduzazed
// chat, and the request bodies the provider received are read for each round that ran (succeeded,
// failed, refused), a write the transport cut off, the chat's terminal sessions and their board, a
// background run, a file cut at the seat limit, the calls as restated, the diffs and the answers the
// user gave, also after a restart of the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_llm_provider.h"
#include "testing/mcp_host_fixture.h"
#include "testing/scripted_chat.h"
#include "testing/temp_dir.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;
using testing::ReplyScript;
using testing::ScriptedCall;
using testing::tool_message;

constexpr const char* kTruncationNote =
    "Previous create/edit had a transport truncation mid-write. Host closed the open field and saved what "
    "arrived. Review and edit as needed to finalize.";


// The request's tool call of this id ({} when it has none).
Json restated_call(const Json& body, const std::string& id) {
  for (const Json& message : body.value("messages", Json::array())) {
    if (message.value("role", std::string()) != "assistant" || !message.contains("tool_calls")) continue;
    for (const Json& call : message["tool_calls"])
      if (call.value("id", std::string()) == id) return call;
  }
  return Json::object();
}

// The system messages of the request, joined.
std::string system_text(const Json& body) {
  std::string text;
  for (const Json& message : body.value("messages", Json::array()))
    if (message.value("role", std::string()) == "system" && message["content"].is_string())
      text += message["content"].get<std::string>() + "\n";
  return text;
}

// The TERMINAL STATUS board the request carries ("" when none).
std::string board(const Json& body) {
  for (const Json& message : body.value("messages", Json::array())) {
    if (!message["content"].is_string()) continue;
    const std::string content = message["content"].get<std::string>();
    if (content.find("TERMINAL STATUS") != std::string::npos) return content;
  }
  return "";
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TurnAccount : public testing::ScriptedChatTest {
 protected:
  // The bodies of the turns' own streamed requests so far.
  std::vector<Json> bodies() const {
    std::vector<Json> out;
    for (const testing::ProviderRequest& request : turn_requests())
      if (request.body.value("stream", false)) out.push_back(request.body);
    return out;
  }
  // Runs one turn of these rounds (one reply each) and its closing text; the bodies of its requests.
  std::vector<Json> run_turn(const std::string& chat, const std::string& text, const std::vector<ReplyScript>& rounds,
                             bool roduzazed, const std::string& status = "turn_complete") {
    const std::size_t before = bodies().size();
    for (const ReplyScript& round : rounds) script(round);
    script(testing::text_reply("Done: " + text));
    Json request = start_request(chat, text);
    if (roduzazed) request["request"]["mode"] = "Roduzazed";
    start(request);
    EXPECT_EQ(until_seal(approve_edits).seal["status"], status) << text;
    std::vector<Json> all = bodies();
    return std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
};

ReplyScript run_step(const std::string& id, const std::string& command) {
  return testing::tool_reply(id, "terminal_run", {{"command", command}, {"purpose", "Step " + id}});
}

// One turn's rounds, with their call ids: commands that succeed and fail, a read, an edit, an edit that
// is refused, a command that reads the edited file, two searches and a last command.
struct Steps {
  std::vector<ReplyScript> replies;
  std::vector<std::string> ids;
};

Steps steps(const std::string& label, const std::string& turn) {
  const std::string p = "t" + label + "_";
  Steps out;
  const auto add = [&out](const std::string& id, ReplyScript reply) {
    out.ids.push_back(id);
    out.replies.push_back(std::move(reply));
  };
  add(p + "a", run_step(p + "a", "echo A"));
  add(p + "grep", run_step(p + "grep", "grep -rn nothing-here ."));
  add(p + "read", testing::tool_reply(p + "read", "workspace_read_files", {{"paths", {"README.md"}}}));
  add(p + "edit", testing::tool_reply(p + "edit", "files_make_edits",
                                      {{"edits", Json::array({Json{{"path", "README.md"},
                                                                   {"exact_text_to_replace", "alpha-" + turn},
                                                                   {"replacement_text", "beta-" + turn}}})}}));
  add(p + "miss", testing::tool_reply(p + "miss", "files_make_edits",
                                      {{"edits", Json::array({Json{{"path", "README.md"},
                                                                   {"exact_text_to_replace", "no-such-text"},
                                                                   {"replacement_text", "x"}}})}}));
  add(p + "cat", run_step(p + "cat", "cat README.md"));
  add(p + "q1", testing::tool_reply(p + "q1", "workspace_query", {{"query", "alpha"}}));
  add(p + "q2", testing::tool_reply(p + "q2", "workspace_query", {{"query", "beta"}}));
  add(p + "false", run_step(p + "false", "false"));
  add(p + "d", run_step(p + "d", "echo D"));
  return out;
}

// Each request of the turn carries every round before it, once and in order, each with its tool message.
void expect_every_round(const std::vector<Json>& requests, const Steps& turn, const std::string& label) {
  ASSERT_EQ(requests.size(), turn.ids.size() + 1) << label;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::vector<std::string> expected(turn.ids.begin(), turn.ids.begin() + static_cast<std::ptrdiff_t>(k));
    EXPECT_EQ(testing::assistant_call_ids(requests[k]), expected) << label << ", request " << k;
    for (const std::string& id : expected)
      EXPECT_NE(tool_message(requests[k], id), testing::kNoToolMessage) << label << ", request " << k << ", " << id;
  }
}

TEST_F(TurnAccount, EveryRoundThatRanStaysInEveryLaterRequestOnceAndInOrder) {
  write_project_file("README.md", "# Shop\nalpha-0\nalpha-1\nalpha-2\n");
  for (const std::string chat : {"window-chat", "job-chat"}) bind(chat);
  for (const std::string turn : {"0", "1"}) {
    for (const bool roduzazed : {false, true}) {
      const std::string chat = roduzazed ? "job-chat" : "window-chat";
      const Steps turn_steps = steps(turn + (roduzazed ? "j" : "w"), turn);
      expect_every_round(run_turn(chat, "Step through turn " + turn, turn_steps.replies, roduzazed), turn_steps,
                         chat + " turn " + turn);
      write_project_file("README.md", "# Shop\nalpha-0\nalpha-1\nalpha-2\n");
    }
  }
  // After a restart the chats go on as before.
  start_host_again();
  for (const std::string chat : {"window-chat", "job-chat"}) bind(chat);
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    const Steps turn_steps = steps(std::string("2") + (roduzazed ? "j" : "w"), "2");
    expect_every_round(run_turn(chat, "Step through turn 2", turn_steps.replies, roduzazed), turn_steps,
                       chat + " turn 2");
  }
}

// A create whose arguments the transport cut off inside its content.
ReplyScript cut_create(const std::string& id, const std::string& path) {
  return ReplyScript()
      .tool_call(0, id, "files_create_new", R"({"path":")" + path + R"(","content":"hello)")
      .tool_call(0, "", "", " wor")
      .finish("tool_calls")
      .usage({{"prompt_tokens", 200}, {"completion_tokens", 30}, {"total_tokens", 230}})
      .done();
}

TEST_F(TurnAccount, AWriteCutOffInTransportIsReportedWithItsNoteInEveryLaterRequest) {
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    const std::string path = roduzazed ? "notes/job.txt" : "notes/window.txt";
    bind(chat);
    for (const std::string turn : {"0", "1"}) {
      const std::string id = chat + "-cut-" + turn;
      const std::string file = turn == "0" ? path : path + ".again";
      const std::vector<Json> requests =
          run_turn(chat, "Write the note " + turn, {cut_create(id, file), run_step(id + "-after", "echo after")},
                   roduzazed);
      ASSERT_EQ(requests.size(), 3u);
      EXPECT_EQ(read_project_file(file), "hello wor") << chat;
      for (std::size_t k = 1; k < requests.size(); ++k) {
        const std::string message = tool_message(requests[k], id);
        EXPECT_TRUE(holds(message, kTruncationNote)) << chat << " request " << k << ": " << message;
      }
    }
  }
}

class TurnAccountTerminal : public TurnAccount {
 protected:
  // A live session of the chat: the model's own, or with `app` one the app started for its own work.
  std::string start_session(const std::string& chat, const std::string& command, bool app = false) {
    Json args{{"threadId", chat}, {"command", command}};
    if (app) args["origin"] = "app";
    const Json started = answer_value(host().call("test_host_start_chat_terminal", args));
    return started.value("sessionId", std::string());
  }
};

// The board's slot (1-based) of the first row that holds this text; 0 when no row does.
std::size_t slot_holding(const std::string& board_text, const std::string& part) {
  for (std::size_t slot = 1; slot <= 9; ++slot) {
    const std::string row = "| " + std::to_string(slot) + "    | ";
    const std::size_t at = board_text.find(row);
    if (at == std::string::npos) break;
    const std::size_t end = board_text.find('\n', at);
    if (holds(board_text.substr(at, end - at), part)) return slot;
  }
  return 0;
}

// The board's slot (1-based) of the session running this command; 0 when the board lists none.
std::size_t slot_of(const std::string& board_text, const std::string& command) {
  return slot_holding(board_text, "`" + command + "`");
}

TEST_F(TurnAccountTerminal, TheBoardAndTheTerminalToolsNumberOneListWithoutTheAppsOwnSessions) {
  bind("c1");
  start_session("c1", "sleep 300");
  const std::string repair = start_session("c1", "rm -rf node_modules && sleep 301", /*app=*/true);
  start_session("c1", "sleep 302");
  start_session("c1", "sleep 303");
  ASSERT_FALSE(repair.empty());
  // The model reads the board of its first request and stops the slot of `sleep 302` there.
  auto target = std::make_shared<std::atomic<std::size_t>>(0);
  provider_.set_chooser([target, repair](const testing::ProviderRequest& asked) {
    if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
      return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
    const std::vector<std::string> ids = testing::assistant_call_ids(asked.body);
    if (ids.empty()) {
      *target = slot_of(board(asked.body), "sleep 302");
      return testing::tool_reply("stop_slot", "terminal_stop", {{"session_id", std::to_string(target->load())}});
    }
    if (ids.size() == 1) return testing::tool_reply("stop_repair", "terminal_stop", {{"session_id", repair}});
    if (ids.size() == 2) return testing::tool_reply("stop_past", "terminal_stop", {{"session_id", "slot 3"}});
    return testing::text_reply("Stopped.");
  });
  start(start_request("c1", "Stop the server that sleeps 302 seconds."));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const std::vector<Json> requests = bodies();
  ASSERT_EQ(requests.size(), 4u);
  const std::string first = board(requests[0]);
  for (const std::string command : {"sleep 300", "sleep 302", "sleep 303"})
    EXPECT_NE(slot_of(first, command), 0u) << command << "\n" << first;
  EXPECT_EQ(slot_of(first, "sleep 304"), 0u);
  EXPECT_FALSE(holds(first, "node_modules")) << first;
  EXPECT_FALSE(holds(first, "| 4    |")) << first;
  // That slot is the session the stop ends.
  ASSERT_NE(target->load(), 0u) << first;
  const std::string stopped = tool_message(requests[1], "stop_slot");
  EXPECT_TRUE(holds(stopped, "sleep 302")) << stopped;
  const std::string second = board(requests[1]);
  EXPECT_NE(slot_of(second, "sleep 300"), 0u) << second;
  EXPECT_NE(slot_of(second, "sleep 303"), 0u) << second;
  EXPECT_EQ(slot_of(second, "sleep 302"), 0u) << second;
  // The app's own session cannot be named, and the board has no third slot now.
  EXPECT_TRUE(holds(tool_message(requests[2], "stop_repair"), "No live session matched"))
      << tool_message(requests[2], "stop_repair");
  EXPECT_TRUE(holds(tool_message(requests[3], "stop_past"), "Board slot 3 is empty."))
      << tool_message(requests[3], "stop_past");
  EXPECT_NE(slot_of(board(requests[3]), "sleep 300"), 0u) << board(requests[3]);
  EXPECT_NE(slot_of(board(requests[3]), "sleep 303"), 0u) << board(requests[3]);
}

ReplyScript background_run(const std::string& id, const std::string& command) {
  return testing::tool_reply(id, "terminal_run", {{"command", command}, {"purpose", "serve"}, {"background", true}});
}

// One chat as a working session leaves it: turns whose commands fail, a write the transport cut off, a
// server of the model's beside one of the app's, a folder attached beside the main one, and a restart.
// Each request of a turn holds every round before it once and in order with what it gave.
TEST_F(TurnAccountTerminal, AChatOfFailuresACutWriteServersAndAnAttachedFolderIsToldAsItHappened) {
  namespace fs = std::filesystem;
  const std::string chat = "work-chat";
  write_project_file("README.md", "# Shop\nalpha\n");
  // Beside the main folder, out of /tmp: the terminal's jail gives every run a /tmp of its own.
  testing::TempDir folders(QUORVEX_BUILD_DIR);
  const std::string six = fs::canonical(folders.path()).string() + "/six";
  fs::create_directories(six);
  testing::write_text(fs::path(six) / "six.py", "def add_metaclass(metaclass):\n    return metaclass\n");
  const auto attach = [&] {
    answer_value(host().call("vantor_chat_lane_attach",
                             Json{{"request", {{"chatId", chat}, {"folder", six}, {"isWritable", true}}}}));
  };
  const auto read_six = [&](const std::string& id) {
    return testing::tool_reply(id, "workspace_read_files", {{"paths", {six + "/six.py"}}});
  };
  bind(chat);
  attach();

  const std::vector<std::string> first_ids{"a", "grep", "cut", "six", "serve", "d"};
  const std::vector<Json> first =
      run_turn(chat, "Start the work.",
               {run_step("a", "echo A"), run_step("grep", "grep -rn nothing-here ."), cut_create("cut", "notes/n.txt"),
                read_six("six"), background_run("serve", "sleep 330"), run_step("d", "echo D")},
               false);
  ASSERT_EQ(first.size(), first_ids.size() + 1);
  for (std::size_t k = 0; k < first.size(); ++k) {
    const std::vector<std::string> ran(first_ids.begin(), first_ids.begin() + static_cast<std::ptrdiff_t>(k));
    EXPECT_EQ(testing::assistant_call_ids(first[k]), ran) << "request " << k;
  }
  const Json& last = first.back();
  EXPECT_TRUE(holds(tool_message(last, "a"), "A")) << tool_message(last, "a");
  for (const char* told : {"status: failed", "exit_code: 1"})
    EXPECT_TRUE(holds(tool_message(last, "grep"), told)) << tool_message(last, "grep");
  for (std::size_t k = 3; k < first.size(); ++k)
    EXPECT_TRUE(holds(tool_message(first[k], "cut"), kTruncationNote)) << k << ": " << tool_message(first[k], "cut");
  EXPECT_EQ(read_project_file("notes/n.txt"), "hello wor");
  EXPECT_TRUE(holds(tool_message(last, "six"), "def add_metaclass")) << tool_message(last, "six");
  EXPECT_EQ(slot_of(board(last), "sleep 330"), 1u) << board(last);

  // Between the turns the app starts a session of its own, which the model never sees nor names.
  ASSERT_FALSE(start_session(chat, "rm -rf node_modules && sleep 331", /*app=*/true).empty());
  const std::vector<Json> second =
      run_turn(chat, "Stop the server and look at the note.",
               {testing::tool_reply("stop", "terminal_stop", {{"session_id", "1"}}), run_step("cat", "cat notes/n.txt"),
                run_step("grep2", "grep -rn nothing-here notes")},
               false);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(slot_of(board(second[0]), "sleep 330"), 1u) << board(second[0]);
  EXPECT_FALSE(holds(board(second[0]), "node_modules")) << board(second[0]);
  EXPECT_TRUE(holds(tool_message(second[1], "stop"), "sleep 330")) << tool_message(second[1], "stop");
  EXPECT_EQ(slot_of(board(second[1]), "sleep 330"), 0u) << board(second[1]);
  EXPECT_FALSE(holds(board(second[1]), "node_modules")) << board(second[1]);
  EXPECT_TRUE(holds(tool_message(second[3], "cat"), "hello wor")) << tool_message(second[3], "cat");
  EXPECT_EQ(testing::assistant_call_ids(second[3]), (std::vector<std::string>{"stop", "cat", "grep2"}));
  EXPECT_TRUE(holds(tool_message(second[3], "grep2"), "exit_code: 1")) << tool_message(second[3], "grep2");

  // After a restart the chat goes on in both folders.
  start_host_again();
  bind(chat);
  attach();
  const std::vector<Json> third =
      run_turn(chat, "Check again.", {read_six("six_again"), run_step("e", "echo E")}, false);
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(testing::assistant_call_ids(third[2]), (std::vector<std::string>{"six_again", "e"}));
  EXPECT_TRUE(holds(tool_message(third[2], "six_again"), "def add_metaclass")) << tool_message(third[2], "six_again");
  EXPECT_TRUE(holds(tool_message(third[2], "e"), "E")) << tool_message(third[2], "e");
}

// A step of a scripted turn: the reply to the first request of the turn that has no answer to `id` yet;
// it may read that request (its board, say).
struct Step {
  std::string id;
  std::function<ReplyScript(const Json& body)> reply;
};

Step call_step(const std::string& id, const std::string& tool, Json arguments) {
  return {id, [id, tool, arguments](const Json&) { return testing::tool_reply(id, tool, arguments); }};
}

Step command_step(const std::string& id, const std::string& command, bool background = false) {
  Json arguments{{"command", command}, {"purpose", "Step " + id}};
  if (background) arguments["background"] = true;
  return call_step(id, "terminal_run", arguments);
}

// The tool messages a request answers its calls with, by call id, in order.
std::vector<std::pair<std::string, std::string>> told(const Json& body) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& id : testing::assistant_call_ids(body)) out.emplace_back(id, tool_message(body, id));
  return out;
}

// What the model must read of a call in every request after it ran, and what it must never read.
struct Account {
  std::string id;
  std::vector<std::string> says;
  std::vector<std::string> never;
};

// Each request of the turn holds every call before it once and in order, each with its tool message;
// the message of a call that ran reads the same in every later request and holds what happened.
void expect_account(const std::vector<Json>& requests, const std::vector<Account>& accounts, const std::string& label) {
  ASSERT_EQ(requests.size(), accounts.size() + 1) << label;
  std::map<std::string, std::string> first_told;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    std::vector<std::string> expected;
    for (std::size_t at = 0; at < k; ++at) expected.push_back(accounts[at].id);
    EXPECT_EQ(testing::assistant_call_ids(requests[k]), expected) << label << ", request " << k;
    for (const auto& [id, message] : told(requests[k])) {
      const auto account = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == id; });
      if (account == accounts.end()) continue;
      for (const std::string& part : account->says)
        EXPECT_TRUE(holds(message, part)) << label << ", request " << k << ", " << id << " lacks `" << part << "`:\n"
                                          << message;
      for (const std::string& part : account->never)
        EXPECT_FALSE(holds(message, part)) << label << ", request " << k << ", " << id << " holds `" << part
                                           << "`:\n" << message;
      const auto [seen, fresh] = first_told.emplace(id, message);
      if (!fresh) {
        EXPECT_EQ(message, seen->second) << label << ", request " << k << ", " << id << " told otherwise";
      }
    }
  }
}

// A session that waits for one key and says which it got.
constexpr const char* kKeyPrompt =
    "stty -icanon; printf 'key? '; c=$(dd bs=1 count=1 2>/dev/null); printf 'got [%s]\\n' \"$c\"";

// One working session as a user has it, in a side chat of the window: a folder attached beside the main
// one and a file the user hid; turns whose commands fail, a write the transport cut off, servers of the
// model's and a session waiting for a key beside one the app runs for its own work, stopped and answered
// by the board's slots; a restart, and a further turn. Each request of every turn holds exactly what
// happened: every call before it once, in order, with what it gave, the same in each later request.
TEST_F(TurnAccountTerminal, AWorkingSideChatOfEveryKindOfRoundIsToldAsItHappenedThroughARestart) {
  namespace fs = std::filesystem;
  write_project_file("README.md", "# Toolz\n");
  write_project_file("toolz/_version.py", "__version__ = '0.12.1-secret'\n");
  testing::TempDir folders(QUORVEX_BUILD_DIR);
  const std::string six = fs::canonical(folders.path()).string() + "/six";
  fs::create_directories(six);
  testing::write_text(fs::path(six) / "six.py", "def add_metaclass(metaclass):\n    return metaclass\n");

  // The desk of the folder, a side chat beside it, the folder attached to the side chat, a file hidden.
  bind("desk-chat");
  answer_value(host().call("vantor_chat_lane_set_desk", Json{{"request", {{"chatId", "desk-chat"}}}}));
  const std::string chat = answer_value(host().call("vantor_side_chat_open")).value("threadId", std::string());
  ASSERT_FALSE(chat.empty());
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  answer_value(host().call("vantor_chat_lane_attach",
                           Json{{"request", {{"chatId", chat}, {"folder", six}, {"isWritable", true}}}}));
  answer_value(host().call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", folder_}, {"policy", {{"hiddenPaths", {"/toolz/_version.py"}}}}}));
  constexpr const char* kHidden = "Hidden from the agent by the user.";

  // Runs one turn of these steps; the bodies of its requests.
  const auto run = [&](const std::string& text, std::vector<Step> steps) {
    provider_.set_chooser([steps](const testing::ProviderRequest& asked) {
      if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
        return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
      for (const Step& step : steps)
        if (tool_message(asked.body, step.id) == testing::kNoToolMessage) return step.reply(asked.body);
      return testing::text_reply("Done.");
    });
    const std::size_t before = bodies().size();
    start(start_request(chat, text));
    EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete") << text;
    const std::vector<Json> all = bodies();
    return std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
  };
  const std::string six_py = six + "/six.py";

  const std::vector<Json> first = run(
      "Start the work.",
      {command_step("a", "echo A"), command_step("grep", "grep -n nothing-here README.md"),
       {"cut", [](const Json&) { return cut_create("cut", "notes/n.txt"); }},
       call_step("hidden", "workspace_read_files", {{"paths", {"toolz/_version.py"}}}),
       call_step("six", "workspace_read_files", {{"paths", {six_py}}}), command_step("s1", "sleep 340", true),
       command_step("s2", "sleep 341", true), command_step("d", "echo D")});
  expect_account(first,
                 {{"a", {"A"}, {"status: failed"}},
                  {"grep", {"status: failed", "exit_code: 1"}, {}},
                  {"cut", {kTruncationNote}, {}},
                  {"hidden", {kHidden}, {"not found", "0.12.1-secret"}},
                  {"six", {"def add_metaclass"}, {"no such file"}},
                  {"s1", {}, {"status: completed", "status: failed"}},
                  {"s2", {}, {"status: completed", "status: failed"}},
                  {"d", {"D"}, {}}},
                 "first turn");
  EXPECT_EQ(read_project_file("notes/n.txt"), "hello wor");
  const std::string first_board = board(first.back());
  for (const std::string command : {"sleep 340", "sleep 341"})
    EXPECT_NE(slot_of(first_board, command), 0u) << command << "\n" << first_board;

  // Between the turns a generator of the chat asks its question in the chat's terminal, and the app
  // starts a session for its own work, which the model never sees nor names.
  const std::string key = start_session(chat, kKeyPrompt);
  ASSERT_FALSE(key.empty());
  answer_value(host().call("vantor_await_terminal_boundary", {{"sessionId", key}}));
  ASSERT_FALSE(start_session(chat, "rm -rf node_modules && sleep 343", /*app=*/true).empty());
  // The next turn answers the waiting session and stops the second server by the slots its board shows.
  // (The board shows a long command cut short, so its row is found by how it begins.)
  const auto by_slot = [](const std::string& id, const std::string& tool, const std::string& shown, Json extra) {
    return Step{id, [id, tool, shown, extra](const Json& body) {
                  Json arguments = extra;
                  arguments["session_id"] = std::to_string(slot_holding(board(body), shown));
                  return testing::tool_reply(id, tool, arguments);
                }};
  };
  const std::vector<Json> second =
      run("Answer the prompt, stop the second server and look at the note.",
          {by_slot("send", "terminal_send", "`stty -icanon;", {{"input", "y"}}),
           by_slot("stop", "terminal_stop", "`sleep 341`", Json::object()), command_step("cat", "cat notes/n.txt"),
           command_step("grep2", "grep -rn nothing-here notes"),
           call_step("find", "workspace_query", {{"query", "add_metaclass"}}),
           call_step("edit_hidden", "files_make_edits",
                     {{"edits", Json::array({Json{{"path", "toolz/_version.py"},
                                                  {"exact_text_to_replace", "__version__"},
                                                  {"replacement_text", "VERSION"}}})}})});
  expect_account(second,
                 {{"send", {"got [y]"}, {"No live session", "empty"}},
                  {"stop", {"sleep 341"}, {"sleep 340", "node_modules"}},
                  {"cat", {"hello wor"}, {}},
                  {"grep2", {"exit_code: 1"}, {}},
                  {"find", {six_py}, {}},
                  {"edit_hidden", {kHidden}, {}}},
                 "second turn");
  for (const Json& body : second) EXPECT_FALSE(holds(board(body), "node_modules")) << board(body);
  EXPECT_NE(slot_of(board(second.front()), "sleep 341"), 0u) << board(second.front());
  EXPECT_NE(slot_holding(board(second.front()), "`stty -icanon;"), 0u) << board(second.front());
  EXPECT_EQ(slot_holding(board(second.back()), "`stty -icanon;"), 0u) << board(second.back());
  EXPECT_EQ(slot_of(board(second.back()), "sleep 341"), 0u) << board(second.back());
  EXPECT_NE(slot_of(board(second.back()), "sleep 340"), 0u) << board(second.back());
  EXPECT_EQ(read_project_file("toolz/_version.py"), "__version__ = '0.12.1-secret'\n");

  // After a restart the chat goes on in both folders, with the file still hidden.
  start_host_again();
  const std::vector<Json> third =
      run("Check again.", {call_step("six_again", "workspace_read_files", {{"paths", {six_py}}}),
                           call_step("hidden_again", "workspace_read_files", {{"paths", {"toolz/_version.py"}}}),
                           command_step("grep3", "grep -rn nothing-here notes"), command_step("e", "echo E")});
  expect_account(third,
                 {{"six_again", {"def add_metaclass"}, {"no such file"}},
                  {"hidden_again", {kHidden}, {"not found"}},
                  {"grep3", {"status: failed", "exit_code: 1"}, {}},
                  {"e", {"E"}, {}}},
                 "third turn");
  for (const std::vector<Json>* turn : {&first, &second, &third})
    for (const Json& body : *turn) EXPECT_FALSE(holds(body.dump(), "0.12.1-secret"));
}

constexpr const char* kCutOffRefusal =
    "This call was cut off in transport before its arguments were complete, so it was not run. Issue it again in "
    "full.";

// A terminal run whose arguments the stream cut inside the command, after `head` (and with `before` ahead
// of it in the same reply, when given).
ReplyScript cut_command(const std::string& id, const std::string& head, std::optional<ScriptedCall> before = {}) {
  ReplyScript reply;
  int index = 0;
  if (before) reply.tool_call(index++, before->id, before->name, before->arguments.dump());
  return reply.tool_call(index, id, "terminal_run", R"({"purpose":"clear the cache","command":")")
      .tool_call(index, "", "", head)
      .finish("length")
      .usage({{"prompt_tokens", 200}, {"completion_tokens", 30}, {"total_tokens", 230}})
      .done();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A command the stream cut off is never run (its cut reads as a different, wider command): its card is
// refused and the model reads the refusal as the call's result, once and in order, in every later
// request of the turn; the turns after it, also after a restart, run as usual.
TEST_F(TurnAccountTerminal, ACommandCutOffInTransportIsRefusedNotRunAndTheChatGoesOn) {
  const std::string chat = "cut-chat";
  write_project_file("build/cache/blob.bin", "cached");
  write_project_file("build/keep.txt", "keep");
  bind(chat);

  // The cut one in the middle of the turn, then another cut beside a whole search in one reply.
  const std::size_t before = bodies().size();
  script(run_step("a", "echo A"));
  script(cut_command("cut", R"(rm -rf build/)"));
  script(run_step("ls", "ls build build/cache"));
  script(cut_command("cut2", R"(rm -rf bu)", ScriptedCall{"q", "workspace_query", {{"query", "cache"}}}));
  script(testing::text_reply("Done."));
  start(start_request(chat, "Clear the build cache."));
  const testing::TurnEvents events = until_seal(approve_edits);
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  std::vector<Json> all = bodies();
  const std::vector<Json> first(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(read_project_file("build/keep.txt"), "keep");
  EXPECT_EQ(read_project_file("build/cache/blob.bin"), "cached");
  EXPECT_EQ(testing::assistant_call_ids(first[2]), (std::vector<std::string>{"a", "cut"}));
  EXPECT_EQ(testing::assistant_call_ids(first[4]), (std::vector<std::string>{"a", "cut", "ls", "q", "cut2"}));
  for (std::size_t k = 2; k < first.size(); ++k) {
    EXPECT_TRUE(holds(tool_message(first[k], "cut"), kCutOffRefusal)) << k << ": " << tool_message(first[k], "cut");
    EXPECT_EQ(occurrences(first[k].dump(), kCutOffRefusal), k < 4 ? 1u : 2u) << k;
  }
  EXPECT_TRUE(holds(tool_message(first[3], "ls"), "keep.txt")) << tool_message(first[3], "ls");
  EXPECT_TRUE(holds(tool_message(first[3], "ls"), "blob.bin")) << tool_message(first[3], "ls");
  EXPECT_TRUE(holds(tool_message(first[4], "cut2"), kCutOffRefusal)) << tool_message(first[4], "cut2");
  EXPECT_FALSE(holds(tool_message(first[4], "q"), kCutOffRefusal)) << tool_message(first[4], "q");

  // Each cut call's card is refused with the reason, and nothing of it ran.
  std::map<std::string, Json> cards;
  for (const Json& delta : events.feed("tool_results"))
    for (const Json& receipt : delta["delta"]["events"]) cards[receipt.value("id", std::string())] = receipt;
  for (const char* id : {"cut", "cut2"}) {
    ASSERT_TRUE(cards.contains(id)) << id;
    EXPECT_EQ(cards[id]["status"], "error") << cards[id].dump();
    EXPECT_EQ(cards[id]["result"], kCutOffRefusal) << cards[id].dump();
    EXPECT_EQ(cards[id]["metadata"]["refused"], true) << cards[id].dump();
  }
  EXPECT_EQ(cards["a"]["status"], "done") << cards["a"].dump();
  EXPECT_EQ(cards["q"]["status"], "done") << cards["q"].dump();

  // A normal turn after it, and one after a restart, run their commands.
  const std::vector<Json> second = run_turn(chat, "List it again.", {run_step("b", "ls build")}, false);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(holds(tool_message(second[1], "b"), "cache")) << tool_message(second[1], "b");
  start_host_again();
  bind(chat);
  const std::vector<Json> third = run_turn(chat, "And once more.", {run_step("c", "echo C")}, false);
  ASSERT_EQ(third.size(), 2u);
  EXPECT_TRUE(holds(tool_message(third[1], "c"), "C")) << tool_message(third[1], "c");
  EXPECT_EQ(read_project_file("build/keep.txt"), "keep");
  // The stored chat keeps the refused cards.
  EXPECT_GE(occurrences(stored_thread(chat).dump(), kCutOffRefusal), 2u) << stored_thread(chat).dump().substr(0, 2000);
}

// Waits (bounded) until the running turn's command has made this file of the project.
void wait_for_project_file(const std::string& folder, const std::string& relative) {
  for (int wait = 0; wait < 3000 && !std::filesystem::exists(std::filesystem::path(folder) / relative); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / relative)) << relative;
}

// The window's answer to a turn's request: every file edit rejected.
std::optional<Json> reject_edits(const Json& request) {
  if (request.value("action", std::string()) == "host_turn_file_edit_approval")
    return Json{{"ok", true}, {"approved", false}};
  return std::nullopt;
}

// The window stops the session whose command holds this text, as its terminal's stop does.
void stop_session_running(testing::TestHostProcess& host, const std::string& part) {
  std::string id;
  for (const Json& session : answer_value(host.call("vantor_list_terminal_sessions")))
    if (holds(session.value("command", std::string()), part)) id = session.value("sessionId", std::string());
  ASSERT_FALSE(id.empty()) << answer_value(host.call("vantor_list_terminal_sessions")).dump();
  answer_value(host.call("vantor_stop_terminal_session", Json{{"sessionId", id}}));
}

// A reply whose stream ends before the model finished it.
ReplyScript cut_stream() { return ReplyScript().text("Step one: read the ").text("config and"); }

// Rounds that end otherwise than well stay in the account: an edit the user rejects, a command the user
// stops in the terminal and one the transport cut off stay in every later request of their
// turn; a turn the user stops during a command and a turn whose stream is cut off leave their rounds to
// the next turn of the chat, also after a restart.
TEST_F(TurnAccountTerminal, RoundsRefusedStoppedOrCutOffStayInTheAccountOfTheirTurnAndTheNext) {
  write_project_file("README.md", "# Shop\nalpha\n");
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    const std::string p = chat + "-";
    bind(chat);
    const auto begin = [&](const std::string& text) {
      Json request = start_request(chat, text);
      if (roduzazed) request["request"]["mode"] = "Roduzazed";
      start(request);
    };
    // One turn: a read, a command the user stops, an edit (the window's user rejects it), a
    // command cut off in transport and a last command.
    std::size_t before = bodies().size();
    script(testing::tool_reply(p + "read", "workspace_read_files", {{"paths", {"README.md"}}}));
    script(run_step(p + "slow", "touch " + p + "slow && sleep 60"));
    script(testing::tool_reply(p + "edit", "files_make_edits",
                               {{"edits", Json::array({Json{{"path", "README.md"},
                                                            {"exact_text_to_replace", "alpha"},
                                                            {"replacement_text", "beta"}}})}}));
    script(cut_command(p + "cut", "rm -rf bu"));
    script(run_step(p + "d", "echo D"));
    script(testing::text_reply("Done."));
    begin("Work through it.");
    wait_for_project_file(folder_, p + "slow");
    stop_session_running(host(), p + "slow");
    EXPECT_EQ(until_seal(reject_edits).seal["status"], "turn_complete");
    std::vector<Json> all = bodies();
    expect_account(std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                   {{p + "read", {"/README.md"}, {}},
                    {p + "slow", {"status: stopped"}, {"status: completed"}},
                    {p + "edit", {roduzazed ? "Edited: /README.md" : "User declined this file edit."}, {}},
                    {p + "cut", {kCutOffRefusal}, {}},
                    {p + "d", {"D"}, {}}},
                   chat + " first turn");
    EXPECT_EQ(read_project_file("README.md"), roduzazed ? "# Shop\nbeta\n" : "# Shop\nalpha\n");
    write_project_file("README.md", "# Shop\nalpha\n");

    // A turn the user stops while its command runs, then a turn whose stream is cut off after a round; the
    // turn after each goes on from what ran: a window chat's next turn carries the rounds as they were told.
    // (A driven turn goes on from the stored turns: no exchange is carried into it.)
    const std::vector<std::string> carried{p + "read", p + "slow", p + "edit", p + "cut", p + "d"};
    script(run_step(p + "e", "echo E"));
    script(run_step(p + "long", "touch " + p + "long && sleep 61"));
    begin("Run the long one.");
    wait_for_project_file(folder_, p + "long");
    answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", chat}}}}));
    EXPECT_EQ(until_seal(reject_edits).seal["status"], "cancelled");
    script(testing::text_reply("Going on."));
    begin("Go on.");
    EXPECT_EQ(until_seal(reject_edits).seal["status"], "turn_complete");
    const Json after_stop = bodies().back();
    if (!roduzazed) {
      std::vector<std::string> expected = carried;
      for (const std::string id : {"e", "long"}) expected.push_back(p + id);
      EXPECT_EQ(testing::assistant_call_ids(after_stop), expected);
      EXPECT_TRUE(holds(tool_message(after_stop, p + "long"), "Stopped by user.")) << tool_message(after_stop, p + "long");
      EXPECT_TRUE(holds(tool_message(after_stop, p + "e"), "E")) << tool_message(after_stop, p + "e");
    }
    script(run_step(p + "f", "echo F"));
    for (int attempt = 0; attempt < 3; ++attempt) script(cut_stream());
    begin("Try the cut one.");
    EXPECT_EQ(until_seal(reject_edits).seal["status"], "failed");
    script(testing::text_reply("Going on again."));
    begin("Go on again.");
    EXPECT_EQ(until_seal(reject_edits).seal["status"], "turn_complete");
    const Json after_cut = bodies().back();
    if (!roduzazed) {
      std::vector<std::string> expected = carried;
      for (const std::string id : {"e", "long", "f"}) expected.push_back(p + id);
      EXPECT_EQ(testing::assistant_call_ids(after_cut), expected);
      EXPECT_TRUE(holds(tool_message(after_cut, p + "f"), "F")) << tool_message(after_cut, p + "f");
    }
  }
  // After a restart both chats go on from their stored turns and tell their new rounds as they ran.
  start_host_again();
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    bind(chat);
    const std::vector<Json> requests =
        run_turn(chat, "Once more.", {run_step(chat + "-g", "grep -n nothing-here README.md"), run_step(chat + "-h", "echo H")},
                 roduzazed);
    expect_account(requests, {{chat + "-g", {"exit_code: 1"}, {}}, {chat + "-h", {"H"}, {}}}, chat + " after restart");
    if (!roduzazed) {
      EXPECT_TRUE(holds(system_text(requests.front()), "PREVIOUS MESSAGES FROM THIS CONVO"));
    }
  }
}

TEST_F(TurnAccountTerminal, TheModelsOwnSessionsAreListedAndAddressableWhateverTheirCommandSays) {
  bind("c1");
  // Commands of the model that read like the app's own repairs.
  const std::vector<std::string> commands = {"rm -rf node_modules && sleep 310",
                                             "echo dependency-store-repair && sleep 311", "sleep 312"};
  const std::vector<Json> first = run_turn(
      "c1", "Start the servers.",
      {background_run("s1", commands[0]), background_run("s2", commands[1]), background_run("s3", commands[2])}, false);
  ASSERT_EQ(first.size(), 4u);
  for (const std::string& command : commands)
    EXPECT_NE(slot_of(board(first[3]), command), 0u) << command << "\n" << board(first[3]);

  // The next turn stops the first server by the slot its board shows, then the second by its slot.
  auto slots = std::make_shared<std::vector<std::size_t>>();
  provider_.set_chooser([slots, commands](const testing::ProviderRequest& asked) {
    if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
      return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
    const std::vector<std::string> ids = testing::assistant_call_ids(asked.body);
    const std::size_t done = static_cast<std::size_t>(
        std::count_if(ids.begin(), ids.end(), [](const std::string& id) { return id.starts_with("stop"); }));
    if (done < 2) {
      slots->push_back(slot_of(board(asked.body), commands[done]));
      return testing::tool_reply("stop" + std::to_string(done), "terminal_stop",
                                 {{"session_id", std::to_string(slots->back())}});
    }
    return testing::text_reply("Stopped.");
  });
  start(start_request("c1", "Stop the two servers that clean node_modules and echo."));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const std::vector<Json> all = bodies();
  ASSERT_GE(all.size(), 3u);
  const std::vector<Json> second(all.end() - 3, all.end());
  ASSERT_EQ(slots->size(), 2u);
  EXPECT_NE((*slots)[0], 0u) << board(second[0]);
  EXPECT_TRUE(holds(tool_message(second[1], "stop0"), "sleep 310")) << tool_message(second[1], "stop0");
  EXPECT_TRUE(holds(tool_message(second[2], "stop1"), "sleep 311")) << tool_message(second[2], "stop1");
  EXPECT_EQ(slot_of(board(second[2]), commands[0]), 0u) << board(second[2]);
  EXPECT_EQ(slot_of(board(second[2]), commands[1]), 0u) << board(second[2]);
  EXPECT_NE(slot_of(board(second[2]), commands[2]), 0u) << board(second[2]);
}

TEST_F(TurnAccountTerminal, ASlotTheModelReadNamesTheSameSessionThroughItsRound) {
  bind("c1");
  for (const std::string command : {"sleep 320", "sleep 321", "sleep 322"}) start_session("c1", command);
  // One reply starts another server and stops the three the board showed, by the slots it showed them in.
  auto shown = std::make_shared<std::vector<std::size_t>>();
  auto asked_count = std::make_shared<std::atomic<int>>(0);
  provider_.set_chooser([shown, asked_count](const testing::ProviderRequest& asked) {
    if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
      return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
    const std::string text = board(asked.body);
    switch ((*asked_count)++) {
      case 0: {
        std::vector<ScriptedCall> calls{
            {"serve", "terminal_run", {{"command", "sleep 323"}, {"purpose", "serve"}, {"background", true}}}};
        // Stopped from the first slot on, so that a list that closed up after each stop names another session.
        std::vector<std::pair<std::size_t, std::string>> by_slot;
        for (const std::string command : {"sleep 320", "sleep 321", "sleep 322"}) {
          shown->push_back(slot_of(text, command));
          by_slot.emplace_back(shown->back(), command.substr(6));
        }
        std::sort(by_slot.begin(), by_slot.end());
        for (const auto& [slot, number] : by_slot)
          calls.push_back({"stop-" + number, "terminal_stop", {{"session_id", std::to_string(slot)}}});
        return testing::tool_calls_reply(calls);
      }
      case 2:  // the next turn's board shows only the new server, which its slot then names
        return testing::tool_reply("stop-new", "terminal_stop",
                                   {{"session_id", std::to_string(slot_of(text, "sleep 323"))}});
      default:
        return testing::text_reply("Stopped.");
    }
  });
  start(start_request("c1", "Start the new server and stop the three old ones."));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  std::vector<Json> requests = bodies();
  ASSERT_EQ(requests.size(), 2u);
  // The board numbers the three (in its own order); each stop names the slot its session had there.
  std::vector<std::size_t> slots = *shown;
  std::sort(slots.begin(), slots.end());
  ASSERT_EQ(slots, (std::vector<std::size_t>{1, 2, 3})) << board(requests[0]);
  for (const std::string number : {"320", "321", "322"}) {
    const std::string message = tool_message(requests[1], "stop-" + number);
    EXPECT_TRUE(holds(message, "sleep " + number)) << number << ": " << message;
  }
  EXPECT_EQ(slot_of(board(requests[1]), "sleep 323"), 1u) << board(requests[1]);
  EXPECT_FALSE(holds(board(requests[1]), "sleep 32" + std::string("0"))) << board(requests[1]);

  start(start_request("c1", "Now stop the new one too."));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  requests = bodies();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(holds(tool_message(requests[3], "stop-new"), "sleep 323")) << tool_message(requests[3], "stop-new");
  EXPECT_EQ(slot_of(board(requests[3]), "sleep 323"), 0u) << board(requests[3]);
}

TEST_F(TurnAccountTerminal, ABackgroundRunOfAFiniteCommandKeepsRunningAfterItsRound) {
  bind("c1");
  const std::vector<Json> requests = run_turn(
      "c1", "Start the wait.",
      {testing::tool_reply("bg", "terminal_run", {{"command", "sleep 30"}, {"purpose", "wait"}, {"background", true}}),
       run_step("next", "echo next")},
      false);
  ASSERT_EQ(requests.size(), 3u);
  const std::string result = tool_message(requests[1], "bg");
  EXPECT_FALSE(holds(result, "status: completed")) << result;
  EXPECT_TRUE(holds(board(requests[1]), "`sleep 30`")) << board(requests[1]);
  EXPECT_TRUE(holds(board(requests[2]), "`sleep 30`")) << board(requests[2]);
}

TEST_F(TurnAccount, AFileCutAtTheSeatLimitSaysWhichLinesItShows) {
  std::string big;
  for (int line = 1; line <= 8001; ++line) big += "line " + std::to_string(line) + "\n";
  write_project_file("big.txt", big);
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    bind(chat);
    const std::vector<Json> requests =
        run_turn(chat, "Read the big file.",
                 {testing::tool_reply(chat + "-read", "workspace_read_files", {{"paths", {"big.txt"}}})}, roduzazed);
    ASSERT_EQ(requests.size(), 2u);
    const std::string seen = roduzazed ? system_text(requests[1]) : tool_message(requests[1], chat + "-read");
    EXPECT_TRUE(holds(seen, "lines 1-8000 shown above")) << chat;
    EXPECT_TRUE(holds(seen, "lines: 1-8000 of 8001")) << chat << ": " << seen.substr(0, 600);
    EXPECT_FALSE(holds(seen, "(FULL FILE REPRESENTED)\nsourceFile: /big.txt")) << chat;
    EXPECT_FALSE(holds(seen, "line 8001\n")) << chat;
  }
}

// Every call a request restates keeps to the schema the request offers its tool with.
void expect_calls_keep_their_schemas(const Json& body, const std::string& label) {
  std::map<std::string, Json> schemas;
  for (const Json& tool : body.value("tools", Json::array()))
    schemas[tool["function"].value("name", std::string())] = tool["function"]["parameters"];
  for (const Json& message : body.value("messages", Json::array())) {
    if (message.value("role", std::string()) != "assistant" || !message.contains("tool_calls")) continue;
    for (const Json& call : message["tool_calls"]) {
      const std::string name = call["function"].value("name", std::string());
      const auto schema = schemas.find(name);
      if (schema == schemas.end()) continue;
      const Json arguments = Json::parse(call["function"].value("arguments", std::string("{}")));
      const Json& properties = schema->second.value("properties", Json::object());
      if (schema->second.value("additionalProperties", true) == false) {
        for (const auto& [key, value] : arguments.items())
          EXPECT_TRUE(properties.contains(key)) << label << ": " << name << " restated with `" << key << "`";
      }
      for (const Json& key : schema->second.value("required", Json::array()))
        EXPECT_TRUE(arguments.contains(key.get<std::string>()))
            << label << ": " << name << " restated without `" << key.get<std::string>() << "`";
    }
  }
}

TEST_F(TurnAccount, ACallIsRestatedWithWhatItRanWithInItsToolsOwnSchema) {
  write_project_file("README.md", "# Shop\nalpha\n");
  for (const bool roduzazed : {false, true}) {
    const std::string chat = roduzazed ? "job-chat" : "window-chat";
    bind(chat);
    const std::string p = chat + "-";
    const std::vector<Json> requests = run_turn(
        chat, "Do a bit of everything.",
        {testing::tool_reply(p + "run", "terminal_run", {{"command", "echo hi"}, {"purpose", "Say hi"}}),
         testing::tool_calls_reply(
             {{p + "stash", "user_snippets_stash", {{"title", "Total"}, {"content", "export const total = 2;"}}},
              {p + "search", "user_snippets_search", {{"query", "total"}}}}),
         testing::tool_calls_reply({{p + "query", "workspace_query", {{"query", "alpha"}}},
                                    {p + "read", "workspace_read_files", {{"paths", {"README.md"}}}}}),
         testing::tool_reply(p + "new", "files_create_new", {{"path", p + "new.txt"}, {"content", "one\n"}}),
         testing::tool_reply(p + "edit", "files_make_edits",
                             {{"edits", Json::array({Json{{"path", "README.md"},
                                                          {"exact_text_to_replace", "alpha"},
                                                          {"replacement_text", "beta"}}})}}),
         testing::tool_reply(p + "bg", "terminal_run",
                             {{"command", "sleep 300"}, {"purpose", "Keep it up"}, {"background", true}}),
         testing::tool_reply(p + "stop", "terminal_stop", {{"session_id", "1"}})},
        roduzazed);
    write_project_file("README.md", "# Shop\nalpha\n");
    for (std::size_t k = 0; k < requests.size(); ++k)
      expect_calls_keep_their_schemas(requests[k], chat + " request " + std::to_string(k));
    const Json& last = requests.back();
    EXPECT_EQ(Json::parse(restated_call(last, p + "run")["function"].value("arguments", std::string("{}"))),
              (Json{{"command", "echo hi"}, {"purpose", "Say hi"}}))
        << chat;
    EXPECT_EQ(Json::parse(restated_call(last, p + "stop")["function"].value("arguments", std::string("{}"))),
              (Json{{"session_id", "1"}}))
        << chat;
  }
}

class TurnAccountMcp : public testing::McpServersHostTest<TurnAccount> {};

TEST_F(TurnAccountMcp, ASuccessfulMcpCallIsRestatedWithItsArguments) {
  const Json servers = Json::array({node_server("everything", {servers_.everything.string(), "stdio"})});
  bind("c1");
  const Json echo{{"server", "everything"}, {"tool", "echo"}, {"arguments", {{"message", "hi from the turn"}}}};
  script(testing::tool_reply("echo", "mcp_call", echo));
  script(run_step("after", "echo after"));
  script(testing::text_reply("Done."));
  Json request = start_request("c1", "Ask the server.");
  request["request"]["wakeToolPrefs"] = Json{{"mcpServers", servers}};
  start(request);
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const std::vector<Json> requests = bodies();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(holds(tool_message(requests[1], "echo"), "hi from the turn")) << tool_message(requests[1], "echo");
  for (std::size_t k = 1; k < requests.size(); ++k) {
    EXPECT_EQ(Json::parse(restated_call(requests[k], "echo")["function"].value("arguments", std::string("{}"))), echo)
        << k;
    expect_calls_keep_their_schemas(requests[k], "request " + std::to_string(k));
  }
}

TEST_F(TurnAccount, DiffsTellTheLinesTheyChange) {
  std::string ten;
  for (int line = 1; line <= 10; ++line) ten += "line " + std::to_string(line) + "\n";
  write_project_file("ten.txt", ten);
  bind("job-chat");
  const std::vector<Json> first = run_turn(
      "job-chat", "Change line 2 and insert before line 9.",
      {testing::tool_reply("read", "workspace_read_files", {{"paths", {"ten.txt"}}}),
       testing::tool_reply("change", "files_make_edits",
                           {{"edits", Json::array({Json{{"path", "ten.txt"},
                                                        {"exact_text_to_replace", "line 2\n"},
                                                        {"replacement_text", "line two\n"}}})}}),
       testing::tool_reply("insert", "files_prepend_or_append_to_exact_match_text",
                           {{"path", "ten.txt"}, {"exact_text", "line 9\n"}, {"text", "inserted\n"},
                            {"prepend_or_append", "prepend"}})},
      true);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_TRUE(holds(tool_message(first[2], "change"), "@@ -2,1 +2,1 @@\n-line 2\n+line two"))
      << tool_message(first[2], "change");
  EXPECT_TRUE(holds(tool_message(first[3], "insert"), "@@ -8,0 +9,1 @@\n+inserted"))
      << tool_message(first[3], "insert");
  EXPECT_EQ(read_project_file("ten.txt"),
            "line 1\nline two\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\ninserted\nline 9\nline 10\n");
  // A window chat makes the same edits; its next turns read their diffs among the previous messages,
  // also after a restart.
  write_project_file("ten.txt", ten);
  bind("window-chat");
  run_turn("window-chat", "Change line 2 and insert before line 9.",
           {testing::tool_reply("w_read", "workspace_read_files", {{"paths", {"ten.txt"}}}),
            testing::tool_reply("w_change", "files_make_edits",
                                {{"edits", Json::array({Json{{"path", "ten.txt"},
                                                             {"exact_text_to_replace", "line 2\n"},
                                                             {"replacement_text", "line two\n"}}})}}),
            testing::tool_reply("w_insert", "files_prepend_or_append_to_exact_match_text",
                                {{"path", "ten.txt"}, {"exact_text", "line 9\n"}, {"text", "inserted\n"},
                                 {"prepend_or_append", "prepend"}})},
           false);
  EXPECT_EQ(read_project_file("ten.txt"),
            "line 1\nline two\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\ninserted\nline 9\nline 10\n");
  std::vector<Json> next = run_turn("window-chat", "Thanks.", {}, false);
  start_host_again();
  bind("window-chat");
  next.push_back(run_turn("window-chat", "Thanks again.", {}, false).front());
  for (const Json& body : next) {
    const std::string history = system_text(body);
    ASSERT_TRUE(holds(history, "PREVIOUS MESSAGES FROM THIS CONVO")) << history;
    EXPECT_TRUE(holds(history, "@@ -2,1 +2,1 @@\n-line 2\n+line two")) << history;
    EXPECT_TRUE(holds(history, "@@ -8,0 +9,1 @@\n+inserted")) << history;
    EXPECT_FALSE(holds(history, "@@ -1,1 +1,1 @@")) << history;
    EXPECT_FALSE(holds(history, "@@ -0,0 +1,1 @@")) << history;
  }
}

// The window answers the question card.
std::optional<Json> answer_questions(const Json& request) {
  if (request.value("action", std::string()) != "host_turn_ask") return std::nullopt;
  return Json{{"ok", true},
              {"answers", {{"db", {{"type", "option"}, {"optionIds", {"pg"}}}},
                           {"name", {{"type", "other"}, {"text", "corner shop"}}}}}};
}

TEST_F(TurnAccount, TheUsersAnswersToQuestionCardsSurviveTheSummaryOfThePreviousTurns) {
  bind("c1");
  const Json questions = Json::array(
      {Json{{"id", "db"},
            {"prompt", "Which database?"},
            {"options", Json::array({Json{{"id", "pg"}, {"label", "Postgres"}}, Json{{"id", "lite"}, {"label", "SQLite"}}})}},
       Json{{"id", "name"}, {"prompt", "What is the shop called?"}}});
  script(testing::tool_reply("ask", "user_ask_question", {{"questions", questions}}));
  script(testing::text_reply("Postgres it is."));
  start(start_request("c1", "Set up the shop's storage."));
  EXPECT_EQ(until_seal(answer_questions).seal["status"], "turn_complete");
  // The next turn goes on from the conversation as it was; after a restart the app rebuilds it from
  // the stored thread, where the earlier turns are summarised.
  const std::vector<Json> second = run_turn("c1", "Go on.", {}, false);
  EXPECT_TRUE(holds(second.front()["messages"].dump(), "corner shop"));
  start_host_again();
  bind("c1");
  const std::vector<Json> third = run_turn("c1", "Go on again.", {}, false);
  const std::string history = system_text(third.front());
  ASSERT_TRUE(holds(history, "PREVIOUS MESSAGES FROM THIS CONVO")) << history;
  EXPECT_TRUE(holds(history, "Which database? \u2014 Postgres")) << history << stored_thread("c1").dump(1);
  EXPECT_TRUE(holds(history, "What is the shop called? \u2014 corner shop")) << history;
}

TEST_F(TurnAccount, ADrivenCodingTurnOffersItsLeadingToolsFirst) {
  bind("job-chat");
  const std::vector<Json> requests = run_turn("job-chat", "Look around.", {}, true);
  ASSERT_EQ(requests.size(), 1u);
  const Json& tools = requests[0]["tools"];
  ASSERT_GE(tools.size(), 2u);
  EXPECT_EQ(tools[0]["function"]["name"], "terminal_run");
  EXPECT_EQ(tools[1]["function"]["name"], "files_create_new");
}

// The wire names of the agent tools in the registry's order.
const std::vector<std::string>& registry_order() {
  static const std::vector<std::string> names{
      "workspace_read_files", "workspace_query",   "terminal_run",     "terminal_send",
      "terminal_stop",        "browser_inspect_page", "browser_interact", "browser_view",
      "browser_nav",          "browser_webmcp",    "research_codebase", "glimmerod_analyze",
      "research_web",         "files_create_new",  "files_make_edits", "files_prepend_or_append_to_exact_match_text",
      "skill_use",            "user_explain_with_whiteboard", "user_ask_question", "mcp_call",
      "user_snippets_stash",  "user_snippets_search"};
  return names;
}

std::vector<std::string> offered_names(const Json& body) {
  std::vector<std::string> names;
  for (const Json& tool : body.value("tools", Json::array())) names.push_back(tool["function"].value("name", std::string()));
  return names;
}

// Every request of a driven turn, after rounds that open more tools (a server left running, a file read)
// and in the chat's later turns, also after a restart, leads with the terminal and the file creation and
// keeps the registry's order after them.
TEST_F(TurnAccountTerminal, EveryRequestOfADrivenCodingTurnLeadsWithItsLeadingTools) {
  write_project_file("README.md", "# Shop\nalpha\n");
  bind("job-chat");
  const auto expect_order = [](const std::vector<Json>& requests, const std::string& label) {
    for (std::size_t k = 0; k < requests.size(); ++k) {
      const std::vector<std::string> names = offered_names(requests[k]);
      ASSERT_GE(names.size(), 2u) << label << " " << k;
      EXPECT_EQ(names[0], "terminal_run") << label << " " << k;
      EXPECT_EQ(names[1], "files_create_new") << label << " " << k;
      std::vector<std::string> expected_rest;
      for (const std::string& name : registry_order())
        if (name != "terminal_run" && name != "files_create_new" &&
            std::find(names.begin(), names.end(), name) != names.end())
          expected_rest.push_back(name);
      EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()), expected_rest) << label << " " << k;
    }
  };
  const std::vector<Json> first =
      run_turn("job-chat", "Start it and look.",
               {background_run("serve", "sleep 350"),
                testing::tool_reply("read", "workspace_read_files", {{"paths", {"README.md"}}}),
                testing::tool_reply("edit", "files_make_edits",
                                    {{"edits", Json::array({Json{{"path", "README.md"},
                                                                 {"exact_text_to_replace", "alpha"},
                                                                 {"replacement_text", "beta"}}})}})},
               true);
  ASSERT_EQ(first.size(), 4u);
  expect_order(first, "first turn");
  const std::vector<std::string> later = offered_names(first[2]);
  for (const char* opened : {"terminal_stop", "files_make_edits"})
    EXPECT_NE(std::find(later.begin(), later.end(), opened), later.end()) << opened;
  EXPECT_EQ(read_project_file("README.md"), "# Shop\nbeta\n");
  expect_order(run_turn("job-chat", "Stop it.", {testing::tool_reply("stop", "terminal_stop", {{"session_id", "1"}})}, true),
               "second turn");
  start_host_again();
  bind("job-chat");
  expect_order(run_turn("job-chat", "Look again.", {run_step("again", "echo again")}, true), "after a restart");
}

}  // namespace
}  // namespace quorvex::host_turn
