#include "orchestrator/driver/driver_prompts.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::orchestrator {
namespace {

TEST(DriverPromptsTest, RolePromptVariantsHaveTheirSizes) {
  struct Case {
    bool current_versions;
    bool read_tools;
    std::size_t bytes;
  };
  for (const Case& c : {Case{false, false, 4544}, Case{true, false, 4743}, Case{false, true, 4966},
                        Case{true, true, 5165}}) {
    const std::string prompt = driver_role_prompt(c.current_versions, c.read_tools);
    EXPECT_EQ(prompt.size(), c.bytes) << c.current_versions << c.read_tools;
    EXPECT_FALSE(prompt.ends_with('\n'));
    EXPECT_TRUE(prompt.starts_with("You are the human's Roduzazed.\nYou are the HUMAN proxy"));
    EXPECT_EQ(prompt.find("Current Versions is ALWAYS UP TO DATE") != std::string::npos, c.current_versions);
    EXPECT_EQ(prompt.find("\nCURRENT VERSIONS at the top are guaranteed current \u2014 do not re-inspect those "
                          "paths.\n") != std::string::npos,
              c.current_versions);
    EXPECT_EQ(prompt.find("call research_codebase with those questions \u2014 each question") != std::string::npos,
              c.read_tools);
  }
}

TEST(DriverPromptsTest, RolePromptLinesAreInOrder) {
  const std::string prompt = driver_role_prompt(true, true);
  const std::string threshold =
      "\n\n--- Implementation Threshold ---\nCapture only the minimum understanding needed to decide the next "
      "mutation.\nStay focused on the task at hand and its immediate blast radius.\nCURRENT VERSIONS at the top are "
      "guaranteed current \u2014 do not re-inspect those paths.\nFor looking up a couple files, call inspect_file "
      "(and search_repo for literal discovery). Prefer one inspect_file with every needed path together rather than "
      "one-by-one.\nIf you want specific questions answered from the workspace that need multi-file research "
      "(roughly 3+ files), call research_codebase with those questions \u2014 each question runs a parallel "
      "WorkspaceResearchAgent; they return with their answers together.\nWhen that minimum is in hand, send the "
      "coding agent the next step \u2014 or mark_outcome_as_fully_delivered if no mutation remains.\n\n";
  EXPECT_NE(prompt.find(threshold), std::string::npos);
  EXPECT_TRUE(prompt.ends_with(
      "\n\nWhen the Outcome Intent is fully delivered and no further mutations are required, close with "
      "mark_outcome_as_fully_delivered and your summary. Do not mark as fully delivered until the outcome intent has "
      "actually been fully delivered. You are the last line of defense against AI slop and poor implementation."));
}

TEST(DriverPromptsTest, ToolsGuidanceVariants) {
  const std::string without = driver_tools_guidance(false);
  const std::string with = driver_tools_guidance(true);
  EXPECT_EQ(without.size(), 1098U);
  EXPECT_EQ(with.size(), 1687U);
  EXPECT_TRUE(without.starts_with("AVAILABLE TOOLS\n\ntool_choice is required. A tool choice is REQUIRED on every "
                                  "turn.\n\n"));
  EXPECT_TRUE(without.ends_with(
      "seated last), and instructions_to_coding_agent_this_turn (prose; you do not write code).\n\n"
      "- files_to_pass_coding_agent_this_turn: existing_files_to_edit + new_files_to_create + "
      "instructions_to_coding_agent_this_turn (next mutation only; new paths written empty and seated last; prose "
      "guidance; you do not write code)\n"
      "- mark_outcome_as_fully_delivered: Outcome Intent delivered; no further mutations; summary is what was "
      "delivered (ends the job; ignored if files_to_pass handoff is in the same turn)\n"
      "- blocked: need a human decision; blocker + summary (ends the job as undeliverable)"));
  EXPECT_NE(with.find("\n\nRESEARCH vs LOOKUP:\nFor looking up a couple files, call inspect_file (and search_repo "
                      "for literal discovery).\nIf you want specific questions answered from the workspace that need "
                      "multi-file research (roughly 3+ files), call research_codebase with those questions; each "
                      "question runs a parallel WorkspaceResearchAgent; they return with their answers together.\n\n- "
                      "files_to_pass_coding_agent_this_turn:"),
            std::string::npos);
  EXPECT_NE(with.find("you do not write code)\n- inspect_file: seal a couple known paths not already in CURRENT "
                      "VERSIONS\n- search_repo: literal string locator map\n- research_codebase: specific multi-file "
                      "questions \u2192 parallel WorkspaceResearchAgents; answers return together\n- "
                      "mark_outcome_as_fully_delivered:"),
            std::string::npos);
}

TEST(DriverPromptsTest, SkillsText) {
  EXPECT_FALSE(driver_skills_text({}).has_value());
  const std::vector<std::pair<std::string, std::string>> one = {{"polish.md", "  Keep it tight.\n "}};
  EXPECT_EQ(driver_skills_text(one),
            "SKILLS \u2014 apply these standards while driving the work:\n\n\n--- Skill: polish.md ---\nKeep it tight."
            "\n--- End skill: polish.md ---");
  const std::vector<std::pair<std::string, std::string>> two = {{" a ", "x"}, {"b", "y"}};
  EXPECT_EQ(driver_skills_text(two),
            "SKILLS \u2014 apply these standards while driving the work:\n\n\n--- Skill:  a  ---\nx\n--- End skill:  a  "
            "---\n\n--- Skill: b ---\ny\n--- End skill: b ---");
}

}  // namespace
}  // namespace quorvex::orchestrator
