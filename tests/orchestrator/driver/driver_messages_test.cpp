#include "orchestrator/driver/driver_messages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "llm/context_slot_messages.h"
#include "orchestrator/driver/architecture_receipt.h"
#include "orchestrator/driver/driver_prompts.h"
#include "orchestrator/driver/driver_read_tools.h"
#include "records/record_json.h"
#include "records/stored/verification_receipts.h"

namespace quorvex::orchestrator {
namespace {

// The receipt of a build check that could not run, as the turn's seal writes it.
Json failed_build_receipt() {
  records::BuildCheckReceipt receipt;
  receipt.status = "failed";
  receipt.command = receipt.label = "npm run build";
  receipt.ecosystem = "node";
  receipt.cwd = ".";
  receipt.summary = "Automatic build check failed.";
  receipt.detail = "spawn failed";
  return records::to_json_value(receipt);
}

OrchestratorBrief a_brief() {
  OrchestratorBrief brief;
  brief.project_folder = " /work/app ";
  brief.outcome_intent = " a todo app ";
  brief.notes_for_coding_agent_supervisor = "  ";
  return brief;
}

struct Seen {
  std::string role;
  std::string content;
  bool cache = false;
  std::optional<std::uint8_t> slot;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<Seen> out;
  for (const auto& message : messages) {
    out.push_back({message.role, message.content, message.cache_ephemeral, message.context_slot});
  }
  return out;
}

TEST(DriverMessagesTest, BriefText) {
  EXPECT_EQ(driver_brief_text(a_brief()),
            "Outcome Intent: a todo app\n\nProject folder (only folder the coding agent can access; results land "
            "here): /work/app\nNotes for you to decide whether or not to share with the agent: (none)\n\nThe coding "
            "agent only sees what you send as chat messages and the files you nominate this turn.\nYou are ultimately "
            "responsible for this outcome being delivered. You own the final review of quality matching Outcome "
            "Intent.\nYou do not write code. If there are no more mutations to make, and you have personally "
            "validated the Outcome_Intent has been delivered, respond ONLY with the mark_outcome_as_fully_delivered "
            "tool.");
  OrchestratorBrief with_notes = a_brief();
  with_notes.notes_for_coding_agent_supervisor = " use vite ";
  EXPECT_NE(driver_brief_text(with_notes).find("\nNotes for you to decide whether or not to share with the agent: use "
                                               "vite\n"),
            std::string::npos);
}

TEST(DriverMessagesTest, SystemTextVariants) {
  OrchestratorSession session;
  EXPECT_EQ(driver_system_text(a_brief(), session, std::nullopt),
            driver_role_prompt(false, true) + "\n\n" + driver_tools_guidance(true));
  PrepReceipt empty_repo;
  empty_repo.building_new_in_empty_repo = true;
  EXPECT_EQ(driver_system_text(a_brief(), session, empty_repo),
            driver_role_prompt(false, false) + "\n\n" + driver_tools_guidance(false));
  session.latest_current_versions_content = " text ";
  session.turns.push_back({"user", " first message ", std::nullopt});
  EXPECT_EQ(driver_system_text(a_brief(), session, empty_repo),
            driver_role_prompt(true, true) + "\n\n" + driver_tools_guidance(true));
  OrchestratorBrief own = a_brief();
  own.system = "  my own system  ";
  EXPECT_EQ(driver_system_text(own, session, empty_repo), "my own system");
}

TEST(DriverMessagesTest, ReadToolsRule) {
  OrchestratorSession session;
  PrepReceipt prep;
  EXPECT_FALSE(read_tools_enabled(session, prep));
  prep.workspace_had_source_files = true;
  EXPECT_TRUE(read_tools_enabled(session, prep));
  prep.building_new_in_empty_repo = true;
  EXPECT_FALSE(read_tools_enabled(session, prep));
  session.turns = {{"assistant", "reply", std::nullopt}, {" user ", "   ", std::nullopt}};
  EXPECT_FALSE(read_tools_enabled(session, prep));
  session.turns.push_back({" user ", "go", std::nullopt});
  EXPECT_TRUE(read_tools_enabled(session, prep));
}

TEST(DriverMessagesTest, DisplayEntityBlockAndReconAnswers) {
  PrepReceipt prep;
  prep.schema_paths = {"  ", ""};
  EXPECT_EQ(display_entity_block(prep), "");
  prep.mock_needed = true;
  EXPECT_EQ(display_entity_block(prep),
            "First open:\nFirst open requires seed so the outcome is observable without live credentials.\nWhen live "
            "API keys are not available, the product must load seed matching those entities by default. An empty "
            "live response is not first-open delivery.");
  prep.schema_paths = {" src/types/todo.ts ", "/src/types/user.ts"};
  prep.mock_needed_reason = " Seed three todos. ";
  prep.minimum_inputs_or_data = {" ", "three todos"};
  EXPECT_EQ(display_entity_block(prep),
            "Display entities:\nCURRENT VERSIONS holds the on-screen entity contracts:\n- /src/types/todo.ts\n- "
            "/src/types/user.ts\nEach file is the fields the UI binds. Build the surface from those entities.\nSeed "
            "three todos.\nWhen live API keys are not available, the product must load seed matching those entities "
            "by default. An empty live response is not first-open delivery.\nMinimum at first open:\n- three todos");
  prep.mock_needed = false;
  prep.schema_paths = {"a.ts"};
  EXPECT_EQ(display_entity_block(prep),
            "Display entities:\nCURRENT VERSIONS holds the on-screen entity contracts:\n- /a.ts\nEach file is the "
            "fields the UI binds. Build the surface from those entities.\nMinimum at first open:\n- three todos");

  const std::string start = "\u2501\u2501\u2501 RECON RESEARCH ANSWERS \u2501\u2501\u2501";
  const std::string end = "\u2501\u2501\u2501 END RECON RESEARCH ANSWERS \u2501\u2501\u2501";
  EXPECT_EQ(start.size(), 42U);
  EXPECT_EQ(end.size(), 46U);
  EXPECT_EQ(recon_answers_text(" " + start + "\nthe answer\n" + end + " "), "the answer");
  EXPECT_EQ(recon_answers_text(start + start + end + end), "");
  EXPECT_EQ(recon_answers_text("plain answers " + end), "plain answers");
  EXPECT_EQ(recon_answers_text("   "), "");
}

TEST(DriverMessagesTest, BuildsTheListInCanonicalOrder) {
  OrchestratorBrief brief = a_brief();
  brief.resolved_skills = {{"polish.md", "tight"}};
  OrchestratorSession session;
  session.latest_current_versions_content = "  CV TEXT  ";
  session.latest_verification_receipts = {failed_build_receipt()};
  session.verification_close_challenge_issued = true;
  session.turns = {{"user", "  build the list ", "a"}, {"assistant", " done it ", "a"}, {"user", "  ", std::nullopt},
                   {"other", "odd", std::nullopt}};
  PrepReceipt prep;
  prep.workspace_had_source_files = true;
  prep.polish_directives = " polish ";
  prep.mockup_vision = "  ";
  prep.visual_surfaces = "surfaces";
  prep.recon_research_answers = "answers";
  prep.mock_needed = true;
  prep.responsibilities_map = " map ";
  prep.current_world_state = " tree ";

  const std::vector<Seen> expected = {
      {"system", "CV TEXT", true, llm::kCurrentVersionsSlot},
      {"system", driver_system_text(brief, session, prep), false, std::nullopt},
      {"system", "polish", false, std::nullopt},
      {"system", "surfaces", false, std::nullopt},
      {"system", "answers", false, std::nullopt},
      {"system", display_entity_block(prep), false, std::nullopt},
      {"system", *driver_skills_text(brief.resolved_skills), false, std::nullopt},
      {"system", driver_brief_text(brief), false, std::nullopt},
      {"system", "map", false, std::nullopt},
      {"system", "tree", false, std::nullopt},
      {"system", *render_architecture_receipt(session.latest_verification_receipts), false, std::nullopt},
      {"system", *render_close_challenge(session.latest_verification_receipts), false, std::nullopt},
      {"assistant", "build the list", false, std::nullopt},
      {"user", "Returned:\ndone it", false, std::nullopt},
      {"assistant", "odd", false, std::nullopt},
  };
  EXPECT_EQ(seen(build_orchestrator_driver_messages(brief, session, prep)), expected);
}

TEST(DriverMessagesTest, AMinimalListHasTheSystemTextAndTheBrief) {
  OrchestratorSession session;
  session.latest_verification_receipts = {failed_build_receipt()};
  const std::vector<llm::ProviderChatMessage> messages =
      build_orchestrator_driver_messages(a_brief(), session, std::nullopt);
  ASSERT_EQ(messages.size(), 3U);
  EXPECT_EQ(messages[0].content, driver_role_prompt(false, true) + "\n\n" + driver_tools_guidance(true));
  EXPECT_EQ(messages[1].content, driver_brief_text(a_brief()));
  EXPECT_TRUE(messages[2].content.starts_with("ARCHITECTURE AUTOMATIC BUILD"));
}

}  // namespace
}  // namespace quorvex::orchestrator
