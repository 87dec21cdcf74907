// The visual surfaces pass: its prompt and schema, the surfaces it keeps and renders, the request and
// the wake record of its call, and a reply naming no surface asked again.
#include "orchestrator/mise/visual_surfaces.h"

#include <gtest/gtest.h>

#include "orchestrator/mise/mise_pass_fixture.h"

namespace quorvex::orchestrator::mise::visual_surfaces_test {
namespace {

using quorvex::testing::ReplyScript;
using records::VisualSurfaceName;
using records::VisualSurfacesNameOut;

TEST(VisualSurfacesPrompt, NamesTheProductAndItsVision) {
  EXPECT_EQ(build_visual_surfaces_prompt(" A habit tracker ", {" streaks survive ", " ", "history"}, "\n A calm page. \n"),
            "Imagine you are looking at the finished product described by this outcome intent, mockup vision, and "
            "list of things that must be true.\n\nName the distinct visual surfaces that must exist as PascalCase "
            "extensionless filenames and describe what responsibilities from the mockup vision they are responsible "
            "for.\n\nOUTCOME INTENT:\nA habit tracker\nMOCKUP VISION:\nA calm page.\nWHAT MUST BE TRUE:\n"
            "- streaks survive\n- history");
  EXPECT_EQ(build_surfaces_schema().dump(),
            R"({"additionalProperties":false,"properties":{"surfaces":{"items":{"additionalProperties":false,)"
            R"("properties":{"name":{"type":"string"},"responsibilities":{"description":"What from the mockup )"
            R"(vision this surface is responsible for","type":"string"}},"required":["name","responsibilities"],)"
            R"("type":"object"},"type":"array"}},"required":["surfaces"],"type":"object"})");
}

TEST(VisualSurfacesList, KeepsNamedSurfacesTrimmedInReplyOrder) {
  struct Case {
    std::vector<VisualSurfaceName> reply;
    std::vector<VisualSurfaceName> named;  // empty: the empty-list error
    std::string rendered;
  };
  const Case cases[] = {
      {{{" TodayView ", " shows today's habits "}, {"  ", "dropped"}, {"HistorySheet", "  "}},
       {{"TodayView", "shows today's habits"}, {"HistorySheet", ""}},
       "Surfaces to build:\n- TodayView \u2014 shows today's habits\n- HistorySheet"},
      {{}, {}, ""},
      {{{" ", "a"}, {"\t", "b"}}, {}, ""},
  };
  for (const Case& c : cases) {
    Result<std::vector<VisualSurfaceName>> named = named_surfaces(VisualSurfacesNameOut{c.reply});
    if (c.named.empty()) {
      ASSERT_FALSE(named.ok());
      EXPECT_EQ(named.error(), "visual surfaces name: empty list");
    } else {
      ASSERT_TRUE(named.ok()) << named.error();
      ASSERT_EQ(named->size(), c.named.size());
      for (std::size_t i = 0; i < c.named.size(); ++i) {
        EXPECT_EQ((*named)[i].name, c.named[i].name);
        EXPECT_EQ((*named)[i].responsibilities, c.named[i].responsibilities);
      }
    }
    EXPECT_EQ(render_surfaces_to_build(c.reply), c.rendered);
  }
}

class VisualSurfacesPassTest : public testing::MisePassTest {
 protected:
  Result<std::vector<VisualSurfaceName>> pass() {
    MiseCallContext made = context();
    return run<Result<std::vector<VisualSurfaceName>>>(
        [made] { return run_visual_surfaces_pass("A habit tracker", {"streaks survive"}, "A calm page.", made); });
  }
};

TEST_F(VisualSurfacesPassTest, SendsTheNamingRequestAndFilesOneRecord) {
  const std::string reply =
      R"({"surfaces":[{"name":"TodayView","responsibilities":"today's habits"},{"name":" HistorySheet ","role":"past weeks"}]})";
  provider_.enqueue(tool_reply("roduzazed_mise_visual_surfaces_name", reply));
  Result<std::vector<VisualSurfaceName>> surfaces = pass();
  ASSERT_TRUE(surfaces.ok()) << surfaces.error();
  ASSERT_EQ(surfaces->size(), 2u);
  EXPECT_EQ((*surfaces)[1].name, "HistorySheet");
  EXPECT_EQ((*surfaces)[1].responsibilities, "past weeks");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.4);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "roduzazed_mise_visual_surfaces_name");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], build_surfaces_schema());
  EXPECT_EQ(body["messages"][0]["content"],
            build_visual_surfaces_prompt("A habit tracker", {"streaks survive"}, "A calm page."));

  const auto wakes = wakes_.records();
  ASSERT_EQ(wakes.size(), 1u);
  EXPECT_EQ(wakes[0].actor, "visual_surfaces_name");
  EXPECT_EQ(wakes[0].result, "ok");
  EXPECT_EQ(wakes[0].raw_structured_content, reply);
  ASSERT_TRUE(wakes[0].structured_output.has_value());
  EXPECT_EQ(wakes[0].structured_output->dump(),
            R"({"surfaces":[{"name":"TodayView","responsibilities":"today's habits"},)"
            R"({"name":" HistorySheet ","responsibilities":"past weeks"}]})");
}

TEST_F(VisualSurfacesPassTest, AReplyNamingNoSurfaceIsAskedAgain) {
  provider_.enqueue(tool_reply("roduzazed_mise_visual_surfaces_name", R"({"surfaces":[]})"));
  provider_.enqueue(tool_reply("roduzazed_mise_visual_surfaces_name", R"({"surfaces":[{"name":" ","responsibilities":"x"}]})"));
  provider_.enqueue(tool_reply("roduzazed_mise_visual_surfaces_name", R"({"surfaces":[{"name":"TodayView","responsibilities":""}]})"));
  Result<std::vector<VisualSurfaceName>> surfaces = pass();
  ASSERT_TRUE(surfaces.ok()) << surfaces.error();
  ASSERT_EQ(surfaces->size(), 1u);
  EXPECT_EQ((*surfaces)[0].responsibilities, "");
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  ASSERT_EQ(wakes_.records().size(), 1u);
  EXPECT_EQ(wakes_.records()[0].result, "ok");

  for (int i = 0; i < 3; ++i) provider_.enqueue(tool_reply("roduzazed_mise_visual_surfaces_name", R"({"surfaces":[]})"));
  Result<std::vector<VisualSurfaceName>> failed = pass();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(),
            "visual surfaces name: invalid structured output: empty list (15 bytes) (finish_reason=tool_calls)");
  ASSERT_EQ(wakes_.records().size(), 2u);
  EXPECT_EQ(wakes_.records()[1].result, "failed");
  EXPECT_EQ(wakes_.records()[1].error, std::optional<std::string>(failed.error()));
}

}  // namespace
}  // namespace quorvex::orchestrator::mise::visual_surfaces_test
