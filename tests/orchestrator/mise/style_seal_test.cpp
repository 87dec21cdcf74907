// The sealed style world and the funnel note: the seal text, which map the seal holds (the rebuilt
// one only for a workspace with sources), a seal made once per preparation record, and the note.
#include "orchestrator/mise/style_seal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "runtime/run_task.h"

namespace quorvex::orchestrator::mise::style_seal_test {
namespace {

namespace stored = records::stored;

records::WorldReconTruth truth() {
  records::WorldReconTruth made;
  made.what_should_be_true = {" streaks survive a missed day ", " "};
  made.has_ui_surface = true;
  made.walk_away_with = " a kept habit ";
  made.must_do = "tick today";
  made.can_stop_them = "";
  return made;
}

TEST(SealText, NamesTheTaskAndWhatTheWorldSaid) {
  stored::WorldRecon world;
  world.what_should_be_true = {" streaks survive a missed day ", " "};
  world.walk_away_with = " a kept habit ";
  world.must_do = "tick today";
  world.design_tropes = {{" glow buttons ", " generic "}, {"confetti", ""}, {" ", "no trope"}};
  EXPECT_EQ(build_seal_text("A habit tracker", world),
            "SEALED INTENT:\nA habit tracker\nWALK AWAY WITH: a kept habit\nMUST DO: tick today\n"
            "WHAT MUST BE TRUE:\n- streaks survive a missed day\nTROPES TO AVOID:\n- glow buttons \u2014 generic\n"
            "- confetti");
  EXPECT_EQ(build_seal_text("Notes", stored::WorldRecon{}), "SEALED INTENT:\nNotes");
}

class StyleSealTest : public ::testing::Test {
 protected:
  struct Rebuild {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::string> asked_for = std::make_shared<std::string>();
    MapRebuild function(Result<std::string> answer) const {
      return [calls = calls, asked_for = asked_for, answer](std::string text,
                                                            runtime::CancellationToken) -> runtime::Task<Result<std::string>> {
        ++*calls;
        *asked_for = text;
        co_return answer;
      };
    }
  };

  Result<stored::SealedStyleWorld> seal(stored::MisePrepRecord& record, std::string vision, bool sources,
                                        std::optional<MapRebuild> rebuild) {
    return runtime::testing::run_task<Result<stored::SealedStyleWorld>>(runtime_, [&] {
      return seal_style_world(record, "  A habit tracker ", vision, "\n  WORKSPACE MAP\n", sources, rebuild,
                              runtime::CancellationToken{});
    });
  }

  runtime::Runtime runtime_;
};

TEST_F(StyleSealTest, TheMapIsRebuiltOnlyForAWorkspaceWithSources) {
  struct Case {
    bool sources;
    Result<std::string> rebuilt;
    std::string vision;
    int rebuilds;
    std::string map_text;
    std::string seal_tail;  // what follows the builder's text
  };
  const Case cases[] = {
      {false, std::string("REBUILT"), "", 0, "WORKSPACE MAP", ""},
      {true, Err(std::string("Salience map rebuild returned an empty workspace map.")), " \n", 1, "WORKSPACE MAP", ""},
      {true, std::string(" \n "), "", 1, "WORKSPACE MAP", ""},
      {true, std::string("\n\nREBUILT MAP\n"), "  A calm page.\nTodayView shows today  ", 1, "REBUILT MAP",
       "\nA calm page.\nTodayView shows today"},
  };
  for (const Case& c : cases) {
    stored::MisePrepRecord record;
    record.keeper1 = truth();
    record.keeper4 = std::vector<records::DesignTropeEntry>{{"glow buttons", "generic"}};
    Rebuild rebuild;
    Result<stored::SealedStyleWorld> sealed = seal(record, c.vision, c.sources, rebuild.function(c.rebuilt));
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    const std::string builder = build_seal_text("A habit tracker", sealed->world);
    EXPECT_EQ(sealed->seal_text, builder + c.seal_tail);
    EXPECT_EQ(sealed->map_text, c.map_text);
    EXPECT_EQ(rebuild.calls->load(), c.rebuilds);
    if (c.rebuilds == 1) {
      EXPECT_EQ(*rebuild.asked_for, sealed->seal_text);
    }
    EXPECT_EQ(sealed->world.what_should_be_true, truth().what_should_be_true);
    ASSERT_EQ(sealed->world.design_tropes.size(), 1u);
    EXPECT_EQ(sealed->world.modifying_existing, c.sources);
    EXPECT_EQ(sealed->world.building_new_in_empty_repo, !c.sources);
    EXPECT_EQ(sealed->world.mock_needed, !c.sources);
    ASSERT_TRUE(record.sealed_world.has_value());
    EXPECT_EQ(record.sealed_world->seal_text, sealed->seal_text);
  }
}

TEST_F(StyleSealTest, ASealAndAFunnelNoteAreMadeOncePerRecord) {
  stored::MisePrepRecord record;
  EXPECT_EQ(seal(record, "", false, std::nullopt).error(), "seal_style_world requires Keeper 1");
  EXPECT_FALSE(record.sealed_world.has_value());

  record.keeper1 = truth();
  Rebuild first;
  ASSERT_TRUE(seal(record, "first vision", true, first.function(std::string("MAP ONE"))).ok());
  Rebuild second;
  Result<stored::SealedStyleWorld> again = seal(record, "other vision", true, second.function(std::string("MAP TWO")));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->map_text, "MAP ONE");
  EXPECT_TRUE(again->seal_text.ends_with("\nfirst vision")) << again->seal_text;
  EXPECT_EQ(second.calls->load(), 0);

  const stored::Funnel noted = note_funnel(record);
  ASSERT_TRUE(std::holds_alternative<stored::FunnelSkipped>(noted));
  EXPECT_EQ(std::get<stored::FunnelSkipped>(noted).reason,
            "funnel disabled \u2014 sealed intent (first-open mockup) is the handoff; Roduzazed owns decomposition");
  EXPECT_EQ(std::get<stored::FunnelSkipped>(noted).reason.size(), 98u);
  ASSERT_TRUE(record.funnel.has_value());

  stored::MisePrepRecord ran;
  stored::FunnelRan kept;
  kept.classification.nouns = {"habit"};
  ran.funnel = stored::Funnel(kept);
  EXPECT_TRUE(std::holds_alternative<stored::FunnelRan>(note_funnel(ran)));
}

}  // namespace
}  // namespace quorvex::orchestrator::mise::style_seal_test
