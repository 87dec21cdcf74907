// The readers after an edit's arm (its receipt lines and labels, the tool-wire text and the message the model reads)
// take the records of its typed answer: they read the same of the result the round built as of the same
// result read back from its JSON, through the round's seating too.

#include "agent/tools/edit/edit_answer_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"
#include "agent/current_versions/confirmation_write_facts.h"
#include "agent/receipts/tool_result_labels.h"
#include "agent/tools/edit/edit_message_text.h"
#include "agent/tools/edit/edit_receipt_lines.h"
#include "agent/tools/edit/file_edit_wire.h"

namespace quorvex::tools::edit {
namespace {

ToolCall call(std::string id) {
  return ToolCall{std::move(id), "files_make_edits", "t-" + id, Json::object()};
}

// Checks whose texts carry blanks and line ends, as a checker's output does.
EditChecks checks_with_blanks() {
  EditChecks checks;
  checks.check_changed_files = [](const std::vector<std::string>& paths) {
    std::vector<FileCheckRecord> records;
    for (const std::string& path : paths) {
      records.push_back({" " + path + " ", "json_parse ", " json parse", false, "  line 1: bad\n"});
      records.push_back({path, "node_check", "", true, "never shown"});
    }
    records.push_back({"  ", "json_parse", "no path", false, "dropped"});
    return records;
  };
  checks.find_toolchains = [](const std::vector<std::string>&) {
    return std::vector<terminal::ToolchainRecord>{
        {" node ", ">=18 ", "package.json", " npx tsc --noEmit ",
         {{" node", "20.11.0 ", "/usr/bin/node ", true, false, true}, {"  ", "1", "/x", false, true, false}}},
        {"", "", "", "", {}}};
  };
  return checks;
}

std::vector<EditResult> edit_round() {
  const CompletedChange edit{"edit", " src/a.ts ", false, "one();\r\ntwo();\r\n", "one();\r\nthree();\r\n", 40, 7};
  const CompletedChange create{"create", "src/n.json", true, "", "{}\r\n", 4};
  const CompletedChange empty_create{"create", "src/e.ts", true, "", "", 0};
  const ApplyFailure missing{"no_match", " /src/b.ts ", " gone "};
  const ApplyFailure silent{"ambiguous_match", "/src/c.ts", ""};
  return {build_edit_result(checks_with_blanks(), call("c1"), {edit, create, empty_create}, {missing, silent}),
          build_edit_result({}, call("c2"), {create}, {}),
          build_edit_result({}, call("c3"), {edit}, {}),
          build_edit_result(checks_with_blanks(), call("c4"), {}, {missing, silent}),
          edit_write_failed_result(call("c5"), "/src/w.ts", "disk full"),
          edit_stopped_result(call("c6"), "stopped")};
}

void expect_same_readings(const ToolResult& built, const ToolResult& again, const std::string& name) {
  EXPECT_EQ(edit_result_failed(built), edit_result_failed(again)) << name;
  for (const std::vector<std::string>& kinds : {std::vector<std::string>{"create"}, std::vector<std::string>{"edit"},
                                                std::vector<std::string>{"create", "edit"}}) {
    EXPECT_EQ(wire::results_mutated_files({&built, 1}, kinds), wire::results_mutated_files({&again, 1}, kinds)) << name;
  }
  for (const bool failed : {false, true}) {
    EXPECT_EQ(edit_receipt_lines(built, failed), edit_receipt_lines(again, failed)) << name;
  }
  const std::vector<std::string> none;
  const std::vector<std::string> seated = {"/src/a.ts", "src/n.json"};
  for (const std::vector<std::string>* deposited : {&none, &seated}) {
    EXPECT_EQ(wire::mint_file_edit_wire(built, *deposited), wire::mint_file_edit_wire(again, *deposited)) << name;
    for (const bool failed : {false, true}) {
      for (const bool inline_bodies : {false, true}) {
        const ToolMessageContext context{failed, *deposited, inline_bodies};
        EXPECT_EQ(edit_message_text(built, context), edit_message_text(again, context)) << name;
      }
    }
  }
}

TEST(EditAnswerRecords, EveryReaderReadsTheSameOfTheBuiltResultAndItsJsonReadBack) {
  std::vector<ToolResult> built;
  for (const EditResult& result : edit_round()) built.push_back(result.outcome());
  for (const ToolResult& result : built) {
    expect_same_readings(result, tool_result_from_json(tool_result_json(result)), result.id);
  }

  // Seated after the round: the created file's line count comes from its confirmation, and the written
  // blocks give the message its bodies.
  wire::InspectSeat seat;
  seat.status = "complete";
  seat.blocks = {records::SealedBlock{.path = "src/n.json", .content = "{}", .complete_file = true, .total_lines = 9},
                 records::SealedBlock{.path = "/src/a.ts", .content = "one();\nthree();", .total_lines = 2}};
  attach_confirmation_write_facts(built, {"src/a.ts", "src/n.json"}, {&seat, 1});
  ASSERT_TRUE(built[0].confirmation.has_value());
  for (const ToolResult& result : built) {
    expect_same_readings(result, tool_result_from_json(tool_result_json(result)), result.id + " seated");
  }
  EXPECT_TRUE(wire::results_mutated_files({&built[1], 1}, {"create"}));
  EXPECT_FALSE(wire::results_mutated_files({&built[1], 1}, {"edit"}));
  EXPECT_FALSE(wire::results_mutated_files({&built[3], 3}, {"create", "edit"}));
  const std::string text = wire::mint_file_edit_wire(built[1], {}).value();
  EXPECT_NE(text.find("n.json \u2014 created \u00b7 9 lines"), std::string::npos) << text;
}

TEST(EditAnswerRecords, TheTextsCarryTheTrimmedChecksAndFailures) {
  const EditAnswer answer = edit_round()[0].answer;
  const EditResultTexts texts = edit_result_texts(answer);
  EXPECT_FALSE(texts.every_change_creates);
  ASSERT_EQ(texts.apply_failures.size(), 2u);
  EXPECT_EQ(texts.apply_failures[0].message, "gone");
  EXPECT_EQ(texts.apply_failures[0].path, "/src/b.ts");
  const std::string extras = render_edit_extras(texts);
  EXPECT_NE(extras.find("gone"), std::string::npos) << extras;
  EXPECT_NE(extras.find("ambiguous_match | /src/c.ts"), std::string::npos) << extras;
  EXPECT_NE(extras.find("line 1: bad"), std::string::npos) << extras;
  EXPECT_EQ(extras.find("never shown"), std::string::npos) << extras;
  EXPECT_EQ(extras.find("dropped"), std::string::npos) << extras;
  EXPECT_TRUE(edit_result_texts(edit_round()[1].answer).every_change_creates);
  // The changes that name files: the empty create names none.
  const std::vector<wire::FileEditRecord> records = file_edit_records(answer);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].path, "src/a.ts");
  EXPECT_EQ(records[0].old_content, "one();\ntwo();\n");
  EXPECT_EQ(records[0].start_line, 7);
  EXPECT_EQ(records[1].kind, "create");
}

}  // namespace
}  // namespace quorvex::tools::edit
