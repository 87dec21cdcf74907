// The outcome and receipt pairs of file mutation calls: a call that ran (changes, failures or
// both), one that failed as a whole and one that was stopped.

#include "agent/tools/edit/edit_result.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/record_json.h"

namespace quorvex::tools::edit {
namespace {

ToolCall call_with(Json arguments) {
  return ToolCall{"call-1", "files_make_edits", "transport-1", std::move(arguments)};
}

const CompletedChange kChange{"edit", "/src/a.ts", false, "old();", "new();", 120};

TEST(EditResult, ACallThatRan) {
  struct Case {
    std::string name;
    std::vector<CompletedChange> changes;
    std::vector<ApplyFailure> failures;
    std::string status, result;
    Json inspect_paths;  // null: absent
    bool has_failures;
  };
  const ApplyFailure missing{"no_match", "/src/b.ts", "exact_text_to_replace was not found in /src/b.ts."};
  const ApplyFailure ambiguous{"ambiguous_match", " /src/c.ts ", "matched twice"};
  const ApplyFailure blank{"no_match", "", "  "};
  const std::vector<Case> cases = {
      {"one change", {kChange}, {}, "done", "ok", nullptr, false},
      {"a change and a failure", {kChange}, {missing}, "done", "ok", Json::array({"/src/b.ts"}), true},
      {"two failures",
       {},
       {missing, ambiguous},
       "error",
       missing.message + "\n\nmatched twice",
       Json::array({"/src/b.ts", "/src/c.ts"}),
       true},
      {"blank messages only", {}, {blank, blank}, "error", std::string(kNoWriteProvenChanges), nullptr, true},
      {"nothing at all", {}, {}, "error", std::string(kNoWriteProvenChanges), nullptr, false},
      {"the same path twice stays twice",
       {},
       {missing, missing},
       "error",
       missing.message + "\n\n" + missing.message,
       Json::array({"/src/b.ts", "/src/b.ts"}),
       true},
  };
  for (const Case& c : cases) {
    const EditResult result = build_edit_result({}, call_with(Json::object()), c.changes, c.failures);
    const Json outcome = result.outcome().body;
    const Json receipt = tools::tool_receipt_json(result.receipt);
    EXPECT_EQ(receipt["status"], c.status) << c.name;
    EXPECT_EQ(receipt["result"], c.result) << c.name;
    EXPECT_FALSE(receipt.contains("error")) << c.name;
    EXPECT_EQ(outcome.contains("error"), c.status == "error") << c.name;
    if (c.status == "error") {
      EXPECT_EQ(outcome["error"], c.result) << c.name;
    }
    EXPECT_EQ(outcome.value("inspectPaths", Json(nullptr)), c.inspect_paths) << c.name;
    EXPECT_EQ(outcome.contains("applyFailures"), c.has_failures) << c.name;
    EXPECT_EQ(outcome["completedChanges"].size(), c.changes.size()) << c.name;
    EXPECT_EQ(receipt["observation"]["apply_failures"].size(), c.failures.size()) << c.name;
  }
}

TEST(EditResult, TheWholePairOfADoneCall) {
  const Json arguments = {{"edits", Json::array()},
                          {"previous_file_reads_no_longer_needed", Json::array({" /src/a.ts ", " ", 3})}};
  const EditResult result = build_edit_result({}, call_with(arguments), {kChange}, {});
  const Json change = {{"kind", "edit"},         {"path", "/src/a.ts"},     {"editable_block_id", ""},
                       {"complete_file", false}, {"old_content", "old();"}, {"new_content", "new();"},
                       {"content_bytes", 120},   {"bytes_written", 120}};
  EXPECT_EQ(tool_result_json(result.outcome()), (Json{{"id", "call-1"},
                                  {"name", "files_make_edits"},
                                  {"transportToolCallId", "transport-1"},
                                  {"emittedArguments", arguments},
                                  {"wireKind", "mutation"},
                                  {"completedChanges", Json::array({change})},
                                  {"previous_file_reads_no_longer_needed", Json::array({"/src/a.ts"})}}));
  // The label is the arm's, given when it finishes the call.
  EXPECT_EQ(tools::tool_receipt_json(result.receipt), (Json{{"id", "call-1"},
                                  {"name", "files_make_edits"},
                                  {"args", arguments},
                                  {"label", ""},
                                  {"status", "done"},
                                  {"result", "ok"},
                                  {"observation", Json{{"kind", "files_make_edits"},
                                                       {"completed_changes", Json::array({change})},
                                                       {"apply_failures", Json::array()}}},
                                  {"wireKind", "mutation"},
                                  {"metadata", Json{{"workspaceRuntime", true}, {"wireKind", "mutation"}}}}));
  // Keys come out in byte order.
  EXPECT_EQ(tool_result_json(result.outcome()).dump().rfind("{\"completedChanges\"", 0), 0u);

  // Without a change the previous reads are left out.
  const EditResult failed =
      build_edit_result({}, call_with(arguments), {}, {ApplyFailure{"no_match", "/a", "gone"}});
  EXPECT_FALSE(failed.outcome().body.contains("previous_file_reads_no_longer_needed"));
}

// Each way a call ends keeps its answer as a record the arm reads (the changes as made, the failures, the
// stop), and the tool result the round hands on is written from that record alone: the same answer gives
// the same bytes, and each change's JSON is the one the result and the receipt carry.
TEST(EditResult, TheAnswerIsARecordAndTheResultIsWrittenFromIt) {
  const CompletedChange created{"create", "/src/new.ts", true, "", "export {};\n", 11, std::nullopt};
  const CompletedChange edited{"edit", "/src/a.ts", false, "old();", "new();", 120, 7};
  const ApplyFailure missing{"no_match", " /src/b.ts ", "not found"};
  const ToolCall call = call_with(Json{{"previous_file_reads_no_longer_needed", Json::array({" /src/z.ts "})}});

  const EditResult ran = build_edit_result({}, call, {created, edited}, {missing});
  EXPECT_EQ(ran.answer.completed_changes, (std::vector<CompletedChange>{created, edited}));
  EXPECT_EQ(ran.answer.apply_failures, std::optional<std::vector<ApplyFailure>>(std::vector<ApplyFailure>{missing}));
  EXPECT_EQ(ran.answer.inspect_paths, (std::vector<std::string>{"/src/b.ts"}));
  EXPECT_EQ(ran.answer.previous_reads, (std::vector<std::string>{"/src/z.ts"}));
  EXPECT_FALSE(ran.answer.error.has_value());
  EXPECT_FALSE(ran.answer.stopped);
  EXPECT_EQ(ran.answer.head.id, "call-1");

  const ToolResult written = edit_tool_result(ran.answer);
  EXPECT_EQ(written, ran.outcome());
  EXPECT_EQ(written.body["completedChanges"],
            Json::array({records::to_json_value(completed_change_record(created)), records::to_json_value(completed_change_record(edited))}));
  EXPECT_EQ(ran.receipt.observation["completed_changes"], written.body["completedChanges"]);
  EXPECT_EQ(records::to_json_value(completed_change_record(edited))["start_line"], 7);
  EXPECT_FALSE(records::to_json_value(completed_change_record(created)).contains("start_line"));

  const EditResult stopped = edit_stopped_result(call, "Stopped by user.");
  EXPECT_TRUE(stopped.answer.stopped);
  EXPECT_TRUE(stopped.answer.completed_changes.empty());
  EXPECT_EQ(stopped.answer.apply_failures, std::optional<std::vector<ApplyFailure>>(std::vector<ApplyFailure>{}));
  EXPECT_EQ(stopped.answer.error, std::optional<std::string>("Stopped by user."));

  const EditResult failed = edit_write_failed_result(call, " /src/c.ts ", "disk full");
  EXPECT_FALSE(failed.answer.stopped);
  EXPECT_EQ(failed.answer.inspect_paths, (std::vector<std::string>{"/src/c.ts"}));
  EXPECT_EQ(failed.answer.error, std::optional<std::string>("disk full"));
}

TEST(EditResult, ChecksRunOnlyForChangesAndReachTheReceipt) {
  int runs = 0;
  EditChecks checks;
  checks.check_changed_files = [&runs](const std::vector<std::string>& changed_paths) {
    ++runs;
    return std::vector<FileCheckRecord>{{changed_paths.at(0), "json_parse", "json parse", true, ""}};
  };
  checks.find_toolchains = [](const std::vector<std::string>&) {  // nothing to report
    return std::vector<terminal::ToolchainRecord>();
  };
  const EditResult done = build_edit_result(checks, call_with(Json::object()), {kChange}, {});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(done.outcome().body["architectureFileChecks"],
            brain::file_check_entries_json({{"/src/a.ts", "json_parse", "json parse", true, ""}}));
  EXPECT_EQ(done.receipt.observation["architectureFileChecks"], done.outcome().body["architectureFileChecks"]);
  EXPECT_FALSE(done.outcome().body.contains("architectureToolchains"));
  EXPECT_FALSE(done.receipt.observation.contains("architectureToolchains"));

  build_edit_result(checks, call_with(Json::object()), {}, {ApplyFailure{"no_match", "/a", "gone"}});
  EXPECT_EQ(runs, 1);
}

TEST(EditResult, WriteFailedAndStopped) {
  const ToolCall call = call_with(Json{{"path", "a"}});
  const EditResult with_path = edit_write_failed_result(call, " /src/a.ts ", "disk full");
  EXPECT_EQ(with_path.outcome().body["applyFailures"],
            Json::array({Json{{"code", "write_failed"}, {"path", " /src/a.ts "}, {"message", "disk full"}}}));
  EXPECT_EQ(with_path.outcome().body["inspectPaths"], Json::array({"/src/a.ts"}));
  EXPECT_EQ(with_path.outcome().body["error"], "disk full");
  EXPECT_EQ(with_path.outcome().body["completedChanges"], Json::array());
  EXPECT_EQ(with_path.receipt.status, "error");
  EXPECT_EQ(with_path.receipt.result, "disk full");
  EXPECT_EQ(with_path.receipt.error, "disk full");
  EXPECT_EQ(with_path.receipt.observation, (Json{{"kind", "files_make_edits"},
                                                    {"summary", "disk full"},
                                                    {"apply_failures", with_path.outcome().body["applyFailures"]}}));

  const EditResult no_path = edit_write_failed_result(call, "", "User declined this file edit.");
  EXPECT_EQ(no_path.outcome().body["applyFailures"][0]["path"], "");
  EXPECT_FALSE(no_path.outcome().body.contains("inspectPaths"));

  const EditResult stopped = edit_stopped_result(call, "Stopped by user.");
  EXPECT_EQ(stopped.outcome().body["stopped"], true);
  EXPECT_EQ(stopped.outcome().body["completedChanges"], Json::array());
  EXPECT_EQ(stopped.outcome().body["applyFailures"], Json::array());
  EXPECT_EQ(stopped.outcome().body["error"], "Stopped by user.");
  EXPECT_FALSE(stopped.outcome().body.contains("inspectPaths"));
  EXPECT_EQ(stopped.receipt.status, "stopped");
  EXPECT_EQ(stopped.receipt.result, "Stopped by user.");
  EXPECT_FALSE(stopped.receipt.error.has_value());
  EXPECT_EQ(stopped.receipt.observation,
            (Json{{"kind", "files_make_edits"}, {"summary", "Stopped by user."}}));
  EXPECT_EQ(stopped.receipt.metadata, (Json{{"workspaceRuntime", true},
                                               {"wireKind", "mutation"},
                                               {"streamedToolStart", false},
                                               {"streamedSemanticToolStart", false}}));
}

// The outcome's members and the receipt's observation of each way a call ends, byte for byte.
TEST(EditResult, TheMembersOfEachEndingByteForByte) {
  EditChecks checks;
  checks.check_changed_files = [](const std::vector<std::string>& changed_paths) {
    return std::vector<FileCheckRecord>{{changed_paths.at(0), "json_parse", "json parse", false, "bad"}};
  };
  checks.find_toolchains = [](const std::vector<std::string>&) {
    terminal::ToolchainRecord node;
    node.language = "node";
    return std::vector<terminal::ToolchainRecord>{node};
  };
  const Json arguments = {{"previous_file_reads_no_longer_needed", Json::array({"/src/z.ts"})}};
  const CompletedChange create{"create", "/src/n.ts", true, "", "x\n", 2};
  struct Case {
    std::string name;
    EditResult result;
    std::string body;
    std::string observation;
    std::string metadata;
  };
  const std::vector<Case> cases = {
      {"done with a failure and checks",
       build_edit_result(checks, call_with(arguments), {kChange, create},
                         {ApplyFailure{"no_match", " /src/b.ts ", "gone"}}),
       R"({"applyFailures":[{"code":"no_match","message":"gone","path":" /src/b.ts "}],"architectureFileChecks":[{"detail":"bad","kind":"json_parse","label":"json parse","path":"/src/a.ts","status":"failed"}],"architectureToolchains":[{"binaries":[],"declared":"","declaredSource":"","language":"node","verify":""}],"completedChanges":[{"bytes_written":120,"complete_file":false,"content_bytes":120,"editable_block_id":"","kind":"edit","new_content":"new();","old_content":"old();","path":"/src/a.ts"},{"bytes_written":2,"complete_file":true,"content_bytes":2,"editable_block_id":"","kind":"create","new_content":"x\n","old_content":"","path":"/src/n.ts"}],"inspectPaths":["/src/b.ts"],"previous_file_reads_no_longer_needed":["/src/z.ts"]})",
       R"({"apply_failures":[{"code":"no_match","message":"gone","path":" /src/b.ts "}],"architectureFileChecks":[{"detail":"bad","kind":"json_parse","label":"json parse","path":"/src/a.ts","status":"failed"}],"architectureToolchains":[{"binaries":[],"declared":"","declaredSource":"","language":"node","verify":""}],"completed_changes":[{"bytes_written":120,"complete_file":false,"content_bytes":120,"editable_block_id":"","kind":"edit","new_content":"new();","old_content":"old();","path":"/src/a.ts"},{"bytes_written":2,"complete_file":true,"content_bytes":2,"editable_block_id":"","kind":"create","new_content":"x\n","old_content":"","path":"/src/n.ts"}],"kind":"files_make_edits"})",
       R"({"wireKind":"mutation","workspaceRuntime":true})"},
      {"done without checks", build_edit_result({}, call_with(Json::object()), {create}, {}), R"({"completedChanges":[{"bytes_written":2,"complete_file":true,"content_bytes":2,"editable_block_id":"","kind":"create","new_content":"x\n","old_content":"","path":"/src/n.ts"}]})",
       R"({"apply_failures":[],"completed_changes":[{"bytes_written":2,"complete_file":true,"content_bytes":2,"editable_block_id":"","kind":"create","new_content":"x\n","old_content":"","path":"/src/n.ts"}],"kind":"files_make_edits"})",
       R"({"wireKind":"mutation","workspaceRuntime":true})"},
      {"failed", build_edit_result(checks, call_with(arguments), {}, {ApplyFailure{"no_match", "/src/b.ts", "gone"}}),
       R"({"applyFailures":[{"code":"no_match","message":"gone","path":"/src/b.ts"}],"completedChanges":[],"error":"gone","inspectPaths":["/src/b.ts"]})",
       R"({"apply_failures":[{"code":"no_match","message":"gone","path":"/src/b.ts"}],"completed_changes":[],"kind":"files_make_edits"})",
       R"({"wireKind":"mutation","workspaceRuntime":true})"},
      {"write failed", edit_write_failed_result(call_with(arguments), " /src/a.ts ", "disk full"), R"({"applyFailures":[{"code":"write_failed","message":"disk full","path":" /src/a.ts "}],"completedChanges":[],"error":"disk full","inspectPaths":["/src/a.ts"]})",
       R"({"apply_failures":[{"code":"write_failed","message":"disk full","path":" /src/a.ts "}],"kind":"files_make_edits","summary":"disk full"})",
       R"({"wireKind":"mutation","workspaceRuntime":true})"},
      {"write failed without a path", edit_write_failed_result(call_with(arguments), " ", "disk full"), R"({"applyFailures":[{"code":"write_failed","message":"disk full","path":" "}],"completedChanges":[],"error":"disk full"})",
       R"({"apply_failures":[{"code":"write_failed","message":"disk full","path":" "}],"kind":"files_make_edits","summary":"disk full"})",
       R"({"wireKind":"mutation","workspaceRuntime":true})"},
      {"stopped", edit_stopped_result(call_with(arguments), "Stopped."), R"({"applyFailures":[],"completedChanges":[],"error":"Stopped.","stopped":true})",
       R"({"kind":"files_make_edits","summary":"Stopped."})",
       R"({"streamedSemanticToolStart":false,"streamedToolStart":false,"wireKind":"mutation","workspaceRuntime":true})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.outcome().body.dump(), c.body) << c.name;
    EXPECT_EQ(c.result.receipt.observation.dump(), c.observation) << c.name;
    EXPECT_EQ(c.result.receipt.metadata.dump(), c.metadata) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools::edit
