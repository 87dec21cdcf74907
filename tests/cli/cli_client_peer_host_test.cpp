// The built `quorvex` executable's verbs against a running app: the headless test host serves its
// peer door on 127.0.0.1 and publishes its session in the data home both share, and its turns
// reach the scripted provider.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "testing/child_process.h"
#include "testing/eventually.h"
#include "testing/file_text.h"
#include "testing/peer_client.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"
#include "testing/roduzazed_lite_fixture.h"

namespace quorvex::cli {
namespace {

using namespace std::chrono_literals;
using testing::ProviderRequest;
using testing::ReplyScript;

class CliAgainstTheApp : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    provider_.set_chooser([](const ProviderRequest&) { return testing::text_reply("The cart total is fixed."); });
    auto seated = host().call("vantor_host_provider_set", Json{{"llm", llm_settings()}});
    ASSERT_TRUE(seated && (*seated)["ok"] == true) << (seated ? seated->dump() : "no answer");
    ASSERT_TRUE(wait_for_session()) << "the host published no peer session";
  }

  // The host writes its session file once its peer server listens.
  bool wait_for_session() const {
    const auto file = app_paths().config / "peer-session.json";
    for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(10ms);
    return std::filesystem::exists(file);
  }

  // The executable run as a user would in the same data home.
  testing::ChildResult run_quorvex(std::vector<std::string> args) const {
    testing::ChildOptions options;
    options.args = std::move(args);
    options.env = host_options().env;
    options.cwd = folder_;
    options.timeout = 120s;
    return testing::run_child(testing::built_program("quorvex"), options);
  }
};

TEST_F(CliAgainstTheApp, OneshotPrintsTheTurnsReply) {
  const auto result = run_quorvex({"oneshot", "Fix the cart total", "--folder", folder_});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::filesystem::path folder(folder_);
  EXPECT_EQ(result.out, "\n  Quorvex oneshot  " + folder.filename().string() + "\n  " + folder_ +
                            "\n\nThe cart total is fixed.\n");
  bool asked = false;
  for (const auto& request : provider_.chat_requests()) {
    if (request.body.dump().find("Fix the cart total") != std::string::npos) asked = true;
  }
  EXPECT_TRUE(asked) << "the turn sent the prompt to the model";
}

TEST_F(CliAgainstTheApp, AOneshotNotesItsStepsInTheTraceFileTheEnvironmentNames) {
  const std::filesystem::path trace = root() / "cli-trace.log";
  testing::ChildOptions options;
  options.args = {"oneshot", "Fix the cart total", "--folder", folder_};
  options.env = host_options().env;
  options.env["QUORVEX_CLI_TRACE"] = trace.string();
  options.cwd = folder_;
  options.timeout = 120s;
  const auto result = testing::run_child(testing::built_program("quorvex"), options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Each step a line: the milliseconds since the program started, then what the step found.
  std::vector<std::string> steps;
  std::istringstream lines(testing::read_text(trace));
  static const std::regex line("^[0-9]+ ms  (.*?)(, [0-9]+ ms)?$");
  for (std::string each; std::getline(lines, each);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(each, match, line)) << each;
    steps.push_back(match[1].str());
  }
  const auto session = testing::read_peer_session(app_paths().config);
  ASSERT_TRUE(session);
  const std::string url = session->base_url;
  EXPECT_EQ(steps, (std::vector<std::string>{"session " + url, "probe " + url + ": ready", "request oneshot to " + url,
                                             "reply"}));
}

TEST_F(CliAgainstTheApp, HandlePrintsTheReceiptOfTheNewChat) {
  // The job's intent call is answered as a model that mints the job's stop does.
  provider_.set_chooser([](const ProviderRequest& request) {
    if (testing::lite_role(request) == testing::LiteRole::intent)
      return testing::intent_reply("The styles are tidy.", "Hand back when the styles are tidy.", "What changed.");
    return testing::text_reply("The cart total is fixed.");
  });
  const auto result = run_quorvex({"handle", "Tidy the styles", "--folder", folder_});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::filesystem::path folder(folder_);
  const std::string header =
      "\n  Quorvex handle  " + folder.filename().string() + "\n  " + folder_ + "\n\n";
  const std::string receipt_head = "  \u2714 Roduzazed Lite is on it.\n  Folder  " + folder_ + "\n  Chat    ";
  ASSERT_EQ(result.out.substr(0, header.size() + receipt_head.size()), header + receipt_head) << result.out;
  const std::string rest = result.out.substr(header.size() + receipt_head.size());
  const std::string tail = "\n\n  Come back in Quorvex when you want the result.\n\n";
  ASSERT_GT(rest.size(), tail.size());
  EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
  EXPECT_EQ(rest.substr(0, rest.size() - tail.size()).find('\n'), std::string::npos) << "one chat id";
}

// The chat the command line handed over shows the request on its start card, above the job's
// turns, and is titled from the request, as the window reads it after a reload.
TEST_F(CliAgainstTheApp, HandledChatShowsTheRequestAndIsTitledFromIt) {
  provider_.set_chooser([](const ProviderRequest& request) {
    if (testing::lite_role(request) == testing::LiteRole::intent)
      return testing::intent_reply("The styles are tidy.", "Hand back when the styles are tidy.", "What changed.");
    return testing::text_reply("The styles are tidy now.");
  });
  const auto result = run_quorvex({"handle", "Tidy the styles of the cart page", "--folder", folder_});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string marker = "  Chat    ";
  const std::size_t at = result.out.find(marker);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string chat = result.out.substr(at + marker.size(), result.out.find('\n', at) - at - marker.size());

  Json card;
  ASSERT_TRUE(testing::eventually([&] {
    const Json feed = testing::answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", chat}}));
    if (!feed.is_array() || feed.empty()) return false;
    card = feed[0];
    return true;
  })) << chat;
  EXPECT_EQ(card["type"], "system") << card.dump();
  EXPECT_EQ(card["metadata"]["specialtyKind"], "roduzazed_session") << card.dump();
  EXPECT_EQ(card["metadata"]["roduzazedSession"]["status"], "started");
  EXPECT_EQ(card["metadata"]["roduzazedSession"]["briefing"], "Tidy the styles of the cart page");

  const Json thread = testing::answer_value(host().call("vantor_desktop_brain_load_thread", Json{{"threadId", chat}}));
  ASSERT_TRUE(thread.is_object()) << thread.dump();
  EXPECT_EQ(thread["title"], "Tidy the styles of the cart page") << thread.dump();
}

// A model that answers the job's forced intent call with text alone (small local models do): the job
// never gets under way, and the command line says so with the reason and exit code 1.
TEST_F(CliAgainstTheApp, HandleOfAJobThatNeverGetsUnderWaySaysWhy) {
  const auto result = run_quorvex({"handle", "Tidy the styles", "--folder", folder_});
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.out.find("is on it"), std::string::npos) << result.out;
  // The job paused on its model's answer: the reason is the pause's.
  EXPECT_EQ(result.err.rfind("\n  \u2716 Paused.", 0), 0u) << result.err;
  // In the product's words: the provider error's machine class is left out.
  EXPECT_EQ(result.err.find("vantor"), std::string::npos) << result.err;
}

// A turn that fails reaching the model: the error block reads as the failure's sentence, without the
// machine class the peer answer carries for programs.
TEST_F(CliAgainstTheApp, AFailedTurnReadsAsTheFailuresSentence) {
  Json unreachable = llm_settings();
  unreachable["endpoint"] = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/v1";
  auto seated = host().call("vantor_host_provider_set", Json{{"llm", unreachable}});
  ASSERT_TRUE(seated && (*seated)["ok"] == true) << (seated ? seated->dump() : "no answer");

  const auto result = run_quorvex({"oneshot", "Fix the cart total", "--folder", folder_});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const std::string block_start = "\n  \u2716 ";
  ASSERT_EQ(result.err.substr(0, block_start.size()), block_start) << result.err;
  EXPECT_EQ(result.err.find("vantor."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Couldn't connect to server"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace quorvex::cli
