#include "agent/turn/outcome/stopped_turn_outcome.h"

#include <gtest/gtest.h>

#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"

namespace quorvex::turn {
namespace {

TEST(StoppedTurnOutcome, CarriesTheChatTheStopAndTheCurrentVersions) {
  const HostTurnOutcome none = build_stopped_turn_outcome("chat-1", std::nullopt, std::nullopt);
  EXPECT_EQ(none.kind, HostTurnOutcomeKind::StoppedByUser);
  EXPECT_EQ(none.chat_id, "chat-1");
  EXPECT_EQ(none.second_text, std::nullopt);
  EXPECT_EQ(none.error, "Stopped by you.");
  EXPECT_EQ(none.current_versions_text, std::nullopt);
  EXPECT_EQ(none.current_versions, std::nullopt);
  EXPECT_EQ(none.usage, std::nullopt);

  records::CurrentVersionsDeposit value;
  tools::upsert_current_versions_entries(
      value, {tools::read_deposit_block(
                 Json{{"path", "src/a.ts"}, {"content", "export const a = 1;\n"}, {"completeFile", true}})});
  const HostTurnOutcome seated = build_stopped_turn_outcome("chat-1", std::string("turn-1"), value);
  EXPECT_EQ(seated.second_text, "turn-1");
  ASSERT_TRUE(seated.current_versions_text);
  // The deposit as the model reads it: under its title, the file's section.
  EXPECT_TRUE(seated.current_versions_text->starts_with(std::string(tools::kCurrentVersionsTitle) + "\n"))
      << *seated.current_versions_text;
  EXPECT_NE(seated.current_versions_text->find("src/a.ts"), std::string::npos);
  EXPECT_NE(seated.current_versions_text->find("export const a = 1;"), std::string::npos);
  EXPECT_EQ(seated.current_versions, value);

  const HostTurnOutcome empty = build_stopped_turn_outcome("chat-1", std::nullopt, records::CurrentVersionsDeposit());
  EXPECT_EQ(empty.current_versions_text, "");
  EXPECT_EQ(empty.current_versions, records::CurrentVersionsDeposit());
}

}  // namespace
}  // namespace quorvex::turn
