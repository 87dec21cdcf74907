#include "orchestrator/records/brief_records.h"

#include <gtest/gtest.h>

#include <string>

#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

TEST(RoduzazedBrief, TheTwoRequiredFieldsAlone) {
  auto brief = read_orchestrator_brief(R"({"project_folder": "/p", "outcome_intent": "ship"})");
  ASSERT_TRUE(brief.ok()) << brief.error();
  OrchestratorBrief expected;
  expected.project_folder = "/p";
  expected.outcome_intent = "ship";
  EXPECT_EQ(*brief, expected);
}

TEST(RoduzazedBrief, AliasesFillTheirFields) {
  auto brief = read_orchestrator_brief(
      R"({"projectFolder": "/p", "desired_outcome": "o", "notesForCodingAgentSupervisor": "n",
          "passForward": ["a.md"], "skills": ["s.md"], "system": "sys", "brain_root": "/b",
          "brainRoot": "/skipped", "Skills": ["skipped"]})");
  ASSERT_TRUE(brief.ok()) << brief.error();
  EXPECT_EQ(brief->project_folder, "/p");
  EXPECT_EQ(brief->outcome_intent, "o");
  EXPECT_EQ(brief->notes_for_coding_agent_supervisor, "n");
  EXPECT_EQ(brief->files, std::vector<std::string>{"a.md"});
  EXPECT_EQ(brief->skills, std::vector<std::string>{"s.md"});
  EXPECT_EQ(brief->system, "sys");
  EXPECT_EQ(brief->brain_root, "/b");
  for (const char* key : {"outcomeIntent", "desiredOutcome", "desired_outcome", "outcome_intent"}) {
    auto aliased = read_orchestrator_brief(std::string(R"({"project_folder": "/p", ")") + key + R"(": "o"})");
    ASSERT_TRUE(aliased.ok()) << key;
    EXPECT_EQ(aliased->outcome_intent, "o");
  }
}

TEST(RoduzazedBrief, ReadingRules) {
  const std::string base = R"("project_folder": "/p", "outcome_intent": "o")";
  struct Case {
    std::string text;
    std::string error;  // "<ok>" or the start of the error
  } cases[] = {
      {R"({"project_folder": "/p", "outcome_intent": "o", "desiredOutcome": "d"})", "duplicate field `outcome_intent`"},
      {R"({"project_folder": "/p"})", "missing field `outcome_intent`"},
      {R"({"outcome_intent": "o"})", "missing field `project_folder`"},
      {"{" + base + R"(, "notes_for_coding_agent_supervisor": null})", "invalid type: null, expected a string"},
      {"{" + base + R"(, "files": null})", "invalid type: null, expected a sequence"},
      {"{" + base + R"(, "skills": [1]})", "invalid type: integer `1`, expected a string"},
      {"{" + base + R"(, "llm": null})", "<ok>"},
      {"{" + base + R"(, "llm": "x"})", "invalid type: string \"x\", expected struct OptionalLlmOverlay"},
      {"{" + base + R"(, "llm": {"apiKey": "a", "api_key": "b"}})", "duplicate field `api_key`"},
      {"{" + base + R"(, "llm": {"byok_key": "a", "byokKey": "b"}})", "duplicate field `byok_key`"},
      {"{" + base + R"(, "llm": {"model": 5}})", "invalid type: integer `5`, expected a string"},
      {"{" + base + "} \n\t\r ", "<ok>"},
      {"{" + base + "} x", "trailing characters"},
      {"5", "invalid type: integer `5`, expected struct RoduzazedBrief"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_orchestrator_brief(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(RoduzazedBrief, OverlayFields) {
  auto empty = read_orchestrator_brief(R"({"project_folder": "/p", "outcome_intent": "o", "llm": {}})");
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->llm.has_value());
  EXPECT_EQ(*empty->llm, OptionalLlmOverlay{});

  auto full = read_orchestrator_brief(
      R"({"project_folder": "/p", "outcome_intent": "o", "llm": {"provider": "openai", "apiKey": "k",
          "model": null, "endpoint": "http://127.0.0.1:1/v1", "byokKey": "bk"}})");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->llm->provider, "openai");
  EXPECT_EQ(full->llm->api_key, "k");
  EXPECT_FALSE(full->llm->model.has_value());
  EXPECT_EQ(full->llm->endpoint, "http://127.0.0.1:1/v1");
  EXPECT_EQ(full->llm->byok_key, "bk");
}

TEST(RoduzazedBrief, ItsTraceFormHoldsNoCredential) {
  auto brief = read_orchestrator_brief(
      R"({"project_folder": "/p", "outcome_intent": "o", "llm": {"apiKey": "sk-SECRET-1", "byok_key": "SECRET-2",
          "endpoint": "https://user:SECRET-3@127.0.0.1/v1", "model": "m"}})");
  ASSERT_TRUE(brief.ok()) << brief.error();
  const std::string trace = brief_trace_json(*brief).dump();
  EXPECT_EQ(trace.find("SECRET"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\"apiKeyPresent\":true"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\"model\":\"m\""), std::string::npos) << trace;
}

}  // namespace
}  // namespace quorvex::orchestrator
