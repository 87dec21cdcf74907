#include "agent/tools/terminal/terminal_receipt_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

std::optional<std::string> seat_receipt(Json result, const std::vector<std::string>& seated_paths) {
  return terminal_seat_receipt_text(tool_result_from_json(std::move(result)), seated_paths);
}

TEST(TerminalReceiptTexts, ReceiptTextsOfTerminalControl) {
  const struct {
    Json result;
    std::optional<std::string> text;
  } cases[] = {
      {Json{{"terminalVerb", "stop"}}, "Stopped\nstatus: stopped"},
      {Json{{"terminalVerb", " stop "}, {"status", "exited"}, {"command", " npm run dev "}},
       "Stopped\nstatus: exited\ncommand: npm run dev"},
      {Json{{"terminalVerb", "stop"}, {"terminalStatus", " "}, {"status", "killed"}},
       "Stopped\nstatus: killed"},
      {Json{{"terminalVerb", "send"}, {"receiptText", " "}, {"receipt_text", " typed y "}}, "typed y"},
      {Json{{"terminalVerb", "send"}}, std::nullopt},
      {Json{{"terminalVerb", "send"}, {"terminalStatus", "waiting"}}, "Sent\nstatus: waiting"},
      {Json{{"terminalVerb", "send"}, {"command", "y"}}, "Sent\ncommand: y"},
      {Json{{"terminalVerb", "Stop"}}, std::nullopt},
      {Json{{"terminalVerb", 3}}, std::nullopt},
  };
  for (const auto& each : cases)
    EXPECT_EQ(terminal_control_receipt_text(records::read_loose_record<TerminalControlTexts>(each.result)), each.text) << each.result.dump();
}

TEST(TerminalReceiptTexts, RunReceiptsFallBackToTheOlderKey) {
  EXPECT_EQ(seat_receipt(Json{{"receiptText", 1}, {"receipt_text", " b "}}, {}), "b");
  EXPECT_EQ(seat_receipt(Json{{"receiptText", " "}}, {}), std::nullopt);
  EXPECT_EQ(seat_receipt(Json::array(), {}), std::nullopt);
}

TEST(TerminalReceiptTexts, SeatedTerminalReceiptsNeedTheCommandSeat) {
  const std::vector<std::string> seated_paths{"a.ts"};
  const Json complete_seat{{"path", "a.ts"}, {"status", "complete"}};
  const Json plain{{"command", "ls"}, {"receiptText", " ran ls "}, {"inspectSeats", Json::array()}};
  EXPECT_EQ(seat_receipt(plain, seated_paths), "ran ls");
  const Json seated{{"command", "ls"}, {"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(seat_receipt(seated, seated_paths),
            "✓ Ran: `ls`\n\n/a.ts (In CURRENT VERSIONS above)");
  EXPECT_EQ(seat_receipt(seated, {}), "✓ Ran: `ls`\n\n/a.ts");
  // Without a command of its own the run has no command seat and so no receipt.
  const Json no_command{{"receiptText", "ran ls"}, {"inspectSeats", Json::array({complete_seat})}};
  EXPECT_EQ(seat_receipt(no_command, seated_paths), std::nullopt);
  const Json deferred{{"sanitizedCommand", "cat b.ts"}, {"deferredDepositBlocks", Json::array({Json::object()})}};
  EXPECT_EQ(seat_receipt(deferred, seated_paths), "✓ Ran: `cat b.ts`");
}

}  // namespace
}  // namespace quorvex::tools
