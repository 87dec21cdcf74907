// Asking the user through the test host: the questions reach the window as a host-turn request and
// the answers come back as the tool result (an answer, a time-out, a refusal, a stopped turn); a
// turn run for the Roduzazed poses them as text and seals the turn, without asking the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "agent/dispatch/tool_round_host.h"

namespace quorvex::dispatch {
namespace {

using quorvex::testing::answer_value;
using testing::tool_call;

Json questions() {
  return Json::array({Json{{"id", "db"},
                           {"prompt", "Which database?"},
                           {"options", Json::array({Json{{"id", "pg"}, {"label", "Postgres"}}, Json{{"id", "lite"}}})},
                           {"allow_multiple", true}},
                      Json{{"id", "name"}, {"prompt", " "}}});
}

Json ask_call() { return tool_call("a1", "user_ask_question", {{"questions", questions()}}); }

class AskArmHost : public testing::ToolRoundHostTest {
 protected:
  void SetUp() override { mark_window_ready(); }
};

TEST_F(AskArmHost, TheWindowsAnswersBecomeTheResult) {
  const Json round_id = start_round("c1", Json::array({ask_call()}), {{"metadata", {{"mode", "coding"}}}});
  const Json request = next_request();
  EXPECT_EQ(request["action"], "host_turn_ask");
  EXPECT_EQ(request["body"], (Json{{"mode", "coding"},
                                   {"threadId", "c1"},
                                   {"turnId", "turn-1"},
                                   {"windowLabel", "main"},
                                   {"chatId", "c1"},
                                   {"questions", questions()},
                                   {"toolId", "a1"},
                                   {"toolName", "user_ask_question"}}));
  const Json answers{{"db", {{"type", "option"}, {"optionIds", {"pg", " lite ", "other-id", 3}}}},
                     {"name", {{"type", "other"}, {"text", "  shop  "}}}};
  answer_value(reply(request, {{"ok", true}, {"answers", answers}}));

  const Json round = round_answer(round_id);
  const Json& result = round["results"][0];
  EXPECT_EQ(result["wireKind"], "ask");
  EXPECT_EQ(result["content"], "db: Postgres, lite, other-id; name: shop");
  EXPECT_EQ(result["questions"],
            (Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}, {"answer", "Postgres, lite, other-id"}},
                          Json{{"id", "name"}, {"prompt", "name"}, {"answer", "shop"}}})));
  EXPECT_FALSE(result.contains("error"));
  const Json& receipt = round["toolEvents"][0];
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Answered Question");
  EXPECT_EQ(receipt["result"], "db: Postgres, lite, other-id; name: shop");
  EXPECT_EQ(receipt["observation"], (Json{{"kind", "user_ask_question"},
                                          {"summary", "User answered clarifying questions."},
                                          {"structuredAnswers", answers},
                                          {"questions", questions()}}));
}

TEST_F(AskArmHost, ADismissedOrRefusedQuestionAndOneNobodyAnswers) {
  struct Case {
    const char* name;
    Json answer;   // null: nobody answers
    Json content;  // null: none
    std::string error;
  };
  const std::vector<Case> cases = {
      {"dismissed", Json{{"ok", true}}, "(no answer)", ""},
      {"refused with a text", Json{{"ok", false}, {"error", ""}}, nullptr, ""},
      {"refused without one", Json{{"ok", false}, {"error", 5}}, nullptr, "Ask failed."},
      {"timed out", nullptr, nullptr, "Host turn request timed out after 300ms (host_turn_ask)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list of questions; the case's name keeps the calls apart for the repeat guard. Only the case
    // nobody answers waits for the shortened time-out; the others are answered whatever their pace.
    const Json extra = c.answer.is_null() ? Json{{"requestTimeoutMs", 300}} : Json::object();
    const Json round_id =
        start_round("c1",
                    Json::array({tool_call("a2", "ask_question", {{"questions", Json::array()}, {"why", c.name}})}),
                    extra);
    const Json request = next_request();
    EXPECT_EQ(request["body"]["questions"], Json::array());
    if (!c.answer.is_null()) answer_value(reply(request, c.answer));
    const Json round = round_answer(round_id);
    const Json& result = round["results"][0];
    EXPECT_EQ(result["questions"], Json::array());
    if (c.content.is_null()) {
      EXPECT_FALSE(result.contains("content"));
      EXPECT_EQ(result["error"], c.error);
      EXPECT_EQ(round["toolEvents"][0]["status"], "error");
      EXPECT_EQ(round["toolEvents"][0]["error"], c.error);
    } else {
      EXPECT_EQ(result["content"], c.content);
      EXPECT_EQ(round["toolEvents"][0]["observation"]["summary"], "User dismissed the clarifying questions.");
      EXPECT_EQ(round["toolEvents"][0]["observation"]["structuredAnswers"], Json::object());
    }
  }
}

TEST_F(AskArmHost, QuestionsGoOnAsWrittenAndAnyReplyIsReadLoosely) {
  struct Case {
    const char* name;
    Json arguments;
    Json questions;  // as the window is asked them
    Json answer;
    Json answers;    // the observation's structured answers; null: the call failed
    std::string error;
  };
  const std::vector<Case> cases = {
      {"questions as a text", {{"questions", "Which one?"}}, "Which one?", Json{{"ok", true}}, Json::object(), ""},
      {"null questions and null answers", {{"questions", nullptr}}, nullptr, Json{{"ok", true}, {"answers", nullptr}},
       nullptr, ""},
      {"answers that are a list", {{"questions", Json::array({1})}}, Json::array({1}),
       Json{{"ok", true}, {"answers", Json::array({"x"})}}, Json::array({"x"}), ""},
      {"ok that is no flag", {{"questions", Json::array()}, {"why", "no flag"}}, Json::array(), Json{{"ok", "true"}, {"error", "said no"}}, nullptr,
       "said no"},
      {"a reply that is no object", {{"questions", Json::array()}, {"why", "no object"}}, Json::array(), Json::array({true}), nullptr, "Ask failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json round_id = start_round("c1", Json::array({tool_call("a3", "user_ask_question", c.arguments)}));
    const Json request = next_request();
    EXPECT_EQ(request["body"]["questions"], c.questions);
    answer_value(reply(request, c.answer));
    const Json round = round_answer(round_id);
    const Json& receipt = round["toolEvents"][0];
    if (!c.error.empty()) {
      EXPECT_EQ(receipt["status"], "error");
      EXPECT_EQ(receipt["error"], c.error);
      continue;
    }
    EXPECT_EQ(receipt["status"], "done");
    if (c.answers.is_null()) {
      EXPECT_TRUE(receipt["observation"]["structuredAnswers"].is_null()) << receipt.dump();
    } else {
      EXPECT_EQ(receipt["observation"]["structuredAnswers"], c.answers);
    }
    EXPECT_EQ(receipt["observation"]["questions"], c.questions);
  }
}

TEST_F(AskArmHost, StoppingTheTurnWhileTheQuestionWaitsCancelsIt) {
  const Json round_id = start_round("c1", Json::array({ask_call()}), {{"liveTurn", true}});
  const Json request = next_request();
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "c1"}}}}));
  const Json round = round_answer(round_id);
  EXPECT_EQ(round["results"][0]["error"], "cancelled");
  EXPECT_EQ(round["toolEvents"][0]["status"], "error");
  EXPECT_EQ(round["toolEvents"][0]["label"], "Ask stopped");
  EXPECT_EQ(quorvex::testing::answer_error(reply(request, {{"ok", true}})),
            "No pending host turn request `" + request["requestId"].get<std::string>() + "`.");
}

TEST_F(AskArmHost, AReloadedWindowHasTheWaitingQuestionOnceItsReadyIsAnswered) {
  const Json round_id = start_round("c1", Json::array({ask_call()}));
  const Json asked = next_request();
  // The page reloads while the question waits: by the time its ready is answered it has the
  // question again, under the same id, and nothing of it is left to come later.
  auto [ready, events] = call_with_events(host(), "vantor_host_turn_ready",
                                          Json{{"request", {{"ready", true}, {"workspaceRoot", ""}}}});
  answer_value(ready);
  EXPECT_EQ(std::count(events.begin(), events.end(), testing::kRequestEvent), 1);
  const Json again = next_request();
  EXPECT_EQ(again, asked);
  answer_value(reply(again, {{"ok", true}, {"answers", Json::object()}}));
  EXPECT_EQ(round_answer(round_id)["toolEvents"][0]["status"], "done");
  EXPECT_EQ(requests_sent(), 2u);
}

TEST_F(AskArmHost, ARoduzazedTurnPosesTheQuestionsAndSealsTheTurn) {
  const Json metadata{{"viaRoduzazed", true}, {"assistantContent", "  I need to know two things.  "}};
  const Json round = run_round("c1", Json::array({ask_call()}), {{"metadata", metadata}});
  const std::string asked = "Which database?\n- Postgres\n- lite";
  const Json& result = round["results"][0];
  EXPECT_EQ(result["content"], asked);
  EXPECT_EQ(result["questions"], (Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}},
                                               Json{{"id", "name"}, {"prompt", "name"}}})));
  EXPECT_EQ(round["toolEvents"][0]["observation"], (Json{{"kind", "user_ask_question"},
                                                         {"summary", "Questions posed."},
                                                         {"posedToProxy", true},
                                                         {"questions", questions()}}));
  EXPECT_EQ(round["sealTurn"], true);
  EXPECT_EQ(round["architectureOwnedResponseToUser"], "I need to know two things.\n\n" + asked);
  EXPECT_EQ(requests_sent(), 0u);
}

}  // namespace
}  // namespace quorvex::dispatch
