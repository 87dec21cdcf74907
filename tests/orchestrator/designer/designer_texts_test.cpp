// The fixed texts of a designer job: the two mandates, the messages built from them and the
// Designer's two tools with the tool choice that lets it pick either.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orchestrator/designer/designer_texts.h"

namespace quorvex::orchestrator::designer {
namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Every line feed is part of a CR LF pair.
bool only_crlf_breaks(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

TEST(DesignerTexts, CoderMandateIsTheFixedText) {
  EXPECT_EQ(kCoderMandate.size(), 1510u);
  EXPECT_EQ(count_of(kCoderMandate, "\r\n"), 27u);
  EXPECT_TRUE(only_crlf_breaks(kCoderMandate));
  EXPECT_TRUE(kCoderMandate.starts_with("# Coder \xE2\x80\x94 agent mandate\r\n\r\nYou are the Coder."));
  EXPECT_TRUE(kCoderMandate.ends_with("\r\n\r\nShip the iteration now.\r\n"));
  EXPECT_NE(kCoderMandate.find("\r\n## The fight is the binding\r\n"), std::string_view::npos);
}

TEST(DesignerTexts, DesignerMandateOpensAndClosesAsFixed) {
  EXPECT_TRUE(only_crlf_breaks(kDesignerMandate));
  EXPECT_EQ(count_of(kDesignerMandate, "\r\n"), 58u);  // 59 lines, none after the last
  EXPECT_TRUE(kDesignerMandate.starts_with(
      "# Designer \xE2\x80\x94 agent mandate\r\n\r\nYou are the Designer. You are one of two agents fighting over "
      "the same surface. Your mandate is fixed; it does not change per task.\r\n\r\n## Your mandate\r\n"));
  EXPECT_TRUE(kDesignerMandate.ends_with(
      "Call `issue_design_challenge` with the challenge: the findings, the proposed stance, and what must change. "
      "When the checks pass against the live surface, call `mark_design_signed_off`."));
  for (const char* section : {"\r\n## Layer 1 \xE2\x80\x94 the structural gate (run first, every turn)\r\n",
                              "\r\n## Layer 2 \xE2\x80\x94 the five glance questions\r\n",
                              "\r\n## Layer 3 \xE2\x80\x94 the design checks audit\r\n", "\r\n## Hard sign-off\r\n",
                              "\r\n## Refusals\r\n"})
    EXPECT_NE(kDesignerMandate.find(section), std::string_view::npos) << section;
  EXPECT_NE(kDesignerMandate.find("A wrong structure decorated with a hundred improvements is still the wrong "
                                  "structure."),
            std::string_view::npos);
}

TEST(DesignerTexts, UserMessageNamesTheBriefFirstThenTheLastChallenge) {
  EXPECT_EQ(designer_user_message(true, "A pricing page", "ignored"),
            "Begin the design fight. The WHAT: A pricing page");
  EXPECT_EQ(designer_user_message(false, "ignored", "Cut the second CTA."),
            "Re-look the live surface against the design system. The Coder has shipped an iteration. Run the three "
            "layers against what is now on the surface. Last challenge: Cut the second CTA.");
}

TEST(DesignerTexts, CoderMessageCarriesTheChallengeUntrimmed) {
  EXPECT_EQ(coder_message("  Cut the second CTA.\n"),
            std::string(kCoderMandate) +
                "\n\n---\n\nThe Designer has challenged your last iteration. Answer each finding by iterating or "
                "defending. Ship the iteration now.\n\nDesigner challenge:\n  Cut the second CTA.\n");
}

TEST(DesignerTexts, ToolsAreTheChallengeAndTheSignOff) {
  const Json expected = Json::parse(R"([
    {"type": "function", "function": {
      "name": "issue_design_challenge",
      "description": "Issue the design challenge to the Coder. Returns findings, proposed stance, and what must change.",
      "parameters": {"type": "object", "additionalProperties": false,
        "required": ["findings", "proposed_stance", "must_change"],
        "properties": {
          "findings": {"type": "string", "description": "Concrete drifts found against the live surface, one per line."},
          "proposed_stance": {"type": "string", "description": "The stance this surface should hold."},
          "must_change": {"type": "string", "description": "The specific changes the Coder must make."}}}}},
    {"type": "function", "function": {
      "name": "mark_design_signed_off",
      "description": "Sign off: the checks pass against the live surface and the design system MD is coherent. Ends the fight.",
      "parameters": {"type": "object", "additionalProperties": false, "required": ["summary"],
        "properties": {"summary": {"type": "string", "description": "One-sentence summary of the delivered design system."}}}}}
  ])");
  EXPECT_EQ(Json(build_designer_tools()), expected);
}

TEST(DesignerTexts, ToolChoiceLetsTheDesignerPickEitherTool) {
  // A forced challenge would leave no way to sign off.
  EXPECT_EQ(designer_tool_choice(), Json("required"));
}

TEST(DesignerTexts, LiveJobRefusalNamesTheJob) {
  EXPECT_EQ(live_job_refusal("job-7"), "This chat already has a live job (job-7).");
}

}  // namespace
}  // namespace quorvex::orchestrator::designer
