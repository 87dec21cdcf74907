#include "orchestrator/mise/mise_passes.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "orchestrator/mise/mise_pass_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::mise::testing {
namespace mise_passes_cases {

namespace stored = records::stored;
using quorvex::testing::ProviderRequest;
using quorvex::testing::read_text;
using quorvex::testing::ReplyScript;

constexpr const char* kTruth = "roduzazed_mise_world_recon_outcome_truth";
constexpr const char* kTropes = "roduzazed_mise_world_recon_design_tropes";
constexpr const char* kMockup = "roduzazed_mise_mockup_vision";
constexpr const char* kSurfaces = "roduzazed_mise_visual_surfaces_name";

const char* const kPageTruth =
    R"({"hasUiSurface":true,"whatShouldBeTrue":["The total is right."],"walkAwayWith":"the total",)"
    R"("mustDo":"open the cart","canStopThem":"a slow page"})";
const char* const kNoUiTruth = R"({"hasUiSurface":false,"whatShouldBeTrue":["The total is right."]})";
const char* const kTropeList = R"({"designTropesToAvoid":[{"trope":"confetti","whyBad":"noise"}]})";
const char* const kVision = R"({"body":"  A calm page with the total in large type.  "})";
const char* const kTwoSurfaces =
    R"({"surfaces":[{"name":" CartPage ","responsibilities":"shows the total"},)"
    R"({"name":"Header","responsibilities":" "}]})";

std::string forced_agent(const ProviderRequest& request) {
  return request.body["tool_choice"]["function"].value("name", std::string());
}

// The passes against the local provider, each pass answered by its agent's current answer.
class MisePasses : public MisePassTest {
 protected:
  MisePasses() {
    provider_.set_chooser([this](const ProviderRequest& request) {
      const std::string agent = forced_agent(request);
      std::lock_guard lock(mutex_);
      ++asked_[agent];
      const auto answer = answers_.find(agent);
      if (answer == answers_.end()) return ReplyScript::http_error(404, R"({"error":"no script"})");
      return answer->second.starts_with("HTTP ")
                 ? ReplyScript::http_error(std::stoi(answer->second.substr(5)), R"({"error":{"message":"no"}})")
                 : tool_reply(agent, answer->second);
    });
  }

  void answer(const std::string& agent, const std::string& arguments) {
    std::lock_guard lock(mutex_);
    answers_[agent] = arguments;
  }
  void fail(const std::string& agent, int status) { answer(agent, "HTTP " + std::to_string(status)); }
  int asked(const std::string& agent) {
    std::lock_guard lock(mutex_);
    return asked_[agent];
  }
  int asked_in_all() {
    std::lock_guard lock(mutex_);
    int all = 0;
    for (const auto& [agent, count] : asked_) all += count;
    return all;
  }

  Result<MiseOutcome> prepare(stored::MisePrepRecord& record, bool has_sources = false,
                              runtime::CancellationToken cancel = {}, std::string root = {}) {
    MiseSettings settings;
    settings.api_key = kPassKey;
    settings.model = kPassModel;
    settings.endpoint = provider_.chat_url();
    settings.artifacts_root = root.empty() ? root_.path().string() : root;
    settings.referer = "https://quorvex.test";
    settings.transfers = loop_.client();
    MiseTask task{"  A cart page that shows the total.  ", " ", "FOLDER TREE\nsrc/app.ts", has_sources};
    WakeSink sink = wakes_.sink();
    return run<Result<MiseOutcome>>([this, settings, task, sink, cancel, &record] {
      return run_mise_en_place_passes(runtime_, sink, settings, task, kPassJob, cancel, record, kPassThread, {});
    });
  }

  std::filesystem::path artifacts() const { return root_.path() / "roduzazed_mise" / kPassJob; }

  quorvex::testing::TempDir root_;
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, int> asked_;
};

TEST_F(MisePasses, AJobWithoutASurfaceIsPreparedAndASecondRunAsksNothing) {
  answer(kTruth, kNoUiTruth);
  answer(kTropes, R"({"designTropesToAvoid":[]})");
  stored::MisePrepRecord record;
  Result<MiseOutcome> prepared = prepare(record);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(asked(kTruth), 1);
  EXPECT_EQ(asked(kTropes), 1);
  EXPECT_EQ(asked_in_all(), 2);
  for (const ProviderRequest& request : provider_.chat_requests()) {
    const std::string prompt = request.body["messages"][0]["content"];
    EXPECT_NE(prompt.find("\n\nRAW TASK:\nA cart page that shows the total.\n\nNOTES:\n(none)"), std::string::npos)
        << prompt;
  }
  EXPECT_EQ(prepared->job_id, kPassJob);
  EXPECT_EQ(prepared->artifact_folder, artifacts());
  EXPECT_FALSE(prepared->first_open.has_value());
  EXPECT_FALSE(prepared->surfaces_to_build.has_value());
  EXPECT_FALSE(prepared->polish_directives.has_value());
  EXPECT_TRUE(prepared->schema_files.empty());
  EXPECT_EQ(prepared->record.world_recon.what_should_be_true, std::vector<std::string>{"The total is right."});
  EXPECT_TRUE(record.mockup_vision.is_none());
  EXPECT_TRUE(record.visual_surfaces.is_none());
  ASSERT_TRUE(record.funnel.has_value());
  EXPECT_TRUE(std::holds_alternative<stored::FunnelSkipped>(*record.funnel));

  const Json written = Json::parse(read_text(artifacts() / "miseenplace.json"));
  EXPECT_EQ(written["runId"], kPassJob);
  EXPECT_EQ(written["secondBank"], "off");
  EXPECT_FALSE(written.contains("mockupVision"));
  EXPECT_FALSE(written.contains("visualSurfaces"));
  EXPECT_EQ(written["funnel"]["status"], "skipped");
  EXPECT_TRUE(std::filesystem::exists(artifacts() / "outcome_intent.md"));
  EXPECT_FALSE(std::filesystem::exists(artifacts() / "mutation_list.json"));

  std::filesystem::remove(artifacts() / "miseenplace.json");
  const std::size_t wakes_before = wakes_.records().size();
  Result<MiseOutcome> again = prepare(record);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(asked_in_all(), 2);
  EXPECT_TRUE(std::filesystem::exists(artifacts() / "miseenplace.json"));
  const auto wakes = wakes_.records();
  ASSERT_EQ(wakes.size(), wakes_before + 1);  // only the closing note
  EXPECT_EQ(wakes.back().actor, "mise_en_place_complete");
}

TEST_F(MisePasses, TheMockupIsAskedOnlyForANewProductWithASurface) {
  struct Case {
    const char* truth;
    bool has_sources;
    int mockups;
  };
  const Case cases[] = {{kPageTruth, false, 1}, {kPageTruth, true, 0}, {kNoUiTruth, false, 0}, {kNoUiTruth, true, 0}};
  answer(kTropes, kTropeList);
  answer(kMockup, kVision);
  answer(kSurfaces, kTwoSurfaces);
  for (const Case& c : cases) {
    answer(kTruth, c.truth);
    const int before = asked(kMockup);
    const int surfaces_before = asked(kSurfaces);
    stored::MisePrepRecord record;
    Result<MiseOutcome> prepared = prepare(record, c.has_sources);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    EXPECT_EQ(asked(kMockup) - before, c.mockups) << c.truth << c.has_sources;
    EXPECT_EQ(asked(kSurfaces) - surfaces_before, c.mockups);
    EXPECT_EQ(prepared->first_open.has_value(), c.mockups == 1);
    EXPECT_EQ(record.mockup_vision.present(), c.mockups == 1);
  }
}

TEST_F(MisePasses, AMockupAndItsSurfacesReachTheOutcomeTheSealAndTheArtifacts) {
  answer(kTruth, kPageTruth);
  answer(kTropes, kTropeList);
  answer(kMockup, kVision);
  answer(kSurfaces, kTwoSurfaces);
  stored::MisePrepRecord record;
  Result<MiseOutcome> prepared = prepare(record);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(prepared->first_open, "First open:\nA calm page with the total in large type.");
  ASSERT_TRUE(prepared->surfaces_to_build.has_value());
  EXPECT_EQ(prepared->surfaces_to_build->rfind("Surfaces to build:", 0), 0u);
  EXPECT_NE(prepared->surfaces_to_build->find("CartPage"), std::string::npos);
  // The vision text sealed: the mockup, then one line per surface.
  EXPECT_NE(prepared->seal_text.find("A calm page with the total in large type.\nCartPage shows the total\nHeader"),
            std::string::npos)
      << prepared->seal_text;
  EXPECT_EQ(prepared->map_text, "FOLDER TREE\nsrc/app.ts");

  const Json written = Json::parse(read_text(artifacts() / "miseenplace.json"));
  EXPECT_EQ(written["mockupVision"]["body"], "A calm page with the total in large type.");
  ASSERT_EQ(written["visualSurfaces"]["named"].size(), 2u);
  EXPECT_EQ(written["visualSurfaces"]["named"][0]["name"], "CartPage");
  EXPECT_EQ(written["worldRecon"]["designTropes"][0]["trope"], "confetti");
  EXPECT_EQ(written["worldRecon"]["hasUiSurface"], true);
}

TEST_F(MisePasses, AFailedRunResumesFromTheFirstPassItDidNotFinish) {
  answer(kTruth, kPageTruth);
  answer(kTropes, kTropeList);
  answer(kMockup, kVision);
  fail(kSurfaces, 401);
  stored::MisePrepRecord record;
  Result<MiseOutcome> failed = prepare(record);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("visual surfaces name: ", 0), 0u) << failed.error();
  EXPECT_TRUE(record.keeper1.has_value());
  EXPECT_TRUE(record.keeper4.has_value());
  EXPECT_TRUE(record.mockup_vision.present());
  EXPECT_FALSE(record.visual_surfaces.computed());
  EXPECT_FALSE(record.sealed_world.has_value());
  EXPECT_FALSE(std::filesystem::exists(artifacts() / "miseenplace.json"));

  answer(kSurfaces, kTwoSurfaces);
  Result<MiseOutcome> resumed = prepare(record);
  ASSERT_TRUE(resumed.ok()) << resumed.error();
  EXPECT_EQ(asked(kTruth), 1);
  EXPECT_EQ(asked(kTropes), 1);
  EXPECT_EQ(asked(kMockup), 1);
  EXPECT_EQ(asked(kSurfaces), 2);
  EXPECT_TRUE(std::filesystem::exists(artifacts() / "miseenplace.json"));
}

TEST_F(MisePasses, AFailedOutcomeTruthEndsTheRunAndFailedTropesCountAsNone) {
  fail(kTruth, 401);
  fail(kTropes, 401);
  stored::MisePrepRecord record;
  Result<MiseOutcome> failed = prepare(record);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind(std::string(kKeeper1FailedPrefix), 0), 0u) << failed.error();
  EXPECT_FALSE(record.keeper1.has_value());
  ASSERT_TRUE(record.keeper4.has_value());
  EXPECT_TRUE(record.keeper4->empty());

  answer(kTruth, kNoUiTruth);
  Result<MiseOutcome> resumed = prepare(record);
  ASSERT_TRUE(resumed.ok()) << resumed.error();
  EXPECT_EQ(asked(kTruth), 2);
  EXPECT_EQ(asked(kTropes), 1);
}

TEST_F(MisePasses, AnEmptyMockupLeftInTheRecordIsAskedAgainWhileTheMockupIsNeeded) {
  answer(kMockup, kVision);
  answer(kSurfaces, kTwoSurfaces);
  stored::MisePrepRecord record;
  record.keeper1 = records::WorldReconTruth{{"The total is right."}, true, "", "", ""};
  record.keeper4 = std::vector<records::DesignTropeEntry>();
  record.mockup_vision.set_none();
  Result<MiseOutcome> prepared = prepare(record);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(asked(kMockup), 1);
  EXPECT_TRUE(record.mockup_vision.present());
  EXPECT_EQ(prepared->first_open, "First open:\nA calm page with the total in large type.");
}

TEST_F(MisePasses, AStoredMockupIsUsedEvenWhenNoLongerNeeded) {
  answer(kSurfaces, kTwoSurfaces);
  stored::MisePrepRecord record;
  record.keeper1 = records::WorldReconTruth{{"The total is right."}, true, "", "", ""};
  record.keeper4 = std::vector<records::DesignTropeEntry>();
  record.mockup_vision.set(records::ProseOut{" A stored page. "});
  Result<MiseOutcome> prepared = prepare(record, /*has_sources=*/true);
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(asked(kMockup), 0);
  EXPECT_EQ(asked(kSurfaces), 1);
  EXPECT_EQ(prepared->first_open, "First open:\nA stored page.");
  EXPECT_TRUE(record.visual_surfaces.present());
}

TEST_F(MisePasses, AStopWhileTheKeepersWaitKeepsNoTropesAndEndsAsAFailedOutcomeTruth) {
  provider_.set_chooser([](const ProviderRequest&) { return ReplyScript().stall_before_head(); });
  runtime::CancellationToken stop;
  std::thread stopper([this, stop] {
    provider_.wait_for_chat_requests(2, std::chrono::seconds(30));
    stop.cancel();
  });
  stored::MisePrepRecord record;
  Result<MiseOutcome> stopped = prepare(record, false, stop);
  stopper.join();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), std::string(kKeeper1FailedPrefix) + "stopped");
  EXPECT_FALSE(record.keeper1.has_value());
  EXPECT_FALSE(record.keeper4.has_value()) << "a stopped design-tropes keeper is asked again next time";
}

TEST_F(MisePasses, AStoppedJobIsNotPrepared) {
  runtime::CancellationToken stop;
  stop.cancel();
  stored::MisePrepRecord record;
  Result<MiseOutcome> stopped = prepare(record, false, stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "stopped");
  EXPECT_EQ(asked_in_all(), 0);
  EXPECT_TRUE(wakes_.records().empty());
}

TEST_F(MisePasses, AnArtifactFailureKeepsEveryPassResult) {
  answer(kTruth, kNoUiTruth);
  answer(kTropes, kTropeList);
  const std::filesystem::path file = root_.path() / "not-a-folder";
  quorvex::testing::write_text(file, "x");
  stored::MisePrepRecord record;
  Result<MiseOutcome> failed = prepare(record, false, {}, file.string());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("roduzazed_mise artifact mkdir: ", 0), 0u) << failed.error();
  EXPECT_TRUE(record.sealed_world.has_value());
  EXPECT_TRUE(record.funnel.has_value());
  Result<MiseOutcome> written = prepare(record);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(asked_in_all(), 2);
}

}  // namespace mise_passes_cases
}  // namespace quorvex::orchestrator::mise::testing
