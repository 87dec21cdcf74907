#include "turn/seal/stopped_turn_outcome.h"

#include <gtest/gtest.h>

namespace quorvex::turn {
namespace {

TEST(StoppedTurnOutcome, CarriesTheChatTheStopAndTheCurrentVersions) {
  const CurrentVersionsRenderer render = [](const Json& value) -> std::optional<std::string> {
    if (!value.contains("blocks")) return std::nullopt;
    return "rendered " + value["blocks"].dump();
  };
  const HostTurnOutcome none = build_stopped_turn_outcome("chat-1", std::nullopt, std::nullopt, render);
  EXPECT_EQ(none.kind, HostTurnOutcomeKind::StoppedByUser);
  EXPECT_EQ(none.chat_id, "chat-1");
  EXPECT_EQ(none.second_text, std::nullopt);
  EXPECT_EQ(none.error, "Stopped by you.");
  EXPECT_EQ(none.current_versions_text, std::nullopt);
  EXPECT_EQ(none.current_versions, std::nullopt);
  EXPECT_EQ(none.usage, std::nullopt);

  const Json value = Json{{"blocks", {1}}};
  const HostTurnOutcome seated = build_stopped_turn_outcome("chat-1", std::string("turn-1"), value, render);
  EXPECT_EQ(seated.second_text, "turn-1");
  EXPECT_EQ(seated.current_versions_text, "rendered [1]");
  EXPECT_EQ(seated.current_versions, value);

  const HostTurnOutcome empty = build_stopped_turn_outcome("chat-1", std::nullopt, Json::object(), render);
  EXPECT_EQ(empty.current_versions_text, "");
  EXPECT_EQ(empty.current_versions, Json::object());
}

}  // namespace
}  // namespace quorvex::turn
