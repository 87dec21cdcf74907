#include "records/replies/preparation_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

template <class T>
std::string error_of(const Result<T>& result) {
  return result.ok() ? std::string("(read)") : result.error();
}

TEST(WorldReconTruth, Reads) {
  for (const Json& empty : {Json::object(), Json::array()}) {
    auto truth = read_keeper1_out(empty);
    ASSERT_TRUE(truth.ok());
    EXPECT_TRUE(truth->what_should_be_true.empty());
    EXPECT_FALSE(truth->has_ui_surface);
    EXPECT_EQ(truth->walk_away_with + truth->must_do + truth->can_stop_them, "");
  }
  auto prefix = read_keeper1_out(Json::array({Json::array({"a", "b"}), true}));
  ASSERT_TRUE(prefix.ok());
  EXPECT_EQ(prefix->what_should_be_true, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(prefix->has_ui_surface);
}

TEST(Keeper4Out, ReadsEntriesInEitherForm) {
  auto tropes = read_keeper4_out(Json::parse(R"({"designTropesToAvoid": [{"trope": "a"}, ["b", "c"]]})"));
  ASSERT_TRUE(tropes.ok());
  ASSERT_EQ(tropes->design_tropes_to_avoid.size(), 2u);
  EXPECT_EQ(tropes->design_tropes_to_avoid[0].trope, "a");
  EXPECT_EQ(tropes->design_tropes_to_avoid[0].why_bad, "");
  EXPECT_EQ(tropes->design_tropes_to_avoid[1].trope, "b");
  EXPECT_EQ(tropes->design_tropes_to_avoid[1].why_bad, "c");
}

TEST(VisualSurfaces, RoleFillsResponsibilities) {
  auto surface = read_visual_surface_name(Json{{"name", "B"}, {"role", "r"}});
  ASSERT_TRUE(surface.ok());
  EXPECT_EQ(surface->responsibilities, "r");
  auto bare = read_visual_surface_name(Json::array({"Board"}));
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->name, "Board");
  EXPECT_EQ(bare->responsibilities, "");
  for (const Json& none : {Json::object(), Json{{"surfaces", Json::array()}}}) {
    auto out = read_visual_surfaces_name_out(none);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->surfaces.empty());
  }
}

TEST(ProseOut, Reads) {
  auto prose = read_prose_out(Json{{"body", "tour"}, {"Body", "x"}, {"extra", 1}});
  ASSERT_TRUE(prose.ok());
  EXPECT_EQ(prose->body, "tour");
  auto array = read_prose_out(Json::array({"tour"}));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->body, "tour");
}

TEST(PreparationReplies, ErrorTexts) {
  struct Case {
    std::string outcome;
    std::string error;
  };
  const Case cases[] = {
      {error_of(read_keeper1_out(Json::array({"a"}))), "invalid type: string \"a\", expected a sequence"},
      {error_of(read_keeper1_out(Json{{"whatShouldBeTrue", "one truth"}})),
       "invalid type: string \"one truth\", expected a sequence"},
      {error_of(read_keeper1_out(Json{{"hasUiSurface", nullptr}})), "invalid type: null, expected a boolean"},
      {error_of(read_keeper1_out(Json{{"hasUiSurface", "yes"}})), "invalid type: string \"yes\", expected a boolean"},
      {error_of(read_keeper1_out(Json{{"whatShouldBeTrue", {"a", 1}}})), "invalid type: integer `1`, expected a string"},
      {error_of(read_keeper4_out(Json::parse(R"({"designTropesToAvoid": [{"whyBad": "x"}]})"))),
       "missing field `trope`"},
      {error_of(read_keeper4_out(Json::parse(R"({"designTropesToAvoid": [[]]})"))),
       "invalid length 0, expected struct DesignTropeEntry with 2 elements"},
      {error_of(read_keeper4_out(Json::parse(R"({"designTropesToAvoid": ["a"]})"))),
       "invalid type: string \"a\", expected struct DesignTropeEntry"},
      {error_of(read_visual_surface_name(Json{{"name", "B"}, {"responsibilities", "a"}, {"role", "r"}})),
       "duplicate field `responsibilities`"},
      {error_of(read_visual_surface_name(Json{{"role", "r"}})), "missing field `name`"},
      {error_of(read_visual_surfaces_name_out(Json{{"surfaces", Json::object()}})),
       "invalid type: map, expected a sequence"},
      {error_of(read_prose_out(Json::object())), "missing field `body`"},
      {error_of(read_prose_out(Json{{"Body", "x"}})), "missing field `body`"},
      {error_of(read_prose_out(Json::array())), "invalid length 0, expected struct ProseOut with 1 element"},
      {error_of(read_prose_out(Json::array({"a", "b"}))), "invalid length 2, expected fewer elements in array"},
      {error_of(read_keeper1_out(3.5)), "invalid type: floating point `3.5`, expected struct Keeper1Out"},
      // In the text form `role` after `responsibilities` is the same repeated field.
      {error_of(read_from_text<VisualSurfaceName>(R"({"name":"B","role":"r","responsibilities":"a"})")),
       "duplicate field `responsibilities` at line 1 column 41"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.error);
}

TEST(PreparationReplies, StructuredReplies) {
  const std::string surfaces = R"({"surfaces": [{"name": "Board", "role": "the grid"}, ["Inbox"]]})";
  for (const std::string& candidate : {surfaces, "```JSON\n" + surfaces + "\n```", "<think>two</think> " + surfaces,
                                       "Surfaces:\n" + surfaces + "\nThat is all.", Json(surfaces).dump()}) {
    auto out = read_visual_surfaces_name_out_reply(candidate);
    ASSERT_TRUE(out.ok()) << candidate << " -> " << out.error();
    ASSERT_EQ(out->surfaces.size(), 2u);
    EXPECT_EQ(out->surfaces[0].responsibilities, "the grid");
    EXPECT_EQ(out->surfaces[1].name, "Inbox");
  }
  auto prose = read_prose_out_reply("```json\n{\"body\": \"The user opens the app.\"}\n```");
  ASSERT_TRUE(prose.ok());
  EXPECT_EQ(prose->body, "The user opens the app.");
  EXPECT_EQ(read_prose_out_reply("Here: {\"text\": \"x\"}").error(), "missing field `body`");
  auto truth = read_keeper1_out_reply("<think>x</think>{\"whatShouldBeTrue\": [\"t\"], \"hasUiSurface\": true}");
  ASSERT_TRUE(truth.ok());
  EXPECT_TRUE(truth->has_ui_surface);
  auto tropes = read_keeper4_out_reply("{\"designTropesToAvoid\": []}");
  ASSERT_TRUE(tropes.ok());
  EXPECT_TRUE(tropes->design_tropes_to_avoid.empty());
}

}  // namespace
}  // namespace quorvex::records
