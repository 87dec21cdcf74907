// The mise-en-place side call in a window turn through the headless test host, against the scripted
// provider and a real project folder: a long first message runs the side call, seats the design
// stance and has the files it named read into the conversation before the first request; a short
// one goes straight to the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;
using testing::is_mise_request;
using testing::ProviderRequest;
using testing::ReplyScript;

const std::string kLongTurnMessage =
    "Please add a settings page to the shop that lets the user change the currency and the language, "
    "matching the look of the checkout page.";

ReplyScript mise_answer(const Json& mise_arguments) {
  return ReplyScript()
      .tool_call(0, "call_m", "agent_mise_en_place", mise_arguments.dump())
      .finish("tool_calls")
      .usage({{"prompt_tokens", 50}, {"completion_tokens", 7}, {"total_tokens", 57}})
      .done();
}

// The messages of a request body with this role whose content holds the part.
std::size_t count_messages(const Json& body, const std::string& role, const std::string& part) {
  return std::count_if(body["messages"].begin(), body["messages"].end(), [&](const Json& m) {
    return m.value("role", "") == role && m["content"].is_string() &&
           m["content"].get<std::string>().find(part) != std::string::npos;
  });
}

// Where in the request body the assistant message that asks for the call stands (-1: nowhere).
long asking_index(const Json& body, const std::string& call_id) {
  const Json& messages = body["messages"];
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const Json& m = messages[i];
    if (m.value("role", "") == "assistant" && m.contains("tool_calls") && m["tool_calls"][0]["id"] == call_id)
      return static_cast<long>(i);
  }
  return -1;
}

class MiseTurn : public testing::HostTurnTest {
 protected:
  // Side calls get the mise answer, the turn's requests a plain reply.
  void answer_with(const Json& mise_arguments) {
    provider_.set_chooser([mise_arguments](const ProviderRequest& request) {
      if (!is_mise_request(request)) return testing::text_reply("The settings page is planned.");
      return mise_answer(mise_arguments);
    });
  }
  // Side calls get the mise answer, the turn's requests the scripts in order (the last one again).
  void answer_with(const Json& mise_arguments, std::vector<ReplyScript> turn_replies) {
    auto next = std::make_shared<std::size_t>(0);
    provider_.set_chooser([mise_arguments, turn_replies, next](const ProviderRequest& request) {
      if (is_mise_request(request)) return mise_answer(mise_arguments);
      return turn_replies[std::min((*next)++, turn_replies.size() - 1)];
    });
  }
};

TEST_F(MiseTurn, ALongFirstMessageSeatsTheStanceAndTheFilesItNamed) {
  write_project_file("src/checkout.css", ".checkout { color: teal; }\n");
  write_project_file("src/app.js", "export const app = 1;\n");
  answer_with({{"user_expects", "A settings page in the checkout's look."},
               {"ui_work", "existing"},
               {"files_to_load", {"src/checkout.css"}}});
  start("chat-m", kLongTurnMessage);
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  const auto all = provider_.chat_requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(is_mise_request(all[0]));
  const Json& side = all[0].body;
  EXPECT_EQ(side["stream"], true);
  EXPECT_EQ(side["messages"].back()["content"], kLongTurnMessage);
  EXPECT_NE(side["messages"].dump().find("ATTACHED FOLDER: shop (read+write)"), std::string::npos)
      << side["messages"].dump();

  const Json& first = all[1].body;
  const Json& messages = first["messages"];
  const auto has = [&messages](const std::string& role, const std::string& part) {
    return std::any_of(messages.begin(), messages.end(), [&](const Json& m) {
      return m.value("role", "") == role && m["content"].is_string() &&
             m["content"].get<std::string>().find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("system", "User expects: A settings page in the checkout's look.")) << messages.dump();
  EXPECT_TRUE(has("system", "# Design Stance"));
  EXPECT_TRUE(has("tool", ".checkout { color: teal; }")) << messages.dump();
  const bool asked = std::any_of(messages.begin(), messages.end(), [](const Json& m) {
    return m.value("role", "") == "assistant" && m.contains("tool_calls") &&
           m["tool_calls"][0]["id"] == "call_mise_inspect";
  });
  EXPECT_TRUE(asked);

  const std::vector<std::string> kinds = events.feed_kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "mise_proof"), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "mise_inspect"), 2);
  EXPECT_EQ(events.seal["aggregateUsage"]["total_tokens"], 120 + 57) << events.seal.dump();
  for (const Json& line : events.lines) EXPECT_EQ(line.dump().find(testing::kTurnKey), std::string::npos);
}

TEST_F(MiseTurn, TheInspectedFilesStayInEveryLaterRequest) {
  write_project_file("src/checkout.css", ".checkout { color: teal; }\n");
  write_project_file("src/app.js", "export const app = 1;\n");
  answer_with({{"user_expects", "A settings page in the checkout's look."},
               {"ui_work", "existing"},
               {"files_to_load", {"src/checkout.css"}}},
              {testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.js"}}}),
               testing::tool_reply("call_query", "workspace_query", {{"query", "settings"}}),
               testing::text_reply("The settings page is planned.")});
  start("chat-r", kLongTurnMessage);
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  // Every request, also past the pruning of the turn's exchanges that follows the second round.
  const auto turns = turn_requests();
  ASSERT_EQ(turns.size(), 3u);
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const Json& body = turns[i].body;
    EXPECT_EQ(count_messages(body, "tool", ".checkout { color: teal; }"), 1u) << i << ": " << body["messages"].dump();
    const long asked = asking_index(body, "call_mise_inspect");
    ASSERT_GE(asked, 0) << i;
    EXPECT_EQ(body["messages"][asked + 1]["tool_call_id"], "call_mise_inspect") << i;
    // After the user's message, before the model's own round.
    EXPECT_EQ(count_messages(body, "user", kLongTurnMessage), 1u) << i;
    for (long j = asked; j < static_cast<long>(body["messages"].size()); ++j)
      EXPECT_NE(body["messages"][j].value("role", ""), "user") << i << " at " << j;
  }
  for (std::size_t i = 1; i < turns.size(); ++i) {
    const Json& later = turns[i].body;
    EXPECT_LT(asking_index(later, "call_mise_inspect"), asking_index(later, "call_read")) << i;
    EXPECT_EQ(count_messages(later, "tool", "export const app = 1;"), 1u) << i << ": " << later["messages"].dump();
    // The stance of the later wakes, rendered from the same answer.
    EXPECT_EQ(count_messages(later, "system", "User expects: A settings page in the checkout's look."), 1u) << i;
  }
}

TEST_F(MiseTurn, AnEditOfAnInspectedFileLeavesNoStaleBodyInTheNextRequest) {
  write_project_file("src/checkout.css", ".checkout { color: teal; }\n");
  answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-e"}, {"folder", folder_}}}}));
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  const Json edit{{"edits", Json::array({Json{{"path", "src/checkout.css"},
                                              {"exact_text_to_replace", "color: teal"},
                                              {"replacement_text", "color: navy"}}})}};
  answer_with({{"user_expects", "A settings page in the checkout's look."},
               {"ui_work", "existing"},
               {"files_to_load", {"src/checkout.css"}}},
              {testing::tool_reply("call_edit", "files_make_edits", edit), testing::text_reply("Recoloured.")});
  start("chat-e", kLongTurnMessage);
  const testing::TurnEvents events = until_seal([](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
    return Json{{"ok", true}, {"approved", true}};
  });
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(read_project_file("src/checkout.css"), ".checkout { color: navy; }\n");

  const auto turns = turn_requests();
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(count_messages(turns[0].body, "tool", ".checkout { color: teal; }"), 1u);
  // The inspected body gave way to the edit's own: the bookend's message points at the newer one.
  const Json& second = turns[1].body;
  EXPECT_EQ(count_messages(second, "tool", ".checkout { color: teal; }"), 0u) << second["messages"].dump();
  EXPECT_EQ(count_messages(second, "tool", ".checkout { color: navy; }"), 1u);
  const long asked = asking_index(second, "call_mise_inspect");
  ASSERT_GE(asked, 0);
  EXPECT_NE(second["messages"][asked + 1]["content"].get<std::string>().find("Superseded by newer version below"),
            std::string::npos)
      << second["messages"][asked + 1].dump();
}

TEST_F(MiseTurn, AnAnswerWithoutUiWorkSeatsOnlyTheExpectation) {
  write_project_file("src/app.js", "export const app = 1;\n");
  answer_with({{"user_expects", "An answer about the currency code."}, {"ui_work", "not_applicable"}, {"files_to_load", Json::array()}});
  start("chat-n", kLongTurnMessage);
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete");
  const auto turns = turn_requests();
  ASSERT_EQ(turns.size(), 1u);
  const std::string sent = turns[0].body["messages"].dump();
  EXPECT_NE(sent.find("User expects: An answer about the currency code."), std::string::npos);
  EXPECT_EQ(sent.find("# Design Stance"), std::string::npos);
  EXPECT_EQ(sent.find("call_mise_inspect"), std::string::npos) << "no file to read, no bookend";
  const std::vector<std::string> kinds = events.feed_kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "mise_inspect"), 0);
}

TEST_F(MiseTurn, AShortMessageGoesStraightToTheModel) {
  write_project_file("src/app.js", "export const app = 1;\n");
  answer_with({{"user_expects", "x"}, {"ui_work", "new"}});
  start("chat-s", "Say hello to me please.");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete");
  ASSERT_EQ(provider_.chat_requests().size(), 1u);
  EXPECT_FALSE(is_mise_request(provider_.chat_requests()[0]));
  EXPECT_EQ(provider_.chat_requests()[0].body["messages"].dump().find("User expects:"), std::string::npos);
  const std::vector<std::string> kinds = events.feed_kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "mise_proof"), 0);
}

TEST_F(MiseTurn, AFailedSideCallLeavesTheTurnToTheModel) {
  write_project_file("src/app.js", "export const app = 1;\n");
  provider_.set_chooser([](const ProviderRequest& request) {
    if (is_mise_request(request)) return ReplyScript::http_error(500, R"({"error":{"message":"side call down"}})");
    return testing::text_reply("Going on.");
  });
  start("chat-f", kLongTurnMessage);
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Going on.");
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
  EXPECT_EQ(turn_requests()[0].body["messages"].dump().find("User expects:"), std::string::npos);
}

TEST_F(MiseTurn, AStopDuringTheSideCallEndsTheTurnBeforeAnyRequest) {
  write_project_file("src/app.js", "export const app = 1;\n");
  provider_.set_chooser([](const ProviderRequest& request) {
    if (is_mise_request(request)) return ReplyScript().stall_before_head();
    return testing::text_reply("Should not be asked.");
  });
  const std::string turn_id = start("chat-x", kLongTurnMessage)["turnId"];
  for (int i = 0; i < 2000 && provider_.chat_requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(provider_.chat_requests().size(), 1u) << "the side call made no request";
  host().send_call("vantor_host_chat_turn_stop", {{"request", {{"threadId", "chat-x"}, {"turnId", turn_id}}}});
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  EXPECT_TRUE(turn_requests().empty());
}

}  // namespace
}  // namespace quorvex::host_turn
