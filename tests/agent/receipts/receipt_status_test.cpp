// Which tool results count as failed for their receipts.

#include "agent/receipts/receipt_status.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {
namespace {

TEST(ReceiptStatus, FailedResults) {
  const Json complete_seat = Json::array({{{"status", " complete "}}});
  struct Case {
    std::string name;
    Json result;
    bool failed;
  };
  const Case cases[] = {
      {"redirect wins",
       {{"code", " duplicate_tool_call_redirect "}, {"wireKind", "reject"}, {"error", "x"}},
       false},
      {"reject", {{"wireKind", "reject"}}, true},
      {"repeated request with an error", {{"wireKind", "repeated_request"}, {"error", "x"}}, false},
      {"error", {{"wireKind", "snippet"}, {"error", " x "}}, true},
      {"blank error", {{"wireKind", "snippet"}, {"error", " "}}, false},
      {"inspect without seats", {{"wireKind", "inspect"}}, true},
      {"inspect with a partial seat",
       {{"wireKind", "inspect"}, {"inspectSeats", {{{"status", "partial"}}}}},
       true},
      {"inspect with a complete seat", {{"wireKind", "inspect"}, {"inspectSeats", complete_seat}}, false},
      {"browser ok false", {{"wireKind", "browser"}, {"ok", false}}, true},
      {"browser ok missing", {{"wireKind", "browser"}}, false},
      {"browser ok not boolean", {{"wireKind", "browser"}, {"ok", "false"}}, false},
      {"mutation without changes", {{"wireKind", "mutation"}}, true},
      {"mutation with empty changes", {{"wireKind", "mutation"}, {"completedChanges", Json::array()}}, true},
      {"mutation with changes", {{"wireKind", "mutation"}, {"completedChanges", {{{"path", "a"}}}}}, false},
      {"padded terminal, exit 2", {{"wireKind", " terminal "}, {"exitCode", 2}}, true},
      {"terminal exit 0", {{"wireKind", "terminal"}, {"exit_code", 0}}, false},
      {"terminal exit fraction", {{"wireKind", "terminal"}, {"exitCode", 1.5}}, false},
      {"terminal rejected", {{"wireKind", "terminal"}, {"rejected", true}}, true},
      {"terminal build failed", {{"wireKind", "terminal"}, {"reason", " run_app_build_failed "}}, true},
      {"terminal build status", {{"wireKind", "terminal"}, {"run_app_build_status", "failed"}}, true},
      {"terminal status failed", {{"wireKind", "terminal"}, {"terminalStatus", "failed"}}, true},
      {"terminal completed", {{"wireKind", "terminal"}, {"terminalStatus", "completed"}}, false},
      {"other kind", {{"wireKind", "whiteboard"}}, false},
      {"no kind", Json::object(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tool_receipt_status(tool_result_from_json(c.result)), c.failed) << c.name;
}

}  // namespace
}  // namespace quorvex::tools::wire
