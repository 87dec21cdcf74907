// The seal the window hears when a turn ends, kept byte for byte as the host writes its event line: a chat
// of several turns through the test host against the scripted provider on 127.0.0.1 that ends each way a
// turn ends (completed after tool rounds, completed with text alone, stopped by the user, failed, a
// Roduzazed-mode turn, a queued message's turn, a turn after a restart, a turn stopped by the app's
// quitting), and the seals of a Roduzazed job's coding turns. The texts are compared with
// fixtures/seals/<case>.txt once what differs from run to run (folders, ports, times, minted ids) is
// masked; a differing text is written beside the build (seal-bytes/<case>.txt).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testing/file_text.h"
#include "testing/kept_text.h"
#include "testing/roduzazed_job_fixture.h"
#include "testing/scripted_chat.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ReplyScript;

// The run's own values made fixed: each of `fixed` {value, name}, then times, ids, ports.
std::string masked(std::string text, const std::vector<std::pair<std::string, std::string>>& fixed) {
  for (const auto& [from, to] : fixed) {
    if (from.empty()) continue;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  static const std::regex patterns[] = {
      std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)"),
      std::regex(R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"),
      std::regex(R"(127\.0\.0\.1:\d+)"),
      std::regex(R"re(("[A-Za-z]*(At|Ms|_at|_ms)"\s*:\s*)-?\d+(\.\d+)?)re"),
  };
  text = std::regex_replace(text, patterns[0], "<time>");
  text = std::regex_replace(text, patterns[1], "<uuid>");
  text = std::regex_replace(text, patterns[2], "127.0.0.1:<port>");
  text = std::regex_replace(text, patterns[3], "$1<n>");
  return text;
}

void expect_kept(const std::string& name, const std::string& actual) {
  testing::expect_text_kept(fs::path("tests/agent/loop/end/fixtures/seals") / (name + ".txt"),
                            fs::path("seal-bytes") / (name + ".txt"), actual, "the seals");
}

// The texts of the seal notices among the event lines, as the host wrote them.
std::vector<std::string> seal_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded() || line.value("event", std::string()) != testing::kNotifyEvent) continue;
    if (line["payload"].value("action", std::string()) == "seal_host_turn") out.push_back(text);
  }
  return out;
}

class SealBytesKept : public testing::ScriptedChatTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = ScriptedChatTest::host_options();
    options.keep_event_texts = true;
    return options;
  }
  void SetUp() override {
    ScriptedChatTest::SetUp();
    write_project_file("src/app.ts", "export const total = 1;\nexport const unit = 3;\n");
  }
  // The seals the current host has told so far, each under the name of the turn that ended so.
  void take_seals(const std::vector<std::string>& names) {
    const std::vector<std::string> lines = seal_lines(host().event_texts());
    EXPECT_EQ(lines.size(), told_ + names.size());
    for (std::size_t at = told_; at < lines.size(); ++at) {
      const std::string name = at - told_ < names.size() ? names[at - told_] : "unnamed";
      out_ += "=== " + name + "\n" + lines[at] + "\n";
    }
    told_ = lines.size();
  }
  // Waits for the running turn's first reply text (the events before it are left to until_seal).
  void wait_for_reply_text() {
    for (std::size_t index = events_seen_;; ++index) {
      std::optional<Json> line = host().event_at(index);
      ASSERT_TRUE(line) << "no reply text came";
      if ((*line)["event"] == testing::kFeedEvent && (*line)["payload"]["delta"]["kind"] == "assistant") return;
    }
  }
  std::string out_;
  std::size_t told_ = 0;
};

TEST_F(SealBytesKept, EveryWayAWindowTurnEndsSealsWithTheSameBytes) {
  bind("seal-chat");
  // Two tool rounds (a read, an approved edit), then the reply.
  script(testing::tool_calls_reply({{"c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}}, "Reading."));
  script(testing::tool_calls_reply({{"c_edit", "files_make_edits",
                                     {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                                  {"exact_text_to_replace", "total = 1"},
                                                                  {"replacement_text", "total = 2"}}})}}}},
                                   "Editing."));
  script(testing::text_reply("Bumped."));
  start("seal-chat", "Bump the total.");
  EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete");

  script(testing::text_reply("It is 2."));
  start("seal-chat", "What is the total?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  script(ReplyScript().text("Looking at ").text("the unit").stall());
  start("seal-chat", "Now the unit.");
  wait_for_reply_text();
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "seal-chat"}}}}));
  EXPECT_EQ(until_seal().seal["status"], "cancelled");

  script(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  start("seal-chat", "Try again.");
  EXPECT_EQ(until_seal().seal["status"], "failed");

  script(testing::tool_calls_reply({{"c_query", "workspace_query", {{"query", "unit"}}}}, "Looking."));
  script(testing::text_reply("The unit is 3."));
  Json roduzazed = start_request("seal-chat", "Find the unit.");
  roduzazed["request"]["mode"] = "Roduzazed";
  start(roduzazed);
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  script(testing::text_reply("Queued and answered."));
  Json queued = start_request("seal-chat", "A queued message.");
  queued["request"]["queuedSendKey"] = "q-1";
  start(queued);
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  take_seals({"completed after tool rounds", "completed", "stopped by the user", "failed", "roduzazed mode",
              "queued message"});

  start_host_again();
  told_ = 0;
  bind("seal-chat");
  script(testing::text_reply("Still 2."));
  start("seal-chat", "And after a restart?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  // The app quits while a reply streams: the turn is sealed on the way out.
  script(ReplyScript().text("Counting ").text("again").stall());
  start("seal-chat", "Count once more.");
  wait_for_reply_text();
  const testing::TestHostExit ended = host().signal_and_wait(SIGTERM);
  EXPECT_FALSE(ended.timed_out) << ended.err;
  take_seals({"completed after a restart", "stopped by the quit"});

  expect_kept("window_chat", masked(out_, {{folder_, "<folder>"}, {root().string(), "<home>"}}));
}

class SealBytesKeptJob : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override { write_project_file("src/app.ts", "export const total = 1;\n"); }
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = RoduzazedJobTest::host_options();
    options.keep_event_texts = true;
    return options;
  }
};

TEST_F(SealBytesKeptJob, AJobsCodingTurnsSealWithTheSameBytes) {
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2.", "call_h1"));
  scripts_.coding(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  scripts_.coding(testing::tool_reply(
      "c_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                   {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  scripts_.coding(testing::text_reply("The total is 2."));
  scripts_.driver(testing::hand_off_reply({}, {}, "Say what the total is.", "call_h2"));
  scripts_.coding(testing::text_reply("It is 2."));
  scripts_.driver(testing::delivered_reply("The total is 2."));
  const testing::StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  EXPECT_EQ(wait_finished(job.id)["status"], "done");
  std::string out;
  for (const std::string& line : seal_lines(host().event_texts())) out += "=== seal\n" + line + "\n";
  out = masked(out, {{folder_, "<folder>"}, {root().string(), "<home>"}, {job.id, "<job>"}, {job.thread_a, "<thread a>"},
                    {job.thread_b, "<thread b>"}});
  out = std::regex_replace(out, std::regex(R"(wake-\d+)"), "wake-<n>");
  expect_kept("roduzazed_job", out);
}

}  // namespace
}  // namespace quorvex::host_turn
