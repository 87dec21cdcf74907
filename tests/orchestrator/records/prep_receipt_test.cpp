#include "orchestrator/records/prep_receipt.h"

#include <gtest/gtest.h>

#include <string>

#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

std::string written(const PrepReceipt& receipt) {
  auto text = write_prep_receipt_json(receipt);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : "";
}

TEST(PrepReceipt, OnlyTheWorldStateIsRequiredAndEmptyMembersAreLeftOut) {
  auto read = read_prep_receipt_json(R"({"currentWorldState": ""})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, PrepReceipt{});
  EXPECT_EQ(written(*read),
            "{\n"
            "  \"currentWorldState\": \"\",\n"
            "  \"buildingNewInEmptyRepo\": false,\n"
            "  \"buildingNewInExistingRepo\": false,\n"
            "  \"modifyingExisting\": false,\n"
            "  \"workspaceHadSourceFiles\": false,\n"
            "  \"hasUiSurface\": false,\n"
            "  \"mockNeeded\": false\n"
            "}");
}

TEST(PrepReceipt, AFullReceiptIsWrittenInFieldOrderAndReadsBack) {
  PrepReceipt receipt;
  receipt.current_world_state = "map";
  receipt.modifying_existing = true;
  receipt.paths_to_read = {"src/a.ts"};
  receipt.mockup_vision = " ";  // a blank text is not empty
  receipt.has_ui_surface = true;
  receipt.schema_paths = {"schema.json", "b"};
  receipt.framework_install = FrameworkInstallReceipt{};  // empty texts: all five members still written
  receipt.research = PrepStepReceipt{"look", "found", true};
  const std::string text = written(receipt);
  EXPECT_EQ(text,
            "{\n"
            "  \"currentWorldState\": \"map\",\n"
            "  \"buildingNewInEmptyRepo\": false,\n"
            "  \"buildingNewInExistingRepo\": false,\n"
            "  \"modifyingExisting\": true,\n"
            "  \"workspaceHadSourceFiles\": false,\n"
            "  \"pathsToRead\": [\n"
            "    \"src/a.ts\"\n"
            "  ],\n"
            "  \"mockupVision\": \" \",\n"
            "  \"hasUiSurface\": true,\n"
            "  \"mockNeeded\": false,\n"
            "  \"schemaPaths\": [\n"
            "    \"schema.json\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"frameworkInstall\": {\n"
            "    \"framework\": \"\",\n"
            "    \"rootPath\": \"\",\n"
            "    \"command\": \"\",\n"
            "    \"resultSummary\": \"\",\n"
            "    \"ran\": false\n"
            "  },\n"
            "  \"research\": {\n"
            "    \"instruction\": \"look\",\n"
            "    \"resultSummary\": \"found\",\n"
            "    \"ran\": true\n"
            "  }\n"
            "}");
  auto back = read_prep_receipt_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, receipt);
}

TEST(PrepReceipt, ReadingRules) {
  struct Case {
    const char* text;
    std::string error;  // "<ok>" or the start of the error
  } cases[] = {
      {"{}", "missing field `currentWorldState`"},
      {R"({"current_world_state": "x", "paths_to_read": []})", "missing field `currentWorldState`"},
      {R"({"currentWorldState": "", "frameworkInstall": null, "research": null})", "<ok>"},
      {R"({"currentWorldState": "", "pathsToRead": null})", "invalid type: null, expected a sequence"},
      {R"({"currentWorldState": "", "mockupVision": null})", "invalid type: null, expected a string"},
      {R"({"currentWorldState": "", "mockNeeded": null})", "invalid type: null, expected a boolean"},
      {R"({"currentWorldState": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"currentWorldState": "", "hasUiSurface": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"currentWorldState": "", "research": {"instruction": "", "resultSummary": ""}})", "missing field `ran`"},
      {R"({"currentWorldState": "", "frameworkInstall": {"framework": "", "rootPath": "", "resultSummary": "",
          "ran": true}})",
       "missing field `command`"},
      {R"({"currentWorldState": "", "other": {"deep": [[1, {"x": null}]]}})", "<ok>"},
      {R"({"currentWorldState": "", "mockNeeded": true, "mockNeeded": true})", "duplicate field `mockNeeded`"},
      {R"("x")", "invalid type: string \"x\", expected struct PrepReceipt"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_prep_receipt_json(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(PrepReceipt, AnEmptyTextIsNotWrittenBackAndUnknownKeysAreDropped) {
  auto read = read_prep_receipt_json(R"({"currentWorldState": "", "mockupVision": "", "note": 5})");
  ASSERT_TRUE(read.ok());
  const std::string text = written(*read);
  EXPECT_EQ(text.find("mockupVision"), std::string::npos);
  EXPECT_EQ(text.find("note"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::orchestrator
