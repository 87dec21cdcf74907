// What the model is sent and what the brain store keeps of a chat of several turns with several tool
// rounds, kept byte for byte: a window chat and a Roduzazed chat run through the test host against the
// scripted provider on 127.0.0.1, and every streamed request body (in order) and the stored thread are
// compared with the text kept in fixtures/chat_bytes/<case>.txt. A whole Roduzazed job of several
// rounds is kept the same way: every driver request body as sent, and every wake record and the
// finish report the window hears. What differs from run to run (the
// project folder, times, ids the host mints) is masked first. A differing text is written beside the
// build (chat-bytes/<case>.txt) so the two can be compared.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "brain/history_store.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "support/sha256.h"
#include "testing/file_text.h"
#include "testing/kept_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/roduzazed_job_fixture.h"
#include "testing/scripted_chat.h"
#include "testing/store_rows.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::ScriptedCall;

// The run's own values made fixed: the project folder, the host's homes, times and minted ids.
std::string masked(std::string text, const std::string& folder, const std::string& home) {
  const auto replace_all = [&text](const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace_all(folder, "<folder>");
  replace_all(home, "<home>");
  static const std::regex patterns[] = {
      std::regex(R"(current date/time is: [^)]*)"),
      std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)"),
      std::regex(R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"),
      std::regex(R"(\d{4}-\d{2}-\d{2})"),
      std::regex(R"(\d{2}:\d{2}:\d{2})"),
      std::regex(R"re(("[A-Za-z]*(At|Ms|At_ms|_at|_ms|Time|time|Seconds|Millis|Epoch|epoch)"\s*:\s*)-?\d+(\.\d+)?)re"),
      std::regex(R"(\b1[6-9]\d{8,11}\b)"),
      std::regex(R"(desktoppty_[0-9a-f]{32})"),
  };
  text = std::regex_replace(text, patterns[0], "current date/time is: <now>");
  text = std::regex_replace(text, patterns[1], "<time>");
  text = std::regex_replace(text, patterns[2], "<uuid>");
  text = std::regex_replace(text, patterns[3], "<date>");
  text = std::regex_replace(text, patterns[4], "<clock>");
  text = std::regex_replace(text, patterns[5], "$1<n>");
  text = std::regex_replace(text, patterns[6], "<epoch>");
  text = std::regex_replace(text, patterns[7], "desktoppty_<id>");
  return text;
}

void expect_kept(const std::string& name, const std::string& actual) {
  testing::expect_text_kept(fs::path("tests/agent/loop/fixtures/chat_bytes") / (name + ".txt"),
                            fs::path("chat-bytes") / (name + ".txt"), actual, "the chat's bytes");
}

// What the store holds, its run's own values made fixed; besides those of `masked`, the ids of the edits'
// ledger (a clock and a random part), and the ids of the traces' stored messages and the bytes they take,
// which are taken from the messages as sent (the project folder and the time in them): two requests a minute
// apart store two date lines where others store one, so the stored messages that read the same are written once.
// `also` masks more of each line first (what else a run picks by the clock).
std::string store_rows(const fs::path& file, const std::string& folder, const std::string& home,
                       const std::function<std::string(std::string)>& also = {}) {
  static const std::regex mutation(R"(mutation-\d+-[0-9a-f]{8})");
  static const std::regex part(R"(\b[0-9a-f]{32}\b)");
  static const std::regex trace_bytes(R"(key=modelCallTraceBytes \| value_json=\d+)");
  return testing::store_rows(file, [&](std::string line) {
    if (also) line = also(std::move(line));
    line = std::regex_replace(masked(std::move(line), folder, home), mutation, "mutation-<id>");
    line = std::regex_replace(line, part, "<part>");
    return std::regex_replace(line, trace_bytes, "key=modelCallTraceBytes | value_json=<n>");
  }, {"model_call_trace_parts"});
}

class ChatBytesKept : public testing::ScriptedChatTest {
 protected:
  void SetUp() override {
    ScriptedChatTest::SetUp();
    write_project_file("src/app.ts", "export const total = 1;\n// tally\nexport const unit = 3;\n");
    write_project_file("README.md", "# Shop\n\nA small shop.\n");
  }
  // Each turn's tool rounds, then its closing text; the turn runs to its seal.
  void run_turn(const std::string& chat, const std::string& text, const std::vector<std::vector<ScriptedCall>>& rounds,
                const std::string& closing, bool roduzazed) {
    for (const auto& calls : rounds) script(testing::tool_calls_reply(calls, "Working."));
    script(testing::text_reply(closing));
    Json request = start_request(chat, text);
    if (roduzazed) request["request"]["mode"] = "Roduzazed";
    start(request);
    EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete") << text;
  }
  // The stored thread once its turns are all kept and its metadata holds `settled` (bounded wait).
  Json stored_with_turns(const std::string& chat, std::size_t turns, const std::string& settled) {
    Json thread;
    for (int attempt = 0; attempt < 250; ++attempt) {
      thread = stored_thread(chat);
      if (thread.contains("turns") && thread["turns"].is_array() && thread["turns"].size() >= turns &&
          thread["metadata"].dump().find(settled) != std::string::npos)
        return thread;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return thread;
  }
  std::string transcript(const std::string& chat, std::size_t turns, const std::string& settled) {
    std::string out;
    std::size_t index = 0;
    for (const ProviderRequest& request : turn_requests()) {
      if (!request.body.value("stream", false)) continue;
      out += "=== request " + std::to_string(index++) + "\n" + request.http.body + "\n";
    }
    out += "=== stored thread\n" + to_pretty_json_text(stored_with_turns(chat, turns, settled)).value() + "\n";
    out += "=== files\n" + read_project_file("src/app.ts") + "---\n" + read_project_file("notes/plan.md");
    return masked(out, folder_, root().string());
  }
};

const std::vector<std::vector<ScriptedCall>> kFirstTurn = {
    {{"c_read", "workspace_read_files", {{"paths", {"src/app.ts", "README.md"}}}},
     {"c_query", "workspace_query", {{"query", "total"}}}},
    {{"c_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}}},
    {{"c_add", "files_prepend_or_append_to_exact_match_text",
      {{"path", "src/app.ts"}, {"exact_text", "// tally"}, {"text", "\n// counted"}, {"prepend_or_append", "append"}}},
     {"c_new", "files_create_new", {{"path", "notes/plan.md"}, {"content", "# Plan\n- count\n"}}}},
    {{"c_run", "terminal_run", {{"command", "cat src/app.ts"}}},
     {"c_odd", "no_such_tool", {{"x", 1}}}},
};

const std::vector<std::vector<ScriptedCall>> kSecondTurn = {
    {{"c_read2", "read_file", {{"path", "src/app.ts"}}}},
    {{"c_stash", "user_snippets_stash", {{"title", "Total"}, {"content", "export const total = 2;"}}},
     {"c_search", "user_snippets_search", {{"query", "total"}}}},
    {{"c_edit2", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "unit = 3"},
                                   {"replacement_text", "unit = 4"}}})}}}},
};

TEST_F(ChatBytesKept, AWindowChatOfSeveralTurnsSendsAndKeepsTheSameBytes) {
  bind("kept-chat");
  run_turn("kept-chat", "Bump the total and note the plan.", kFirstTurn, "Bumped.", false);
  run_turn("kept-chat", "Now the unit.", kSecondTurn, "Done.", false);
  expect_kept("window_chat", transcript("kept-chat", 2, "null"));
}

TEST_F(ChatBytesKept, ARoduzazedChatOfSeveralTurnsSendsAndKeepsTheSameBytes) {
  bind("kept-job");
  run_turn("kept-job", "Bump the total and note the plan.", kFirstTurn, "Bumped.", true);
  run_turn("kept-job", "Now the unit.", kSecondTurn, "Done.", true);
  expect_kept("roduzazed_chat", transcript("kept-job", 2, "unit = 4;"));
}

// A Roduzazed chat whose rounds deposit several files at once: two style sheets and a script read together
// (the sheets go first, the larger first), a file read then edited in the same round as another is read
// (the read one held back, the edited one confirmed), and a later turn that reads them again and edits a
// sheet, so every kind of block is carried through the seats, the deposit and the store.
const std::vector<std::vector<ScriptedCall>> kDepositFirstTurn = {
    {{"c_sheets", "workspace_read_files", {{"paths", {"src/app.ts", "web/small.css", "web/large.css"}}}}},
    {{"c_again", "read_file", {{"path", "README.md"}}},
     {"c_bump", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}}},
};

const std::vector<std::vector<ScriptedCall>> kDepositSecondTurn = {
    {{"c_reread", "workspace_read_files", {{"paths", {"web/large.css", "README.md", "src/app.ts"}}}}},
    {{"c_sheet", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "web/small.css"},
                                   {"exact_text_to_replace", "color: red"},
                                   {"replacement_text", "color: blue"}}})}}},
     {"c_look", "terminal_run", {{"command", "cat web/small.css"}}}},
};

TEST_F(ChatBytesKept, ARoduzazedChatDepositingSeveralFilesARoundKeepsTheSameBytes) {
  write_project_file("web/small.css", "a {\n  color: red;\n}\n");
  write_project_file("web/large.css", "body {\n  margin: 0;\n  padding: 0;\n  font: 12px serif;\n}\n");
  bind("kept-deposit");
  run_turn("kept-deposit", "Read the sheets and bump the total.", kDepositFirstTurn, "Bumped.", true);
  run_turn("kept-deposit", "Now make the links blue.", kDepositSecondTurn, "Blue.", true);
  expect_kept("roduzazed_deposit_chat", transcript("kept-deposit", 2, "color: blue"));
}

// The other tools, each called in a chat of two turns of two rounds: a run and a stop, a question the
// window answers, a whiteboard, an MCP call, the browser and the analysis (each answering as this window
// and home let it: the refusals and failures are kept too).
const std::vector<std::vector<ScriptedCall>> kOtherToolsFirstTurn = {
    {{"c_run", "terminal_run", {{"command", "printf hi"}}}},
    {{"c_stop", "terminal_stop", Json::object()},
     {"c_ask", "user_ask_question", {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}}},
};

const std::vector<std::vector<ScriptedCall>> kOtherToolsSecondTurn = {
    {{"c_board", "user_explain_with_whiteboard", {{"title", "Flow"}, {"scenes", Json::array({"a box", "an arrow"})}}},
     {"c_mcp", "mcp_call", {{"server", "github"}, {"tool", "search"}, {"arguments", Json::object()}}}},
    {{"c_nav", "browser_nav", {{"url", "http://127.0.0.1:9/"}}},
     {"c_glim", "glimmerod_analyze", Json::object()}},
};

// The window's answer: every edit approved and every question answered.
std::optional<Json> approve_and_answer(const Json& request) {
  const std::string action = request.value("action", std::string());
  if (action == "host_turn_ask") return Json{{"ok", true}, {"answers", {{"db", "SQLite"}}}};
  if (action == "host_turn_file_edit_approval") return Json{{"ok", true}, {"approved", true}};
  return std::nullopt;
}

TEST_F(ChatBytesKept, AWindowChatOfTheOtherToolsSendsAndKeepsTheSameBytes) {
  bind("kept-others");
  for (const auto& [text, rounds, closing] :
       {std::tuple{"Run it and ask me.", &kOtherToolsFirstTurn, "Asked."},
        std::tuple{"Draw it and look around.", &kOtherToolsSecondTurn, "Looked."}}) {
    for (const auto& calls : *rounds) script(testing::tool_calls_reply(calls, "Working."));
    script(testing::text_reply(closing));
    start(start_request("kept-others", text));
    EXPECT_EQ(until_seal(approve_and_answer).seal["status"], "turn_complete") << text;
  }
  expect_kept("window_chat_other_tools", transcript("kept-others", 2, "null"));
}

// What the store holds after every round of every turn (read as each request of the turns arrives, when the
// round before it is kept), while a reply streams, after the app is killed mid-turn and started again, and
// once a turn after the restart has run: all kept byte for byte, with every request the model is sent and
// what the window loads of the chat after the restart.
TEST_F(ChatBytesKept, AKillMidTurnKeepsTheSameBytesAfterEveryRound) {
  bind("killed-chat");
  const fs::path store = paths::workspace_history_db_path(app_paths(), folder_).value();
  auto dumps = std::make_shared<std::vector<std::string>>();
  auto guard = std::make_shared<std::mutex>();
  on_turn_request([&, dumps, guard](const ProviderRequest&) {
    std::string rows = store_rows(store, folder_, root().string());
    std::lock_guard lock(*guard);
    dumps->push_back(std::move(rows));
  });
  run_turn("killed-chat", "Bump the total and note the plan.", kFirstTurn, "Bumped.", false);

  // Rounds that ask the window nothing (the turn runs on its own until it is killed).
  const std::vector<std::vector<ScriptedCall>> rounds = {kSecondTurn[0], kSecondTurn[1],
                                                        {{"c_query2", "workspace_query", {{"query", "unit"}}}}};
  for (const auto& calls : rounds) script(testing::tool_calls_reply(calls, "Working."));
  script(ReplyScript().text("Looking at the unit ").text("once more").stall());
  start(start_request("killed-chat", "Now the unit."));
  // The reply so far is kept while it streams.
  Json running;
  for (int look = 0; look < 1500; ++look) {
    running = stored_thread("killed-chat");
    if (running["turns"].size() == 2 && running["turns"][1].dump().find("Looking at the unit once more") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(running.dump().find("Looking at the unit once more"), std::string::npos) << running.dump();
  const std::string streaming = store_rows(store, folder_, root().string());
  const testing::TestHostExit ended = host().signal_and_wait(SIGKILL);
  EXPECT_EQ(ended.signal_number, SIGKILL) << ended.err;
  const std::string killed = store_rows(store, folder_, root().string());

  start_host_again();
  bind("killed-chat");
  const Json restarted = stored_thread("killed-chat");
  const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", "killed-chat"}}));
  run_turn("killed-chat", "Show the unit again.", {{{"c_read3", "read_file", {{"path", "src/app.ts"}}}}}, "Shown.", false);
  on_turn_request({});

  std::string out;
  std::size_t index = 0;
  for (const ProviderRequest& request : turn_requests()) {
    if (!request.body.value("stream", false)) continue;
    out += "=== request " + std::to_string(index++) + "\n" + request.http.body + "\n";
  }
  {
    std::lock_guard lock(*guard);
    for (std::size_t at = 0; at < dumps->size(); ++at)
      out += "=== store as request " + std::to_string(at) + " arrives\n" + (*dumps)[at];
  }
  out += "=== store while the reply streams\n" + streaming;
  out += "=== store after the kill\n" + killed;
  out += "=== stored thread after the restart\n" + to_pretty_json_text(restarted).value() + "\n";
  out += "=== feed after the restart\n" + to_pretty_json_text(feed).value() + "\n";
  out += "=== stored thread at the end\n" + to_pretty_json_text(stored_with_turns("killed-chat", 3, "null")).value() + "\n";
  out += "=== store at the end\n" + store_rows(store, folder_, root().string());
  expect_kept("killed_chat", masked(out, folder_, root().string()));
}

// A stored chat far longer than the history budget lets a request carry (260 turns of about 1.6 KB: over 400,000
// characters against the budget's 96,000 tokens), written into the folder's store as the app keeps its turns, and
// then the roads a user takes on it: turns that open from the stored thread (after a start, after a turn that
// edits what its read seated, after a restart), one that continues the chat's exchange, a turn in another chat
// between, and the window switched to another folder's chat and back. Each request is kept as its length and digest with
// its previous-turns block told by its size, digest and first and last turn: the bodies themselves are half a
// megabyte each (a differing run writes them whole beside the build).
Json long_stored_turn(int index) {
  const std::string n = std::to_string(index);
  const std::string stamp = "2026-12-17T10:00:00.000+00:00";
  std::string reply = "Answer " + n + ": ";
  while (reply.size() < 1600) reply += "the cart line " + n + " sums its price and quantity; ";
  Json events = Json::array({Json{{"id", "long-" + n + "-user"}, {"type", "message"}, {"role", "user"},
                                  {"content", "Ask " + n + ": check cart line " + n + "."}, {"createdAt", stamp}},
                             Json{{"id", "long-" + n + "-reply"}, {"type", "message"}, {"role", "assistant"},
                                  {"content", reply}, {"createdAt", stamp}}});
  if (index % 10 == 0) {
    Json change = {{"path", "src/line" + n + ".ts"}, {"old_content", "a\n"}, {"new_content", "b\n"},
                   {"kind", "edit"}, {"content_bytes", 2}};
    events.push_back({{"id", "long-" + n + "-edit"}, {"type", "tool_result"}, {"name", "files_make_edits"},
                      {"toolCallId", "long-" + n + "-call"}, {"status", "completed"}, {"result", "ok"},
                      {"observation", {{"kind", "edit"}, {"completed_changes", Json::array({change})}}},
                      {"createdAt", stamp}});
  }
  Json turn = {{"id", "long-" + n}, {"userMessage", {{"role", "user"}, {"content", "Ask " + n}}},
               {"startedAt", stamp}, {"completedAt", stamp}, {"model", "test/model"}, {"rawEvents", events},
               {"metadata", {{"hostTurn", true}}}};
  return turn;
}

std::string request_digest(const std::string& masked_body) {
  static const std::regex first_ask(R"(\[USER\]\nAsk (\d+))");
  std::string out = "bytes=" + std::to_string(masked_body.size()) + " sha256=" + sha256_hex(masked_body) + "\n";
  const Json parsed = Json::parse(masked_body, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("messages")) return out + "(not JSON)\n";
  std::optional<Json> body = parsed;
  for (Json& message : (*body)["messages"]) {
    if (!message.contains("content") || !message["content"].is_string()) continue;
    const std::string content = message["content"].get<std::string>();
    if (content.rfind("━━━ PREVIOUS MESSAGES", 0) != 0) continue;
    std::vector<std::string> asks;
    for (std::sregex_iterator at(content.begin(), content.end(), first_ask), end; at != end; ++at)
      asks.push_back((*at)[1]);
    message["content"] = "<previous turns: " + std::to_string(content.size()) + " bytes, sha256 " +
                         sha256_hex(content) + ", " + std::to_string(asks.size()) + " stored turns, Ask " +
                         (asks.empty() ? "-" : asks.front() + " to " + asks.back()) + ", ends: " +
                         content.substr(content.size() > 120 ? content.size() - 120 : 0) + ">";
  }
  for (Json& message : (*body)["messages"]) {
    // The system prompt is the same in every request; the pins above keep it whole.
    if (message.value("role", std::string()) == "system" && message.contains("content") &&
        message["content"].is_string() && message["content"].get<std::string>().size() > 2000)
      message["content"] = "<system prompt: sha256 " + sha256_hex(message["content"].get<std::string>()) + ">";
  }
  body->erase("tools");
  return out + to_pretty_json_text(*body).value() + "\n";
}

TEST_F(ChatBytesKept, AChatLongerThanTheHistoryBudgetSendsTheSameBytesOnEveryRoad) {
  bind("long-chat");
  {
    const fs::path path = paths::workspace_history_db_path(app_paths(), folder_).value();
    auto store = brain::HistoryStore::open(path);
    ASSERT_TRUE(store.ok()) << store.error();
    for (int index = 1; index <= 260; ++index)
      ASSERT_TRUE(brain::upsert_brain_turn(**store, "long-chat", long_stored_turn(index)).ok()) << index;
  }
  start_host_again();
  bind("long-chat");
  // Opens from the stored thread; its edit changes what its read seated, so the next opens from it too.
  run_turn("long-chat", "Bump the total and note the plan.", kFirstTurn, "Bumped.", false);
  run_turn("long-chat", "Now the unit.", kSecondTurn, "Done.", false);
  // A turn that reads nothing continues the chat's exchange.
  run_turn("long-chat", "Say what changed.", {}, "The total and the unit.", false);
  // Another chat between.
  bind("other-chat");
  run_turn("other-chat", "What is in the readme?", {{{"c_other", "read_file", {{"path", "README.md"}}}}}, "A shop.", false);
  start_host_again();
  bind("long-chat");
  run_turn("long-chat", "Show the unit again.", {{{"c_read3", "read_file", {{"path", "src/app.ts"}}}}}, "Shown.", false);
  // The window switched to another folder and a chat there, then back.
  const std::string home_folder = folder_;
  folder_ = project_folder("depot");
  write_project_file("README.md", "# Depot\n");
  bind("depot-chat");
  run_turn("depot-chat", "What is this folder?", {{{"c_depot", "read_file", {{"path", "README.md"}}}}}, "A depot.", false);
  folder_ = home_folder;
  bind("long-chat");
  run_turn("long-chat", "Back to the shop: the total?", {}, "It is 2.", false);

  std::string out;
  std::size_t index = 0;
  for (const ProviderRequest& request : turn_requests()) {
    if (!request.body.value("stream", false)) continue;
    std::string body = request.http.body;
    const std::string depot = project_folder("depot");
    for (std::size_t at = body.find(depot); at != std::string::npos; at = body.find(depot, at))
      body.replace(at, depot.size(), "<depot>");
    body = masked(std::move(body), home_folder, root().string());
    out += "=== request " + std::to_string(index++) + " " + request_digest(body);
  }
  const auto kept = fs::path(QUORVEX_SOURCE_DIR) / "tests/agent/loop/fixtures/chat_bytes/long_chat.txt";
  if (!fs::exists(kept) || testing::read_text(kept) != out) {
    std::string whole;
    for (const ProviderRequest& request : turn_requests())
      if (request.body.value("stream", false)) whole += request.http.body + "\n";
    testing::write_text(fs::path(QUORVEX_BUILD_DIR) / "chat-bytes" / "long_chat_bodies.txt", whole);
  }
  expect_kept("long_chat", out);
}

// A job of three coding rounds (reads, edits, a new file, a command) and a close.
class ChatBytesKeptJob : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\nexport const unit = 3;\n");
    write_project_file("README.md", "# Shop\n\nA small shop.\n");
  }
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = RoduzazedJobTest::host_options();
    options.keep_event_texts = true;
    return options;
  }
  // Every event line of the job, as the current host wrote it, is the compact text of the value it reads as:
  // so the values kept below are its bytes too, its members in the order the page has always had them.
  void expect_job_lines_are_their_values(const std::string& job_id) {
    std::size_t lines = 0;
    for (const std::string& text : host().event_texts()) {
      const Json line = Json::parse(text);
      const Json& payload = line["payload"];
      if (!payload.is_object() || payload.value("jobId", std::string()) != job_id) continue;
      ++lines;
      EXPECT_EQ(text, line.dump()) << line.value("event", std::string());
    }
    EXPECT_GT(lines, 0u);
  }
  std::string transcript(const std::string& job_id) {
    std::string out;
    std::size_t index = 0;
    for (const ProviderRequest& request : scripts_.requests(testing::CallRole::driver))
      out += "=== driver request " + std::to_string(index++) + "\n" + request.http.body + "\n";
    out += wakes_told(job_id);
    for (const Json& finished : job_events(testing::kJobFinishedEvent, job_id))
      out += "=== finished\n" + finished.dump() + "\n";
    out += "=== files\n" + read_project_file("src/app.ts") + "---\n" + read_project_file("notes/plan.md");
    return masked(out, folder_, root().string());
  }
  // The wake record events the current host sent for the job.
  std::string wakes_told(const std::string& job_id) const {
    // The world reconnaissance's passes run side by side: their records are kept in a fixed order.
    std::vector<Json> wakes = job_events(testing::kJobWakeEvent, job_id);
    const auto side_by_side = [](const Json& wake) {
      return wake.value("actor", std::string()).rfind("world_recon_", 0) == 0;
    };
    for (auto run = wakes.begin(); run != wakes.end();) {
      auto end = side_by_side(*run) ? std::find_if_not(run, wakes.end(), side_by_side) : std::next(run);
      std::stable_sort(run, end, [](const Json& a, const Json& b) { return a.dump() < b.dump(); });
      run = end;
    }
    std::string out;
    for (const Json& wake : wakes) out += "=== wake\n" + wake.dump() + "\n";
    return out;
  }
  // The feed items the current host sent for the job; the streamed snapshots of one wake, throttled by the
  // clock, are told as the text and reasoning they add up to, where the first of them came.
  std::string feed_told(const std::string& job_id) const {
    struct Streamed {
      std::string content;
      std::string reasoning;
      std::size_t at = 0;
    };
    std::vector<std::string> lines;
    std::map<std::string, Streamed> streamed;
    for (const Json& item : job_events(testing::kJobFeedEvent, job_id)) {
      if (item.value("phase", std::string()) != "assistant") {
        lines.push_back("=== feed\n" + item.dump() + "\n");
        continue;
      }
      const std::string id = item.value("assistantId", std::string());
      auto [it, fresh] = streamed.try_emplace(id);
      if (fresh) {
        it->second.at = lines.size();
        lines.emplace_back();
      }
      if (item.value("contentReplace", false)) it->second.content.clear();
      if (item.value("reasoningReplace", false)) it->second.reasoning.clear();
      it->second.content += item.value("contentFragment", std::string());
      it->second.reasoning += item.value("reasoningFragment", std::string());
    }
    for (const auto& [id, text] : streamed)
      lines[text.at] = "=== feed streamed " + id + "\n" + Json{{"content", text.content}, {"reasoning", text.reasoning}}.dump() + "\n";
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
  }
  // The requests of a role from `from` on, each with its index.
  std::string requests_sent(testing::CallRole role, std::size_t from) {
    std::string out;
    const std::vector<ProviderRequest> requests = scripts_.requests(role);
    for (std::size_t index = from; index < requests.size(); ++index)
      out += std::string("=== ") + testing::call_role_name(role) + " request " + std::to_string(index) + "\n" +
             requests[index].http.body + "\n";
    return out;
  }
  // The side requests (the preparation's passes, side by side) in a fixed order.
  std::string side_requests_sent() {
    std::vector<std::string> bodies;
    for (const ProviderRequest& request : scripts_.requests(testing::CallRole::side)) bodies.push_back(request.http.body);
    std::sort(bodies.begin(), bodies.end());
    std::string out;
    for (const std::string& body : bodies) out += "=== side request\n" + body + "\n";
    return out;
  }
  std::string masked_job(std::string text, const testing::StartedJob& job) const {
    text = masked(std::move(text), folder_, root().string());
    // A first tool round without a text of its own opens with a stock line picked by the clock.
    text = std::regex_replace(text, std::regex(R"(Let me [a-z][^"\\]*\.\.\.)"), "<stock line>");
    text = std::regex_replace(text, std::regex(job.id), "<job>");
    text = std::regex_replace(text, std::regex(R"(wake-\d+)"), "wake-<n>");
    text = std::regex_replace(text, std::regex(R"(WorkspaceBrain/[^/"]*-[0-9a-f]{16})"), "WorkspaceBrain/<slug>");
    for (const std::string& thread : {job.thread_a, job.thread_b})
      if (!thread.empty()) text = std::regex_replace(text, std::regex(thread), "<thread>");
    return text;
  }
  // The chat's store as the job left it; a first tool round's stock line is picked by the clock.
  std::string job_store_rows() {
    static const std::regex stock(R"(Let me [a-z][^"\\]*\.\.\.)");
    const fs::path store = paths::workspace_history_db_path(app_paths(), folder_).value();
    return store_rows(store, folder_, root().string(),
                      [](std::string line) { return std::regex_replace(line, stock, "<stock line>"); });
  }
};

TEST_F(ChatBytesKeptJob, AJobOfSeveralRoundsSendsAndTellsTheSameBytes) {
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2.", "call_h1"));
  scripts_.coding(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts", "README.md"}}}));
  scripts_.coding(testing::tool_reply(
      "c_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  scripts_.coding(testing::text_reply("The total is 2."));
  scripts_.driver(testing::hand_off_reply({}, {"notes/plan.md"}, "Write notes/plan.md with one item.", "call_h2"));
  scripts_.coding(testing::tool_reply("c_new", "files_create_new", {{"path", "notes/plan.md"}, {"content", "# Plan\n- count\n"}}));
  scripts_.coding(testing::text_reply("The plan is written."));
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the unit in src/app.ts to 4 and show it.", "call_h3"));
  scripts_.coding(testing::tool_reply("c_read3", "read_file", {{"path", "src/app.ts"}}));
  scripts_.coding(testing::tool_reply(
      "c_edit3", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "unit = 3"},
                                   {"replacement_text", "unit = 4"}}})}}));
  scripts_.coding(testing::tool_reply("c_run", "terminal_run", {{"command", "cat src/app.ts"}}));
  scripts_.coding(testing::text_reply("The unit is 4."));
  scripts_.driver(testing::delivered_reply("The total is 2, the unit 4, and the plan is written."));
  const testing::StartedJob job = start_job("Set the total and the unit, and keep a plan.");
  ASSERT_FALSE(job.id.empty());
  EXPECT_EQ(wait_finished(job.id)["status"], "done");
  std::string text = transcript(job.id);
  text = std::regex_replace(text, std::regex(job.id), "<job>");
  text = std::regex_replace(text, std::regex(R"(wake-\d+)"), "wake-<n>");
  text = std::regex_replace(text, std::regex(R"(WorkspaceBrain/[^/"]*-[0-9a-f]{16})"), "WorkspaceBrain/<slug>");
  for (const std::string& thread : {job.thread_a, job.thread_b})
    if (!thread.empty()) text = std::regex_replace(text, std::regex(thread), "<thread>");
  expect_kept("roduzazed_job", text);
}

// A job of several wakes with the host restarted between: two hand-offs with their coding rounds, a wake whose
// provider keeps failing (the job pauses with its seal), the host closed and started again, the job resumed
// from its seal for two more hand-offs and a close. Every request the driver, the coding agent and the
// preparation are sent, every wake record, feed item and report the window hears, the seal and the stored
// coding thread are kept byte for byte.
TEST_F(ChatBytesKeptJob, AJobOfSeveralWakesWithARestartBetweenSendsTellsAndKeepsTheSameBytes) {
  const auto edit = [](const std::string& id, const std::string& from, const std::string& to) {
    return testing::tool_reply(id, "files_make_edits",
                               {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                            {"exact_text_to_replace", from},
                                                            {"replacement_text", to}}})}});
  };
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2.", "call_h1"));
  scripts_.coding(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts", "README.md"}}}));
  scripts_.coding(edit("c_edit", "total = 1", "total = 2"));
  scripts_.coding(testing::text_reply("The total is 2."));
  scripts_.driver(testing::hand_off_reply({}, {"notes/plan.md"}, "Write notes/plan.md with one item.", "call_h2"));
  scripts_.coding(testing::tool_reply("c_new", "files_create_new", {{"path", "notes/plan.md"}, {"content", "# Plan\n- count\n"}}));
  scripts_.coding(testing::text_reply("The plan is written."));
  for (int attempt = 0; attempt < 3; ++attempt)
    scripts_.driver(ReplyScript::http_error(503, R"({"error":{"message":"upstream unavailable"}})"));
  const testing::StartedJob job = start_job("Set the total and the unit, and keep a plan.");
  ASSERT_FALSE(job.id.empty());
  const Json paused = wait_finished(job.id);
  ASSERT_EQ(paused["status"], "paused") << paused.dump();
  std::string out = requests_sent(testing::CallRole::driver, 0) + requests_sent(testing::CallRole::coding, 0);
  const std::size_t driver_before = scripts_.count(testing::CallRole::driver);
  const std::size_t coding_before = scripts_.count(testing::CallRole::coding);
  out += wakes_told(job.id) + feed_told(job.id);
  for (const Json& finished : job_events(testing::kJobFinishedEvent, job.id))
    out += "=== finished\n" + finished.dump() + "\n";
  out += "=== seal\n" + seal_text(job.id) + "\n";
  out += "=== stored thread when paused\n" + to_pretty_json_text(stored_thread(job.thread_a)).value() + "\n";
  out += "=== store when paused\n" + job_store_rows();
  expect_job_lines_are_their_values(job.id);

  restart_host(/*crash=*/false);
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the unit in src/app.ts to 4 and show it.", "call_h3"));
  scripts_.coding(testing::tool_reply("c_read3", "read_file", {{"path", "src/app.ts"}}));
  scripts_.coding(edit("c_edit3", "unit = 3", "unit = 4"));
  scripts_.coding(testing::tool_reply("c_run", "terminal_run", {{"command", "cat src/app.ts"}}));
  scripts_.coding(testing::text_reply("The unit is 4."));
  scripts_.driver(testing::hand_off_reply({"notes/plan.md"}, {}, "Add a second item to notes/plan.md.", "call_h4"));
  scripts_.coding(edit("c_edit4", "- count", "- count\n- unit"));
  scripts_.coding(testing::text_reply("The plan has two items."));
  scripts_.driver(testing::delivered_reply("The total is 2, the unit 4, and the plan is written."));
  const Json resumed = answer_value(resume(job.id));
  ASSERT_EQ(resumed["jobId"], job.id) << resumed.dump();
  EXPECT_EQ(wait_finished(job.id)["status"], "done");
  out += "=== after the restart\n";
  out += requests_sent(testing::CallRole::driver, driver_before) + requests_sent(testing::CallRole::coding, coding_before);
  out += wakes_told(job.id) + feed_told(job.id);
  for (const Json& finished : job_events(testing::kJobFinishedEvent, job.id))
    out += "=== finished\n" + finished.dump() + "\n";
  out += "=== job wakes\n" + to_pretty_json_text(job_wakes(job.id)).value() + "\n";
  out += "=== stored thread at the end\n" + to_pretty_json_text(stored_thread(job.thread_a)).value() + "\n";
  out += "=== store at the end\n" + job_store_rows();
  expect_job_lines_are_their_values(job.id);
  out += side_requests_sent();
  out += "=== files\n" + read_project_file("src/app.ts") + "---\n" + read_project_file("notes/plan.md");
  expect_kept("roduzazed_job_restarted", masked_job(out, job));
}

}  // namespace
}  // namespace quorvex::host_turn
