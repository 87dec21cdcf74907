#include "agent/tools/terminal/terminal_tool_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/tools/terminal/terminal_receipt_texts.h"
#include "agent/tools/terminal/terminal_control_result.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/terminal/terminal_tool.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TerminalToolResult run_record() {
  TerminalToolResult record;
  record.id = "call_1";
  record.name = "terminal.run";
  record.transport_tool_call_id = "call_1";
  record.wire_kind = "terminal";
  record.command = "npm test";
  record.terminal_status = "completed";
  record.session_id = "desktoppty_ab";
  return record;
}

// The call the record answers, as the dispatcher holds it.
ToolCall run_call(const TerminalToolResult& record) {
  return {record.id, record.name, record.transport_tool_call_id, Json{{"command", "npm test"}}};
}

// The tool result's JSON object, as the model and the stored turn read it.
Json run_result_json(const TerminalToolResult& record) {
  return tool_result_json(terminal_run_result(run_call(record), record));
}

bool has(const Json& object, const char* key) { return object.contains(key); }

TEST(TerminalToolResultJson, AlwaysPresentMembersAndKeyOrder) {
  const TerminalToolResult record = run_record();
  const Json result = run_result_json(record);
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"command", "cwd", "detectedUrls", "emittedArguments", "id",
                                            "inspectSeats", "live", "name", "runAppBuildStatus", "sessionId",
                                            "spawnModality", "stderr", "stdinPolicy", "terminalIntent",
                                            "terminalReason", "terminalStatus", "transportToolCallId",
                                            "wireKind"}));
  // The head is the call's, the wire kind the record's.
  const ToolCall call{"c9", "terminal_run", "t9", Json{{"command", "ls"}}};
  const ToolResult answered = terminal_run_result(call, record);
  EXPECT_EQ(answered.id, "c9");
  EXPECT_EQ(answered.name, "terminal_run");
  EXPECT_EQ(answered.transport_tool_call_id, "t9");
  EXPECT_EQ(answered.emitted_arguments, call.arguments);
  EXPECT_EQ(answered.wire_kind, "terminal");
  EXPECT_EQ(answered.body["command"], "npm test");
  EXPECT_EQ(result["live"], false);
  EXPECT_EQ(result["stderr"], "");
  EXPECT_EQ(result["detectedUrls"], Json::array());
}

TEST(TerminalToolResultJson, OptionalMembersFollowTheirPresenceRules) {
  const struct {
    const char* what;
    void (*change)(TerminalToolResult&);
    const char* key;
    Json value;  // null: absent
  } cases[] = {
      {"emitted equal", [](TerminalToolResult& r) { r.emitted_command = "npm test"; }, "emittedCommand",
       nullptr},
      {"emitted padded", [](TerminalToolResult& r) { r.emitted_command = " npm test "; }, "emittedCommand",
       " npm test "},
      {"emitted blank", [](TerminalToolResult& r) { r.emitted_command = "  "; }, "emittedCommand", nullptr},
      {"receipt spaces", [](TerminalToolResult& r) { r.receipt_text = "   "; }, "receiptText", nullptr},
      {"receipt text", [](TerminalToolResult& r) { r.receipt_text = " ok\n"; }, "receiptText", " ok\n"},
      {"stdout space", [](TerminalToolResult& r) { r.stdout_text = " "; }, "stdout", " "},
      {"stdout empty", [](TerminalToolResult& r) { r.stdout_text = ""; }, "stdout", nullptr},
      {"error space", [](TerminalToolResult& r) { r.error = " "; }, "error", " "},
      {"summary blank", [](TerminalToolResult& r) { r.summary = "\t"; }, "summary", nullptr},
      {"class", [](TerminalToolResult& r) { r.result_classification = "condensed"; }, "resultClassification",
       "condensed"},
      {"fix blank", [](TerminalToolResult& r) { r.followup_fix_command = " "; }, "followupFixCommand",
       nullptr},
      {"settlement", [](TerminalToolResult& r) { r.purpose_settlement = "Sought: x"; }, "purposeSettlement",
       "Sought: x"},
      {"exit -1", [](TerminalToolResult& r) { r.exit_code = -1; }, "exitCode", -1},
      {"no exit", [](TerminalToolResult&) {}, "exitCode", nullptr},
      {"pid", [](TerminalToolResult& r) { r.pid = 77u; }, "pid", 77},
      {"settled false", [](TerminalToolResult& r) { r.architecture_settled = false; }, "architectureSettled",
       nullptr},
      {"settled true", [](TerminalToolResult& r) { r.architecture_settled = true; }, "architectureSettled",
       true},
      {"live", [](TerminalToolResult& r) { r.live = true; }, "live", true},
  };
  for (const auto& each : cases) {
    TerminalToolResult record = run_record();
    each.change(record);
    const Json result = run_result_json(record);
    if (each.value.is_null()) {
      EXPECT_FALSE(has(result, each.key)) << each.what;
    } else {
      ASSERT_TRUE(has(result, each.key)) << each.what;
      EXPECT_EQ(result[each.key], each.value) << each.what;
    }
  }
}

TEST(TerminalToolResults, FailureResultsCarryTheHeadAndTheirMembers) {
  const ToolCall call{"c7", "terminal.run", "t7", Json{{"command", "  ls -la  "}, {"cwd", "x"}}};
  const Json failed = tool_result_json(build_terminal_failure_result(call, kNoTerminalCoreForWindow));
  EXPECT_EQ(failed, (Json{{"id", "c7"},
                          {"name", "terminal.run"},
                          {"transportToolCallId", "t7"},
                          {"emittedArguments", call.arguments},
                          {"wireKind", "terminal"},
                          {"command", "ls -la"},
                          {"error", "No native terminal core for this window."},
                          {"terminalStatus", "failed"}}));

  // Without a command argument (or with one that is not text) the command is empty.
  for (const Json& arguments : {Json::object(), Json{{"command", 3}}, Json::array()}) {
    const Json result = tool_result_json(
        build_terminal_failure_result({"c", "terminal_run", "t", arguments}, kTerminalRunNeedsCommand));
    EXPECT_EQ(result["command"], "") << arguments;
    EXPECT_EQ(result["error"], "terminal.run requires a non-empty command.");
  }

  const Json control = tool_result_json(build_terminal_control_failure_result(
      {"c8", "terminal_stop", "t8", Json::object()}, "stop", kNoTerminalCoreForWindow));
  EXPECT_EQ(control["wireKind"], "terminal_control");
  EXPECT_EQ(control["terminalVerb"], "stop");
  EXPECT_EQ(control["error"], "No native terminal core for this window.");
  EXPECT_FALSE(control.contains("terminalStatus"));
}

TEST(TerminalToolResults, ObservationCopiesTextsAndKeepsPresenceRules) {
  TerminalToolResult record = run_record();
  record.summary = "   ";
  record.stdout_text = " ";
  record.detected_urls = {"http://127.0.0.1:8000/"};
  Json observation = records::to_json_value(build_terminal_receipt_fields(record));
  EXPECT_EQ(observation["kind"], "terminal.run");
  EXPECT_EQ(observation["purposeAnswer"], "   ");
  EXPECT_FALSE(observation.contains("summary"));
  EXPECT_EQ(observation["stdout"], " ");
  EXPECT_FALSE(observation.contains("stderr"));
  EXPECT_EQ(observation["detectedUrls"], Json::array({"http://127.0.0.1:8000/"}));

  record.summary = " tests pass ";
  record.stderr_text = "warn";
  observation = records::to_json_value(build_terminal_receipt_fields(record));
  EXPECT_EQ(observation["summary"], " tests pass ");
  EXPECT_EQ(observation["purposeAnswer"], " tests pass ");
  EXPECT_EQ(observation["stderr"], "warn");
}

TEST(TerminalToolResults, BlockedDecisionInputNamesTheAttempt) {
  TerminalEvent event;
  event.status = "blocked_for_input";
  event.recent_output = "Proceed? (y/N) ";
  for (int attempt : {1, 2}) {
    EXPECT_EQ(records::to_json_value(build_blocked_decision_input("npx create-app", event, attempt)),
              (Json{{"command", "npx create-app"},
                    {"status", "blocked_for_input"},
                    {"recentOutput", "Proceed? (y/N) "},
                    {"attempt", attempt},
                    {"maxAttempts", 2}}));
  }
}


// The whole text of a finished run's observation, byte for byte.
TEST(TerminalToolResults, WholeObservationsKeepTheirText) {
  TerminalToolResult bare = run_record();
  TerminalToolResult full = run_record();
  full.terminal_intent = "verify";
  full.result_classification = "condensed";
  full.followup_fix_command = "npm ci";
  full.purpose_settlement = "settled";
  full.summary = " all green ";
  full.detected_urls = {"http://127.0.0.1:3000/", "http://127.0.0.1:3001/"};
  full.stdin_policy = "closed";
  full.spawn_modality = "pty";
  full.stdout_text = "ok\n";
  full.stderr_text = "warn\n";
  const TerminalToolResult* records[] = {&bare, &full};
  const char* texts[] = {"{\"command\":\"npm test\",\"detectedUrls\":[],\"followupFixCommand\":\"\",\"kind\":\"terminal.run\",\"purposeAnswer\":\"\",\"purposeSettlement\":\"\",\"resultClassification\":\"\",\"sessionId\":\"desktoppty_ab\",\"spawnModality\":\"\",\"stdinPolicy\":\"\",\"terminalIntent\":\"\",\"terminalStatus\":\"completed\"}", "{\"command\":\"npm test\",\"detectedUrls\":[\"http://127.0.0.1:3000/\",\"http://127.0.0.1:3001/\"],\"followupFixCommand\":\"npm ci\",\"kind\":\"terminal.run\",\"purposeAnswer\":\" all green \",\"purposeSettlement\":\"settled\",\"resultClassification\":\"condensed\",\"sessionId\":\"desktoppty_ab\",\"spawnModality\":\"pty\",\"stderr\":\"warn\\n\",\"stdinPolicy\":\"closed\",\"stdout\":\"ok\\n\",\"summary\":\" all green \",\"terminalIntent\":\"verify\",\"terminalStatus\":\"completed\"}"};
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*to_json_text(records::to_json_value(build_terminal_receipt_fields(*records[i]))), texts[i]) << i;
}


// The whole text of a run's result with every member set, byte for byte.
TEST(TerminalToolResultJson, AFullResultKeepsItsText) {
  TerminalToolResult record = run_record();
  record.terminal_reason = "exited";
  record.cwd = "/w";
  record.detected_urls = {"http://127.0.0.1:5173/"};
  record.inspect_seats = {"src/a.ts"};
  record.stdin_policy = "closed";
  record.spawn_modality = "pty";
  record.run_app_build_status = "built";
  record.terminal_intent = "verify";
  record.stderr_text = "warn";
  record.live = true;
  record.emitted_command = "npm  test";
  record.pid = 42u;
  record.exit_code = 0;
  record.receipt_text = "ran";
  record.result_classification = "condensed";
  record.followup_fix_command = "npm ci";
  record.purpose_settlement = "Sought: tests";
  record.summary = "green";
  record.stdout_text = "ok";
  record.error = "late";
  record.architecture_settled = true;
  EXPECT_EQ(*to_json_text(run_result_json(record)), "{\"architectureSettled\":true,\"command\":\"npm test\",\"cwd\":\"/w\",\"detectedUrls\":[\"http://127.0.0.1:5173/\"],\"emittedArguments\":{\"command\":\"npm test\"},\"emittedCommand\":\"npm  test\",\"error\":\"late\",\"exitCode\":0,\"followupFixCommand\":\"npm ci\",\"id\":\"call_1\",\"inspectSeats\":[\"src/a.ts\"],\"live\":true,\"name\":\"terminal.run\",\"pid\":42,\"purposeSettlement\":\"Sought: tests\",\"receiptText\":\"ran\",\"resultClassification\":\"condensed\",\"runAppBuildStatus\":\"built\",\"sessionId\":\"desktoppty_ab\",\"spawnModality\":\"pty\",\"stderr\":\"warn\",\"stdinPolicy\":\"closed\",\"stdout\":\"ok\",\"summary\":\"green\",\"terminalIntent\":\"verify\",\"terminalReason\":\"exited\",\"terminalStatus\":\"completed\",\"transportToolCallId\":\"call_1\",\"wireKind\":\"terminal\"}");
}

// The run's result keeps its record as its answer, and the readers after the arm read from it what they
// read from the members it wrote: the same facts, the same failure, the same receipt lines and texts.
TEST(TerminalToolResultAnswer, ReadersReadTheRecordAsTheyReadItsMembers) {
  const struct {
    const char* what;
    void (*change)(TerminalToolResult&);
  } cases[] = {
      {"a plain finished run", [](TerminalToolResult&) {}},
      {"a run that exited 0", [](TerminalToolResult& r) { r.exit_code = 0; }},
      {"a run that exited 2", [](TerminalToolResult& r) { r.exit_code = 2; }},
      {"a negative exit", [](TerminalToolResult& r) { r.exit_code = -9; }},
      {"a failed status", [](TerminalToolResult& r) { r.terminal_status = " failed "; }},
      {"a failed build", [](TerminalToolResult& r) { r.run_app_build_status = " failed\n"; }},
      {"a build reason",
       [](TerminalToolResult& r) {
         r.terminal_reason = " run_app_build_failed ";
         r.command = "  npm run dev  ";
       }},
      {"a server still running",
       [](TerminalToolResult& r) {
         r.terminal_status = "running";
         r.live = true;
         r.detected_urls = {"  ", " http://127.0.0.1:5173/ ", "http://127.0.0.1:5174/"};
       }},
      {"a detached run", [](TerminalToolResult& r) { r.terminal_status = "ready_background"; }},
      {"a run seating files",
       [](TerminalToolResult& r) {
         r.inspect_seats = {"src/a.ts", "b.md"};
         r.receipt_text = " ran\n";
       }},
      {"no command", [](TerminalToolResult& r) { r.command = " "; }},
      {"settled without a process",
       [](TerminalToolResult& r) {
         r.architecture_settled = true;
         r.error = "late";
         r.summary = "green";
       }},
  };
  for (const auto& each : cases) {
    TerminalToolResult record = run_record();
    each.change(record);
    const ToolResult result = terminal_run_result(run_call(record), record);
    ASSERT_NE(result.answer_as<TerminalToolResult>(), nullptr) << each.what;
    EXPECT_EQ(*result.answer_as<TerminalToolResult>(), record) << each.what;
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    // Read in, it is given the views its readers take, read of its members; not the run's record.
    ASSERT_NE(read.answer_as<TerminalResultFacts>(), nullptr) << each.what;
    ASSERT_NE(read.answer_as<ChangeSummaryFacts>(), nullptr) << each.what;
    EXPECT_EQ(read.answer_as<TerminalToolResult>(), nullptr) << each.what;
    EXPECT_EQ(read, result) << each.what;

    // The members as written, its seats among them.
    const Json written = tool_result_json(read);
    EXPECT_EQ(*result.answer_as<TerminalResultFacts>(), read_tool_input_or_empty<TerminalResultFacts>(written))
        << each.what;
    EXPECT_EQ(*result.answer_as<TerminalResultFacts>(), *read.answer_as<TerminalResultFacts>()) << each.what;
    EXPECT_EQ(*result.answer_as<ChangeSummaryFacts>(), read_tool_input_or_empty<ChangeSummaryFacts>(written))
        << each.what;
    EXPECT_EQ(*result.answer_as<ChangeSummaryFacts>(), *read.answer_as<ChangeSummaryFacts>()) << each.what;
    EXPECT_EQ(*ChangeSummaryFactsOf(result), *ChangeSummaryFactsOf(read)) << each.what;
    EXPECT_EQ(tool_result_rejected(result), tool_result_rejected(read)) << each.what;
    const std::vector<ToolResult> typed{result};
    const std::vector<ToolResult> as_read{read};
    EXPECT_EQ(running_terminal_url(typed), running_terminal_url(as_read)) << each.what;
    const ToolFamily& family = terminal_run_tool_family();
    for (bool failed : {false, true}) {
      EXPECT_EQ(family.receipt_lines(result, failed), family.receipt_lines(read, failed)) << each.what;
    }
    EXPECT_EQ(terminal_seat_receipt_text(result, {"src/a.ts"}), terminal_seat_receipt_text(read, {"src/a.ts"}))
        << each.what;
  }
}

// What the failure check and the running address take is the answer the run left, not members written
// over it: a result whose members say otherwise is read by its answer.
TEST(TerminalToolResultAnswer, TheReadersTakeTheAnswerTheRunLeft) {
  TerminalToolResult record = run_record();
  record.terminal_status = "running";
  record.detected_urls = {"http://127.0.0.1:5173/"};
  ToolResult result = terminal_run_result(run_call(record), record);
  result.body["terminalStatus"] = "failed";
  result.body["detectedUrls"] = Json::array();
  EXPECT_FALSE(tool_result_rejected(result));
  EXPECT_EQ(running_terminal_url(std::vector<ToolResult>{result}), "http://127.0.0.1:5173/");
  result.answer.reset();
  EXPECT_TRUE(tool_result_rejected(result));
  EXPECT_EQ(running_terminal_url(std::vector<ToolResult>{result}), "");
}

// A send or stop's result keeps its record and what its receipt reads of it as its answer, the same as
// read from the members it wrote.
TEST(TerminalToolResultAnswer, ASendOrStopIsReadFromItsRecord) {
  const TerminalControlResult records[] = {
      {"stop", "desktoppty_a", "stopped", " npm run dev ", ""},
      {"send", "desktoppty_b", "running", "", "Proceed? y"},
      {" send ", "", "", "", ""},
  };
  const ToolFamily& family = terminal_control_tool_family();
  for (const TerminalControlResult& record : records) {
    ToolResult result = tool_result_head({"c1", "terminal_stop", "t1", Json::object()}, "terminal_control");
    put_terminal_control_result(result, record);
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<TerminalControlResult>(), nullptr) << record.terminal_verb;
    EXPECT_EQ(*result.answer_as<TerminalControlResult>(), record);
    EXPECT_EQ(*result.answer_as<ChangeSummaryFacts>(), read_tool_input_or_empty<ChangeSummaryFacts>(read.body))
        << record.terminal_verb;
    for (bool failed : {false, true}) {
      EXPECT_EQ(family.receipt_lines(result, failed), family.receipt_lines(read, failed)) << record.terminal_verb;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
