// The mise-en-place file of a Roduzazed job and its blocks: key order, the blocks left out when the
// preparation did not produce them, the tagged forms, and the answers turned into JSON values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/record_json.h"
#include "records/stored/mise_artifact.h"
#include "support/json.h"

namespace quorvex::records::stored {
namespace {

std::vector<std::string> keys_of(const OrderedJson& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

OrderedJson parsed(const Result<std::string>& text) {
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error());
  return OrderedJson::parse(text.ok() ? *text : std::string("null"));
}

MutationPlanEntry entry(std::string file, MutationStatus status) {
  MutationPlanEntry made;
  made.file = std::move(file);
  made.concern = "c";
  made.verbs_nouns = {"save settings"};
  made.status = std::move(status);
  return made;
}

TEST(MiseArtifact, AMinimalArtifactWritesTheRequiredKeysOnly) {
  MiseArtifact artifact;
  artifact.run_id = "run-1";
  artifact.raw_task = "Build a shop";
  const OrderedJson written = parsed(write_mise_artifact(artifact));
  EXPECT_EQ(keys_of(written),
            (std::vector<std::string>{"runId", "rawTask", "notes", "worldRecon", "stake", "secondBank"}));
  EXPECT_EQ(written["notes"], "");
  EXPECT_EQ(written["secondBank"], "off");
  EXPECT_EQ(written["stake"].dump(), R"({"impossibilities":[],"assumptions":[]})");
  EXPECT_EQ(keys_of(written["worldRecon"]),
            (std::vector<std::string>{"buildingNewInEmptyRepo", "buildingNewInExistingRepo", "modifyingExisting",
                                      "framework", "frameworkRootPath", "pathsToRead", "searchRepoForStrings",
                                      "webQueries", "whatShouldBeTrue", "hasUiSurface", "walkAwayWith", "mustDo",
                                      "canStopThem", "designTropes", "blockingQuestions", "mockNeeded",
                                      "mockNeededReason", "minimumInputsOrData", "minimumExternalSystems",
                                      "codebaseUnderstandingQueries"}));
  EXPECT_EQ(written["worldRecon"]["framework"], "");
  EXPECT_EQ(written["worldRecon"]["designTropes"], OrderedJson::array());
}

TEST(MiseArtifact, EveryProducedBlockInItsPlace) {
  MiseArtifact artifact;
  artifact.run_id = "run-2";
  artifact.raw_task = "t";
  artifact.second_bank = SecondBank::kFunctional;
  artifact.world_recon.design_tropes = {{"glow buttons", "generic"}};
  artifact.stake.assumptions = {{"users pay", "no revenue"}};
  artifact.groundwork = Groundwork{{"a.ts"}, {}, {}, {}, "read a.ts", true};
  artifact.blocking_decide = BlockingDecisions{{{"Which currency?", "EUR"}}};
  artifact.decided_schemas = DecidedSchemas{{{"Settings", {{"currency", "string"}}, Json{{"type", "object"}}, "schemas/settings.json"}}};
  artifact.polish_invert = PolishInvert{{{"gradients", "flat colour"}}};
  artifact.mockup_vision = ProseOut{"A calm page."};
  artifact.visual_surfaces = NamedSurfaces{{{"SettingsPage", ""}, {"CurrencyPicker", "choose"}}};
  artifact.functional = FunctionalFrame{"nothing saves", "saved", {"offline"}};
  FunnelRan ran;
  ran.classification.nouns = {"setting"};
  ran.classification.noun_classifications = {{"setting", "entity"}};
  ran.mutation_list.entries = {entry("a.ts", MutationBuildNow{})};
  artifact.funnel = Funnel(ran);
  artifact.file_list = FileList{{{"settings.ts", "saveSettings"}}};
  const OrderedJson written = parsed(write_mise_artifact(artifact));
  EXPECT_EQ(keys_of(written),
            (std::vector<std::string>{"runId", "rawTask", "notes", "worldRecon", "stake", "secondBank", "groundwork",
                                      "blockingDecide", "decidedSchemas", "polishInvert", "mockupVision",
                                      "visualSurfaces", "functional", "funnel", "fileList"}));
  EXPECT_EQ(written["secondBank"], "functional");
  EXPECT_EQ(written["worldRecon"]["designTropes"].dump(), R"([{"trope":"glow buttons","whyBad":"generic"}])");
  EXPECT_EQ(written["stake"]["assumptions"].dump(), R"([{"statement":"users pay","ifFalse":"no revenue"}])");
  EXPECT_EQ(written["groundwork"]["ran"], true);
  EXPECT_EQ(written["blockingDecide"].dump(), R"({"answers":[{"question":"Which currency?","answer":"EUR"}]})");
  EXPECT_EQ(keys_of(written["decidedSchemas"]["schemas"][0]),
            (std::vector<std::string>{"schemaName", "fields", "jsonSchema", "writtenPath"}));
  EXPECT_EQ(written["mockupVision"].dump(), R"({"body":"A calm page."})");
  EXPECT_EQ(written["visualSurfaces"].dump(),
            R"({"named":[{"name":"SettingsPage","responsibilities":""},{"name":"CurrencyPicker","responsibilities":"choose"}]})");
  EXPECT_EQ(keys_of(written["funnel"]), (std::vector<std::string>{"status", "classification", "mutation_list"}));
  EXPECT_EQ(written["funnel"]["status"], "ran");
  EXPECT_EQ(keys_of(written["funnel"]["classification"]),
            (std::vector<std::string>{"nouns", "verbs", "nounClassifications", "verbClassifications"}));
  EXPECT_EQ(written["fileList"].dump(), R"({"files":[{"name":"settings.ts","export":"saveSettings"}]})");

  artifact.funnel = Funnel(FunnelSkipped{"funnel disabled"});
  EXPECT_EQ(parsed(write_mise_artifact(artifact))["funnel"].dump(), R"({"status":"skipped","reason":"funnel disabled"})");
}

TEST(MiseArtifact, SectionsWriteTheirEmptyFormsInFull) {
  struct Case {
    SecondBank bank;
    std::string bank_text;
  };
  for (const Case& c : {Case{SecondBank::kOff, "off"}, Case{SecondBank::kUx, "ux"},
                        Case{SecondBank::kFunctional, "functional"}}) {
    MiseArtifact artifact;
    artifact.second_bank = c.bank;
    EXPECT_EQ(parsed(write_mise_artifact(artifact))["secondBank"], c.bank_text);
  }

  MiseArtifact artifact;
  artifact.groundwork = Groundwork{};
  artifact.functional = FunctionalFrame{};
  artifact.polish_invert = PolishInvert{};
  artifact.file_list = FileList{};
  artifact.visual_surfaces = NamedSurfaces{{{"TodayView", ""}}};
  artifact.funnel = Funnel(FunnelRan{});
  const OrderedJson written = parsed(write_mise_artifact(artifact));
  EXPECT_EQ(written["groundwork"].dump(),
            R"({"pathsToRead":[],"searchRepoForStrings":[],"webQueries":[],"codebaseUnderstandingQueries":[],)"
            R"("resultSummary":"","ran":false})");
  EXPECT_EQ(written["functional"].dump(), R"({"worstVersion":"","cleanOutcome":"","constraints":[]})");
  EXPECT_EQ(written["polishInvert"].dump(), R"({"directives":[]})");
  EXPECT_EQ(written["fileList"].dump(), R"({"files":[]})");
  EXPECT_EQ(written["visualSurfaces"].dump(), R"({"named":[{"name":"TodayView","responsibilities":""}]})");
  EXPECT_EQ(written["funnel"].dump(),
            R"({"status":"ran","classification":{"nouns":[],"verbs":[],"nounClassifications":[],)"
            R"("verbClassifications":[]},"mutation_list":{"entries":[]}})");
  const std::vector<std::string> world_keys = keys_of(written["worldRecon"]);
  const auto tropes = std::find(world_keys.begin(), world_keys.end(), "designTropes");
  ASSERT_NE(tropes, world_keys.end());
  EXPECT_EQ(*(tropes - 1), "canStopThem");
  EXPECT_EQ(*(tropes + 1), "blockingQuestions");
}

TEST(MiseArtifact, TheArtifactIsPrettyText) {
  MiseArtifact artifact;
  const Result<std::string> text = write_mise_artifact(artifact);
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(text->starts_with("{\n  \"runId\": \"\",\n  \"rawTask\": \"\",\n  \"notes\": \"\",\n  \"worldRecon\": {\n"
                                "    \"buildingNewInEmptyRepo\": false,\n"))
      << *text;
  EXPECT_TRUE(text->ends_with("  \"secondBank\": \"off\"\n}")) << *text;
  EXPECT_EQ(text->find("null"), std::string::npos);

  artifact.raw_task = "bad \xFF byte";
  const Result<std::string> failed = write_mise_artifact(artifact);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("roduzazed_mise artifact serialize: ")) << failed.error();
}

TEST(MiseBlocks, MutationListFileAndStatuses) {
  MutationList list;
  list.entries = {entry("a.ts", MutationBuildNow{}), entry("b.ts", MutationBlocked{{"a.ts"}}),
                  entry("c.ts", MutationFlag{})};
  list.entries[0].contract = "saves";
  const Result<std::string> text = write_mutation_list(list);
  ASSERT_TRUE(text.ok());
  const OrderedJson written = OrderedJson::parse(*text);
  EXPECT_EQ(keys_of(written["entries"][0]),
            (std::vector<std::string>{"file", "concern", "verbsNouns", "status", "unblocks", "dependencies",
                                      "constraints", "contract"}));
  EXPECT_FALSE(written["entries"][1].contains("contract"));
  EXPECT_EQ(written["entries"][0]["status"].dump(), R"({"kind":"BUILD_NOW"})");
  EXPECT_EQ(written["entries"][1]["status"].dump(), R"({"kind":"BLOCKED","by":["a.ts"]})");
  EXPECT_EQ(written["entries"][2]["status"].dump(), R"({"kind":"FLAG"})");
  EXPECT_NE(text->find("\n      \"status\": {\n        \"kind\": \"BUILD_NOW\"\n      },\n"), std::string::npos) << *text;

  MutationList empty;
  EXPECT_EQ(write_mutation_list(empty).value(), "{\n  \"entries\": []\n}");
}

TEST(MiseBlocks, AnswersAsValuesSortTheirKeys) {
  const WorldReconTruth truth{{"settings save"}, true, "saved settings", "pick", "a crash"};
  EXPECT_EQ(keeper1_out_json(truth).dump(),
            R"({"canStopThem":"a crash","hasUiSurface":true,"mustDo":"pick","walkAwayWith":"saved settings","whatShouldBeTrue":["settings save"]})");
  EXPECT_EQ(design_trope_entry_json({"glow", "generic"}).dump(), R"({"trope":"glow","whyBad":"generic"})");
  EXPECT_EQ(keeper4_out_json({}).dump(), R"({"designTropesToAvoid":[]})");
}

}  // namespace
}  // namespace quorvex::records::stored
