#include "agent/core/round/tool_repeat_tracker.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvex::tools {
namespace {

ToolCall call(const std::string& name, const Json& arguments) { return ToolCall{"c", name, "t", arguments}; }

TEST(ToolRepeatTracker, CountsTheSameRequestInARow) {
  ToolRepeatTracker tracker;
  const ToolCall query = call("workspace_query", {{"query", "parser"}});
  for (int i = 0; i < 3; ++i) note_tool_call_repeat(tracker, query);
  EXPECT_EQ(tracker.repeat_count, 3u);
  note_tool_call_repeat(tracker, call("workspace_query", {{"query", "lexer"}}));
  EXPECT_EQ(tracker.repeat_count, 1u);
  note_tool_call_repeat(tracker, query);
  EXPECT_EQ(tracker.repeat_count, 1u);
  // Another spelling of the same tool with the same arguments is the same request.
  note_tool_call_repeat(tracker, call("workspace.query", {{"query", "parser"}}));
  EXPECT_EQ(tracker.repeat_count, 2u);
}

TEST(ToolRepeatTracker, TerminalRunsDifferingOnlyInPurposeRepeat) {
  ToolRepeatTracker tracker;
  note_tool_call_repeat(tracker, call("terminal_run", {{"command", "npm test"}, {"purpose", "check"}}));
  note_tool_call_repeat(tracker, call("terminal_run", {{"command", "npm test"}, {"purpose", "again"}}));
  EXPECT_EQ(tracker.repeat_count, 2u);
  EXPECT_EQ(tracker.last_command, "npm test");
}

TEST(ToolRepeatTracker, OnlyTextCommandsOfTerminalRunsAreKept) {
  ToolRepeatTracker tracker;
  note_tool_call_repeat(tracker, call(" terminal.run ", {{"command", " ls -la "}}));
  EXPECT_EQ(tracker.last_command, " ls -la ");
  const struct {
    ToolCall call;
  } unchanged[] = {
      {call("terminal_run", {{"command", 42}})},
      {call("terminal_run", Json::array({"ls"}))},
      {call("workspace_query", {{"command", "rm -rf /"}})},
      {call("  ", {{"command", "x"}})},
  };
  for (const auto& each : unchanged) {
    note_tool_call_repeat(tracker, each.call);
    EXPECT_EQ(tracker.last_command, " ls -la ") << each.call.name << " " << each.call.arguments.dump();
  }
  note_tool_call_repeat(tracker, call("terminal_run", {{"command", ""}}));
  EXPECT_EQ(tracker.last_command, "");
}

TEST(ToolRepeatTracker, TheCountSaturates) {
  ToolRepeatTracker tracker;
  const ToolCall query = call("workspace_query", {{"query", "x"}});
  note_tool_call_repeat(tracker, query);
  tracker.repeat_count = std::numeric_limits<std::uint32_t>::max();
  note_tool_call_repeat(tracker, query);
  EXPECT_EQ(tracker.repeat_count, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace quorvex::tools
