// The preparation's files: the record built from the preparation record, the bytes of
// miseenplace.json, outcome_intent.md and mutation_list.json for a small job, where they land, the
// closing wake record, and the step that fails first.
#include "orchestrator/mise/mise_artifacts.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "orchestrator/mise/style_seal.h"
#include "runtime/run_task.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::mise::artifacts_test {
namespace {

namespace stored = records::stored;
using quorvex::testing::read_text;
using quorvex::testing::TempDir;
using quorvex::testing::write_text;

constexpr const char* kJob = "job-art-3";

// A job whose preparation sealed a small habit tracker with a mockup and two surfaces.
stored::MisePrepRecord prepared() {
  stored::MisePrepRecord record;
  stored::SealedStyleWorld sealed;
  sealed.world.what_should_be_true = {"streaks survive"};
  sealed.world.has_ui_surface = true;
  sealed.world.walk_away_with = "a kept habit";
  sealed.world.design_tropes = {{"glow buttons", "generic"}};
  sealed = build_sealed_world("SEALED INTENT:\nA habit tracker", sealed.world, "MAP", false);
  record.sealed_world = sealed;
  record.mockup_vision.set(records::ProseOut{"A calm page."});
  record.visual_surfaces.set(std::vector<records::VisualSurfaceName>{{"TodayView", "today"}, {"HistorySheet", ""}});
  record.funnel = funnel_disabled_reason();
  return record;
}

class MiseArtifactsTest : public ::testing::Test {
 protected:
  MiseCallContext context() {
    MiseCallContext made;
    made.job_id = kJob;
    made.coding_thread_id = "thread-a";
    made.wake_sink = [wakes = wakes_](orchestrator::table::WakeRecord record) {
      std::lock_guard<std::mutex> lock(wakes->mutex);
      wakes->records.push_back(std::move(record));
    };
    return made;
  }

  Result<std::filesystem::path> write(const std::filesystem::path& root, stored::MiseArtifact record) {
    MiseCallContext made = context();
    return runtime::testing::run_task<Result<std::filesystem::path>>(runtime_, [&, made] {
      return write_mise_artifacts(runtime_, root, record, made);
    });
  }

  std::vector<orchestrator::table::WakeRecord> wakes() const {
    std::lock_guard<std::mutex> lock(wakes_->mutex);
    return wakes_->records;
  }

  struct Wakes {
    std::mutex mutex;
    std::vector<orchestrator::table::WakeRecord> records;
  };
  std::shared_ptr<Wakes> wakes_ = std::make_shared<Wakes>();
  TempDir root_;
  runtime::Runtime runtime_;
};

TEST(MiseEnPlaceRecord, TakesWhatThePreparationSettled) {
  const stored::MiseArtifact built = build_mise_en_place_record(kJob, " A habit tracker ", "", prepared());
  EXPECT_EQ(built.run_id, kJob);
  EXPECT_EQ(built.raw_task, " A habit tracker ");  // as given
  EXPECT_EQ(built.second_bank, stored::SecondBank::kOff);
  EXPECT_TRUE(built.stake.impossibilities.empty());
  EXPECT_TRUE(built.stake.assumptions.empty());
  EXPECT_TRUE(built.world_recon.mock_needed);
  ASSERT_TRUE(built.visual_surfaces.has_value());
  EXPECT_EQ(built.visual_surfaces->named.size(), 2u);
  EXPECT_FALSE(built.polish_invert.has_value());
  EXPECT_FALSE(built.groundwork.has_value());
  EXPECT_FALSE(built.file_list.has_value());

  stored::MisePrepRecord plain = prepared();
  plain.mockup_vision.set_none();
  plain.visual_surfaces.set(std::vector<records::VisualSurfaceName>{});
  plain.polish_invert.set(stored::PolishInvert{{{"gradients", "flat colour"}}});
  const stored::MiseArtifact without = build_mise_en_place_record(kJob, "t", "n", plain);
  EXPECT_FALSE(without.mockup_vision.has_value());
  EXPECT_FALSE(without.visual_surfaces.has_value());
  ASSERT_TRUE(without.polish_invert.has_value());
  EXPECT_EQ(without.polish_invert->directives[0].instead, "flat colour");
}

TEST_F(MiseArtifactsTest, WritesTheFilesOfASmallJobByteForByte) {
  const stored::MiseArtifact record = build_mise_en_place_record(kJob, "A habit tracker", "", prepared());
  Result<std::filesystem::path> folder = write(root_.path(), record);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, root_.path() / "roduzazed_mise" / kJob);
  EXPECT_EQ(read_text(*folder / "miseenplace.json"), R"({
  "runId": "job-art-3",
  "rawTask": "A habit tracker",
  "notes": "",
  "worldRecon": {
    "buildingNewInEmptyRepo": true,
    "buildingNewInExistingRepo": false,
    "modifyingExisting": false,
    "framework": "",
    "frameworkRootPath": "",
    "pathsToRead": [],
    "searchRepoForStrings": [],
    "webQueries": [],
    "whatShouldBeTrue": [
      "streaks survive"
    ],
    "hasUiSurface": true,
    "walkAwayWith": "a kept habit",
    "mustDo": "",
    "canStopThem": "",
    "designTropes": [
      {
        "trope": "glow buttons",
        "whyBad": "generic"
      }
    ],
    "blockingQuestions": [],
    "mockNeeded": true,
    "mockNeededReason": "A new product with a user-facing surface: its first open is described first.",
    "minimumInputsOrData": [],
    "minimumExternalSystems": [],
    "codebaseUnderstandingQueries": []
  },
  "stake": {
    "impossibilities": [],
    "assumptions": []
  },
  "secondBank": "off",
  "mockupVision": {
    "body": "A calm page."
  },
  "visualSurfaces": {
    "named": [
      {
        "name": "TodayView",
        "responsibilities": "today"
      },
      {
        "name": "HistorySheet",
        "responsibilities": ""
      }
    ]
  },
  "funnel": {
    "status": "skipped",
    "reason": "funnel disabled — sealed intent (first-open mockup) is the handoff; Roduzazed owns decomposition"
  }
})");
  EXPECT_EQ(read_text(*folder / "outcome_intent.md"), R"(# Outcome Intent

A habit tracker

## Stake register

### Fatal unknowns

(none)

### Assumptions (high-risk only)

(none)

## Build units (files with single exports)

These are proposed export targets for the job, not a schedule. Each names a file and the one thing it exports.

(none)

## First open (what the user sees)

A calm page.

## Clean outcome

(none)

## Constraints

(none)
)");
  EXPECT_FALSE(std::filesystem::exists(*folder / "mutation_list.json"));

  const auto filed = wakes();
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].actor, "mise_en_place_complete");
  EXPECT_EQ(filed[0].job_id, kJob);
  EXPECT_EQ(filed[0].model, "");
  EXPECT_EQ(filed[0].result, "ok");
  EXPECT_EQ(filed[0].result_summary, "secondBank=Off; wrote " + folder->string());
  EXPECT_EQ(filed[0].coding_thread_id, std::optional<std::string>("thread-a"));
  EXPECT_TRUE(filed[0].messages.empty());
}

TEST_F(MiseArtifactsTest, TheOutcomeIntentListsEverySection) {
  stored::MiseArtifact record;
  record.raw_task = "  Ship it \n";
  record.stake.impossibilities = {" no payments provider ", " "};
  record.stake.assumptions = {{"users sign in", "nothing is saved"}};
  record.file_list = stored::FileList{{{"TodayView.tsx", "TodayView"}}};
  record.mockup_vision = records::ProseOut{" \n"};
  record.functional = stored::FunctionalFrame{"nothing saves", " saved habits ", {"offline first", ""}};
  EXPECT_EQ(render_outcome_intent_md(record),
            "# Outcome Intent\n\nShip it\n\n## Stake register\n\n### Fatal unknowns\n\n- no payments provider\n\n"
            "### Assumptions (high-risk only)\n\n- users sign in | IF FALSE: nothing is saved\n\n"
            "## Build units (files with single exports)\n\nThese are proposed export targets for the job, not a "
            "schedule. Each names a file and the one thing it exports.\n\n- TodayView.tsx \u2014 TodayView\n\n"
            "## First open (what the user sees)\n\n(none)\n\n## Clean outcome\n\nsaved habits\n\n"
            "## Constraints\n\n- offline first\n");
}

TEST_F(MiseArtifactsTest, AFunnelThatRanWritesItsMutationListAndASkippedOneLeavesAnOlderList) {
  const std::filesystem::path folder = root_.path() / "roduzazed_mise" / kJob;
  write_text(folder / "mutation_list.json", "older");
  stored::MiseArtifact record = build_mise_en_place_record(kJob, "t", "", prepared());
  ASSERT_TRUE(write(root_.path(), record).ok());
  EXPECT_EQ(read_text(folder / "mutation_list.json"), "older");

  stored::FunnelRan ran;
  stored::MutationPlanEntry entry;
  entry.file = "TodayView.tsx";
  entry.concern = "today";
  entry.status = stored::MutationBlocked{{"store.ts"}};
  ran.mutation_list.entries = {entry};
  record.funnel = stored::Funnel(ran);
  ASSERT_TRUE(write(root_.path(), record).ok());
  EXPECT_EQ(read_text(folder / "mutation_list.json"), R"({
  "entries": [
    {
      "file": "TodayView.tsx",
      "concern": "today",
      "verbsNouns": [],
      "status": {
        "kind": "BLOCKED",
        "by": [
          "store.ts"
        ]
      },
      "unblocks": [],
      "dependencies": [],
      "constraints": []
    }
  ]
})");
  EXPECT_NE(read_text(folder / "miseenplace.json").find("\"status\": \"ran\""), std::string::npos);
  EXPECT_EQ(wakes().size(), 2u);
}

TEST_F(MiseArtifactsTest, TheFirstFailingStepEndsTheWriting) {
  struct Case {
    std::string name;
    std::function<std::filesystem::path(const std::filesystem::path&)> arrange;  // the artifacts root
    std::string prefix;
    bool json_written;
  };
  const Case cases[] = {
      {"root is a file",
       [](const std::filesystem::path& base) {
         write_text(base / "root-file", "x");
         return base / "root-file";
       },
       "roduzazed_mise artifact mkdir: ", false},
      {"outcome intent is a folder",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directories(base / "r2" / "roduzazed_mise" / kJob / "outcome_intent.md" / "x");
         return base / "r2";
       },
       "roduzazed_mise outcome_intent write: ", true},
  };
  for (const Case& c : cases) {
    const std::filesystem::path root = c.arrange(root_.path());
    Result<std::filesystem::path> failed =
        write(root, build_mise_en_place_record(kJob, "t", "", prepared()));
    ASSERT_FALSE(failed.ok()) << c.name;
    EXPECT_TRUE(failed.error().starts_with(c.prefix)) << c.name << ": " << failed.error();
    EXPECT_EQ(std::filesystem::exists(root / "roduzazed_mise" / kJob / "miseenplace.json"), c.json_written) << c.name;
  }
  EXPECT_TRUE(wakes().empty());

  stored::MiseArtifact unwritable = build_mise_en_place_record(kJob, "bad \xFF byte", "", prepared());
  Result<std::filesystem::path> refused = write(root_.path() / "r3", unwritable);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("roduzazed_mise artifact serialize: ")) << refused.error();
}

}  // namespace
}  // namespace quorvex::orchestrator::mise::artifacts_test
