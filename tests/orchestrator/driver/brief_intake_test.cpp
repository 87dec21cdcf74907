#include "orchestrator/driver/brief_intake.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace quorvex::orchestrator {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string brief_json(const Json& members) { return members.dump(); }

class BriefIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = root.path() / "project";
    bound = root.path() / "bound";
    outside = root.path() / "outside";
    write_file(project / "notes" / "plan.md", "the plan");
    write_file(project / "skills" / "polish.md", "  be polished  ");
    write_file(bound / "shared.md", "shared text");
    write_file(outside / "id_rsa", "SECRET KEY");
    fs::create_symlink(outside / "id_rsa", project / "key-link.md");
    fs::create_symlink(outside, project / "out-dir");
    fs::create_symlink(bound / "shared.md", project / "shared-link.md");
    write_file(project / "big.md", std::string(kMaxBriefEntryBytes + 1, 'x'));
    write_file(project / "at-cap.md", std::string(kMaxBriefEntryBytes, 'y'));
    write_file(project / "latin1.md", "caf\xe9");
    fs::create_directories(project / "folder.md");
  }

  OrchestratorBrief brief_with(std::vector<std::string> files, std::vector<std::string> skills = {},
                            std::string notes = "") {
    OrchestratorBrief brief;
    brief.project_folder = project.string();
    brief.outcome_intent = "ship it";
    brief.notes_for_coding_agent_supervisor = std::move(notes);
    brief.files = std::move(files);
    brief.skills = std::move(skills);
    return brief;
  }

  testing::TempDir root;
  fs::path project;
  fs::path bound;
  fs::path outside;
};

TEST_F(BriefIntakeTest, AResumedBriefIsCheckedAndTrimmed) {
  EXPECT_EQ(build_resume_brief(" ", " ", "").error(), "Roduzazed requires project_folder.");
  EXPECT_EQ(build_resume_brief(project.string(), "\t", "").error(), "Roduzazed requires outcome_intent.");
  const std::string file = (project / "notes" / "plan.md").string();
  EXPECT_EQ(build_resume_brief(" " + file + " ", "x", "").error(),
            "Roduzazed project_folder is not a directory: " + file);

  Result<OrchestratorBrief> brief = build_resume_brief(" " + project.string(), " ship it ", "  keep going \n");
  ASSERT_TRUE(brief.ok()) << brief.error();
  EXPECT_EQ(brief->project_folder, project.string());
  EXPECT_EQ(brief->outcome_intent, "ship it");
  EXPECT_EQ(brief->notes_for_coding_agent_supervisor, "keep going");
  EXPECT_TRUE(brief->files.empty());
  EXPECT_TRUE(brief->skills.empty());
  EXPECT_TRUE(brief->system.empty());
  EXPECT_FALSE(brief->llm.has_value());
  EXPECT_TRUE(brief->brain_root.empty());
}

TEST_F(BriefIntakeTest, ReadsArgumentsCheckedInOrderAndTrimmed) {
  struct Case {
    Json brief;
    std::string error;
  };
  const Case refused[] = {
      {{{"project_folder", "   "}, {"outcome_intent", " "}}, "Roduzazed requires project_folder."},
      {{{"project_folder", project.string()}, {"outcome_intent", "\t"}}, "Roduzazed requires outcome_intent."},
      {{{"project_folder", " " + (project / "notes" / "plan.md").string() + " "}, {"outcome_intent", "x"}},
       "Roduzazed project_folder is not a directory: " + (project / "notes" / "plan.md").string()},
      {{{"project_folder", (root.path() / "missing").string()}, {"outcome_intent", "x"}},
       "Roduzazed project_folder is not a directory: " + (root.path() / "missing").string()},
  };
  for (const Case& c : refused) {
    Result<OrchestratorBrief> brief = read_orchestrator_brief_arguments(brief_json(c.brief));
    ASSERT_FALSE(brief.ok()) << c.brief.dump();
    EXPECT_EQ(brief.error(), c.error);
  }
  Result<OrchestratorBrief> invalid = read_orchestrator_brief_arguments("[");
  ASSERT_FALSE(invalid.ok());
  EXPECT_TRUE(invalid.error().starts_with("Roduzazed brief arguments are invalid: ")) << invalid.error();

  Result<OrchestratorBrief> brief = read_orchestrator_brief_arguments(brief_json(
      {{"project_folder", " " + project.string() + "\n"},
       {"outcome_intent", " ship it "},
       {"notes_for_coding_agent_supervisor", " notes "},
       {"files", {" a.md ", "  ", "a.md"}},
       {"skills", {"   ", " s.md"}},
       {"system", " sys "},
       {"brain_root", " /brain "}}));
  ASSERT_TRUE(brief.ok()) << brief.error();
  EXPECT_EQ(brief->project_folder, project.string());
  EXPECT_EQ(brief->outcome_intent, "ship it");
  EXPECT_EQ(brief->notes_for_coding_agent_supervisor, "notes");
  EXPECT_EQ(brief->files, (std::vector<std::string>{"a.md", "a.md"}));
  EXPECT_EQ(brief->skills, (std::vector<std::string>{"s.md"}));
  EXPECT_EQ(brief->system, "sys");
  EXPECT_EQ(brief->brain_root, "/brain");
  EXPECT_FALSE(brief->llm.has_value());
  EXPECT_TRUE(brief->resolved_skills.empty());
}

// Brief files reach the model provider: only files inside the project folder or a bound folder are read.
TEST_F(BriefIntakeTest, ReadsEntriesOnlyInsideTheAllowedFoldersAndUnderTheCap) {
  const std::vector<fs::path> bound_folders = {bound};
  const BriefEntryFolders folders{project, bound_folders};
  const std::string outside_text = "Roduzazed files entry is outside the project folder and the chat's folders: ";
  struct Case {
    std::string entry;
    std::string expected;  // the resolved path, or the error
    bool ok;
  };
  const Case cases[] = {
      {" notes/plan.md ", (project / "notes" / "plan.md").string(), true},
      {(project / "notes" / "plan.md").string(), (project / "notes" / "plan.md").string(), true},
      {"notes/../notes/plan.md", (project / "notes/../notes/plan.md").string(), true},
      {(bound / "shared.md").string(), (bound / "shared.md").string(), true},
      {"shared-link.md", (project / "shared-link.md").string(), true},
      {(outside / "id_rsa").string(), outside_text + (outside / "id_rsa").string(), false},
      {"../outside/id_rsa", outside_text + (project / "../outside/id_rsa").string(), false},
      {"key-link.md", outside_text + (project / "key-link.md").string(), false},
      {"out-dir/id_rsa", outside_text + (project / "out-dir/id_rsa").string(), false},
      {"/etc/passwd", outside_text + "/etc/passwd", false},
      {"folder.md", "Roduzazed files entry is not a readable file: " + (project / "folder.md").string(), false},
      {"missing.md", "Roduzazed files entry is not a readable file: " + (project / "missing.md").string(), false},
  };
  for (const Case& c : cases) {
    Result<fs::path> resolved = resolve_brief_entry(folders, c.entry, "files");
    ASSERT_EQ(resolved.ok(), c.ok) << c.entry << ": " << (resolved.ok() ? resolved->string() : resolved.error());
    EXPECT_EQ(resolved.ok() ? resolved->string() : resolved.error(), c.expected) << c.entry;
  }

  Result<OrchestratorBrief> too_big = read_brief_files_and_skills(brief_with({"big.md"}), bound_folders);
  ASSERT_FALSE(too_big.ok());
  const std::string big = (project / "big.md").string();
  EXPECT_EQ(too_big.error(), "Roduzazed could not read files entry " + big + ": File is too large to read whole: " +
                                 big + " is 1048577 bytes; the limit is 1048576 bytes.");
  Result<OrchestratorBrief> at_cap = read_brief_files_and_skills(brief_with({"at-cap.md"}), bound_folders);
  ASSERT_TRUE(at_cap.ok()) << at_cap.error();

  Result<OrchestratorBrief> skill_outside = read_brief_files_and_skills(brief_with({}, {"key-link.md"}), bound_folders);
  ASSERT_FALSE(skill_outside.ok());
  EXPECT_EQ(skill_outside.error(),
            "Roduzazed skills entry is outside the project folder and the chat's folders: " +
                (project / "key-link.md").string());
  // Without the chat's folders, a bound folder's file is outside too.
  Result<OrchestratorBrief> unbound = read_brief_files_and_skills(brief_with({(bound / "shared.md").string()}), {});
  ASSERT_FALSE(unbound.ok());
  EXPECT_TRUE(unbound.error().starts_with(outside_text)) << unbound.error();
}

TEST_F(BriefIntakeTest, FoldsFilesIntoTheNotesAndReadsSkills) {
  const std::vector<fs::path> bound_folders = {bound};
  Result<OrchestratorBrief> blank_notes =
      read_brief_files_and_skills(brief_with({"notes/plan.md", (bound / "shared.md").string()}, {}, "  "),
                                  bound_folders);
  ASSERT_TRUE(blank_notes.ok()) << blank_notes.error();
  const std::string blocks =
      "--- Passed-forward material: plan.md ---\nthe plan\n--- End: plan.md ---\n\n"
      "--- Passed-forward material: shared.md ---\nshared text\n--- End: shared.md ---";
  EXPECT_EQ(blank_notes->notes_for_coding_agent_supervisor, blocks);
  EXPECT_TRUE(blank_notes->files.empty());

  Result<OrchestratorBrief> with_notes = read_brief_files_and_skills(
      brief_with({"notes/plan.md", (bound / "shared.md").string()}, {"skills/polish.md"}, " mind the gap "),
      bound_folders);
  ASSERT_TRUE(with_notes.ok()) << with_notes.error();
  EXPECT_EQ(with_notes->notes_for_coding_agent_supervisor, "mind the gap\n\n" + blocks);
  EXPECT_EQ(with_notes->resolved_skills,
            (std::vector<std::pair<std::string, std::string>>{{"polish.md", "  be polished  "}}));

  Result<OrchestratorBrief> no_files = read_brief_files_and_skills(brief_with({}, {}, " kept as is "), bound_folders);
  ASSERT_TRUE(no_files.ok());
  EXPECT_EQ(no_files->notes_for_coding_agent_supervisor, " kept as is ");

  Result<OrchestratorBrief> not_text = read_brief_files_and_skills(brief_with({"latin1.md"}), bound_folders);
  ASSERT_FALSE(not_text.ok());
  EXPECT_TRUE(not_text.error().starts_with("Roduzazed could not read files entry " + (project / "latin1.md").string() +
                                           ": "))
      << not_text.error();
}

TEST_F(BriefIntakeTest, ReadsSkillsFromTheShippedSkillsFolderButNoFiles) {
  const fs::path shipped = root.path() / "data" / "shipped-skills";
  write_file(shipped / "copywriting.md", "write well");
  const std::vector<fs::path> skill_folders = {shipped};
  const std::string skill = (shipped / "copywriting.md").string();

  Result<OrchestratorBrief> read = read_brief_files_and_skills(brief_with({}, {skill}), {}, skill_folders);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->resolved_skills, (std::vector<std::pair<std::string, std::string>>{{"copywriting.md", "write well"}}));

  Result<OrchestratorBrief> as_file = read_brief_files_and_skills(brief_with({skill}), {}, skill_folders);
  ASSERT_FALSE(as_file.ok());
  EXPECT_TRUE(as_file.error().starts_with("Roduzazed files entry is outside the project folder")) << as_file.error();

  Result<OrchestratorBrief> without = read_brief_files_and_skills(brief_with({}, {skill}), {});
  EXPECT_FALSE(without.ok());
}

TEST(OverlayProviderSettingsTest, DerivesSettingsFromTheOverlay) {
  struct Case {
    const char* name;
    OptionalLlmOverlay overlay;
    std::optional<llm::ProviderSettings> expected;
  };
  const Json defaults = llm::default_provider_preferences();
  const Case cases[] = {
      {"only a BYOK key", {.byok_key = " k "}, std::nullopt},
      {"only blanks", {.provider = " ", .model = ""}, std::nullopt},
      {"openai-compatible in any case",
       {.provider = " OpenAI-Compatible "},
       llm::ProviderSettings{"openai_compatible", "", "", "", std::nullopt, defaults}},
      {"openrouter with a custom endpoint",
       {.provider = "openrouter", .api_key = " key ", .model = " m ", .endpoint = " http://127.0.0.1:9/v1 ",
        .byok_key = " b "},
       llm::ProviderSettings{"openai_compatible", "key", "m", "b", "http://127.0.0.1:9/v1", std::nullopt}},
      {"openrouter with the house endpoint",
       {.provider = "openrouter", .endpoint = "http://127.0.0.1:9/API/House/v1"},
       llm::ProviderSettings{"openai_compatible", "", "", "", "http://127.0.0.1:9/API/House/v1", defaults}},
      {"a model alone goes to OpenRouter",
       {.model = "anthropic/x"},
       llm::ProviderSettings{"openrouter", "", "anthropic/x", "", std::nullopt, defaults}},
  };
  for (const Case& c : cases) {
    OrchestratorBrief brief;
    brief.llm = c.overlay;
    const std::optional<llm::ProviderSettings> settings = overlay_provider_settings(brief);
    ASSERT_EQ(settings.has_value(), c.expected.has_value()) << c.name;
    if (!settings) continue;
    EXPECT_EQ(settings->provider, c.expected->provider) << c.name;
    EXPECT_EQ(settings->api_key, c.expected->api_key) << c.name;
    EXPECT_EQ(settings->model, c.expected->model) << c.name;
    EXPECT_EQ(settings->byok_key, c.expected->byok_key) << c.name;
    EXPECT_EQ(settings->endpoint, c.expected->endpoint) << c.name;
    EXPECT_EQ(settings->provider_preferences, c.expected->provider_preferences) << c.name;
  }
  EXPECT_FALSE(overlay_provider_settings(OrchestratorBrief{}).has_value());
}

TEST(StepTooLargeWarningTest, StandsForTheCodingAgentsAnswer) {
  const std::string too_large =
      "This step was TOO LARGE for one step. Review the work to ensure it aligns, and in the future, make SMALLER "
      "STEPS for each coding agent. You operate in bite size turns so quality and adherence to the outcome intent is "
      "maintained.";
  struct Case {
    bool failed;
    std::optional<std::string> error;
    std::string reply;
    bool exhausted;
    std::string expected;
  };
  const Case cases[] = {
      {true, std::nullopt, "  ", false, "(coding agent failed: Coding backend failed without an error receipt.)"},
      {true, " \n", " word ", false, "word\n\n(coding agent failed: Coding backend failed without an error receipt.)"},
      {true, " boom ", "", false, "(coding agent failed:  boom )"},
      {false, std::nullopt, "  word \n", false, "  word \n"},
      {false, std::nullopt, "  word \n", true, "word\n\n" + too_large},
      {false, std::nullopt, " ", false, "(coding agent returned no user-facing text)"},
      {true, "boom", " done ", true, "done\n\n(coding agent failed: boom)\n\n" + too_large},
  };
  for (const Case& c : cases) {
    CodingTurnOutcome outcome;
    outcome.status = c.failed ? CodingTurnStatus::kFailed : CodingTurnStatus::kOk;
    outcome.error = c.error;
    outcome.reply = c.reply;
    outcome.receipt.step_budget_exhausted = c.exhausted;
    EXPECT_EQ(step_too_large_warning(outcome), c.expected) << c.reply;
  }
}

}  // namespace
}  // namespace quorvex::orchestrator
