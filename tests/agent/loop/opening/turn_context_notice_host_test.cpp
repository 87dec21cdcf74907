// The notice that tells the window a turn has begun, through the headless test host against the
// scripted provider: its whole body, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::ReplyScript;
using testing::TurnEvents;

class TurnContextNotice : public testing::HostTurnTest {
 protected:
  // The body of the turn's one "host_turn_context" notice.
  static Json context_body(const TurnEvents& events) {
    std::vector<Json> bodies;
    for (const Json& line : events.lines) {
      if (line["event"] == "vantor://host-turn-notify" && line["payload"]["action"] == "host_turn_context")
        bodies.push_back(line["payload"]["body"]);
    }
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? Json() : bodies.front();
  }
};

TEST_F(TurnContextNotice, TheNoticeCarriesTheTurnsHeadAndItsMessage) {
  struct Case {
    const char* name;
    std::string model_content;  // sent when not empty
    const char* shown_model_content;  // the notice's, when it has one
  };
  const std::vector<Case> cases = {
      {"without a model text", "", nullptr},
      {"with a model text", "  Say it to the model.\n", "Say it to the model."},
      {"with a blank model text", " \t", nullptr},
  };
  int index = 0;
  for (const Case& c : cases) {
    provider_.enqueue(ReplyScript().text("Hi.").finish("stop").done());
    const std::string chat = "chat-" + std::to_string(++index);
    Json request = start_request(chat, "Hello there.");
    if (!c.model_content.empty()) request["request"]["modelContent"] = c.model_content;
    const Json started = start(request);
    const TurnEvents events = until_seal();
    const Json body = context_body(events);
    ASSERT_TRUE(body.is_object()) << c.name;
    const std::string turn_id = started["turnId"];
    Json expected = {{"jobId", ""},
                     {"threadId", chat},
                     {"chatId", chat},
                     {"mode", "human"},
                     {"roduzazedDriven", false},
                     {"text", "Hello there."},
                     {"wakeIndex", 1},
                     {"sessionId", body.value("sessionId", std::string("(none)"))},
                     {"turnId", turn_id},
                     {"assistantLiveId", "assistant_" + turn_id},
                     {"windowLabel", "main"},
                     {"workspaceRoot", folder_},
                     {"llm", {{"provider", "openai_compatible"}, {"model", "local/coder"},
                              {"endpoint", provider_.base_url()}}}};
    if (c.shown_model_content) expected["modelContent"] = c.shown_model_content;
    EXPECT_FALSE(body.value("sessionId", std::string()).empty()) << c.name;
    EXPECT_EQ(body.dump(), expected.dump()) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
