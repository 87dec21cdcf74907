#include "agent/tools/skills/workspace_skills.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/text.h"
#include "testing/temp_data_home.h"
#include "agent/builtin_skills/builtin_skill_texts.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

void write_skill_file(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A chat bound to a workspace folder, with the workspace's brain data folder beside it.
class SkillUse : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(home_.path()) / "project";
    fs::create_directories(root_);
    lanes::PersistedLanes persisted;
    persisted.bindings["chat"] = {"chat", {root_.string(), true}, {}};
    host_ = std::make_unique<lanes::ChatLaneHost>(persisted, home_.app_paths());
    skills_ = *paths::workspace_brain_data_dir(home_.app_paths(), root_) / "skills";
    project_skills_ = root_ / ".agents" / "skills";
  }

  SkillToolContext context() { return {*host_, std::string("chat"), std::nullopt}; }

  SkillUseOutcome use(const Json& arguments) {
    return run_skill_use_tool(context(), ToolCall{"call-1", "skill_use", "tr-1", arguments});
  }

  std::string body_or_error(std::string_view name) {
    auto body = load_skill_body(context(), name);
    return body.ok() ? *body : "error: " + body.error();
  }

  quorvex::testing::TempDataHome home_;
  fs::path root_, skills_, project_skills_;
  std::unique_ptr<lanes::ChatLaneHost> host_;
};

TEST(BuiltinSkillTexts, AreStoredAsShipped) {
  EXPECT_EQ(design_skill_text().size(), 2444u);
  EXPECT_EQ(copywriting_skill_text().size(), 999u);
  EXPECT_EQ(create_or_update_skill_text().size(), 571u);
  EXPECT_TRUE(design_skill_text().starts_with("# Design Stance\r\n"));
  EXPECT_TRUE(copywriting_skill_text().starts_with("# Copywriting Skill\r\n"));
  EXPECT_TRUE(create_or_update_skill_text().starts_with("# Create Or Update Skill\n"));
  EXPECT_EQ(create_or_update_skill_text().find('\r'), std::string::npos);
  for (const std::string* text : {&design_skill_text(), &copywriting_skill_text()}) {
    // Every line break is CR LF.
    for (std::size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\n') {
        ASSERT_TRUE(i > 0 && (*text)[i - 1] == '\r') << i;
      }
    }
  }
  for (std::string_view heading :
       {"### 1. The glance identity", "### 2. The eye order", "### 3. The disclosure cut",
        "### 4. The premium signal", "### 5. The word test",
        "Equal weight aims the eye at nothing — refuse it.", "Labels are not structure — they are voice."}) {
    EXPECT_NE(design_skill_text().find(heading), std::string::npos) << heading;
  }
  EXPECT_EQ(builtin_skill_text("Design"), nullptr);
}

TEST(CleanSkillBody, CutsTruncationTailsAndLineEndings) {
  struct Case {
    std::string text, body;
  };
  for (const Case& c : std::vector<Case>{
           {"  # A\r\n\r\nline\r\n", "# A\n\nline"},
           {"keep\n\n[Output truncated. 40 lines]\nrest", "keep"},
           {"\n\n[Output truncated.", ""},
           {"a\r\n\r\n[Output truncated.]", "a"},
           {"a\n[Output truncated.", "a\n[Output truncated."},
           {"lone\rcarriage", "lone\rcarriage"},
           {" \t\n ", ""},
       }) {
    EXPECT_EQ(clean_skill_body(c.text), c.body) << c.text;
  }
}

TEST_F(SkillUse, RefusesBadNames) {
  struct Case {
    std::string name, error;
  };
  const std::string long_name(121, 'a');
  for (const Case& c : std::vector<Case>{
           {"", "Unknown workspace skill: (empty)"},
           {"  \t ", "Unknown workspace skill: (empty)"},
           {long_name, "Unknown workspace skill: " + long_name},
           {"a/b", "Unknown workspace skill: a/b"},
           {"a\\b", "Unknown workspace skill: a\\b"},
           {"..", "Unknown workspace skill: .."},
           {" go .. up ", "Unknown workspace skill: go .. up"},
           {std::string("a\0b", 3), "Unknown workspace skill: " + std::string("a\0b", 3)},
       }) {
    EXPECT_EQ(body_or_error(c.name), "error: " + c.error) << c.name;
  }
  // 120 bytes is still a name (and, being nowhere, is not found).
  EXPECT_EQ(body_or_error(std::string(120, 'a')),
            "error: Workspace skill file not found: " + std::string(120, 'a'));
  EXPECT_EQ(body_or_error("a..b"), "error: Workspace skill file not found: a..b");
}

TEST_F(SkillUse, BuiltinsWinOverFilesOfTheSameName) {
  write_skill_file(skills_ / "design.md", "my own design");
  write_skill_file(project_skills_ / "copywriting" / "SKILL.md", "my copy");
  EXPECT_EQ(body_or_error(" design "), trimmed(design_skill_text()));
  EXPECT_EQ(body_or_error("copywriting"), trimmed(copywriting_skill_text()));
  EXPECT_EQ(body_or_error("create_or_update_skill"), trimmed(create_or_update_skill_text()));
}

TEST_F(SkillUse, WorkspaceSkillThenProjectSkill) {
  write_skill_file(skills_ / "deploy.md",
        "\xEF\xBB\xBF"
        "Deploy\r\nsteps\r\n");
  EXPECT_EQ(body_or_error("deploy"),
            "\xEF\xBB\xBF"
            "Deploy\nsteps");
  // A workspace file of only blanks, or only a truncation tail, is passed over for the project skill.
  write_skill_file(skills_ / "blank.md", " \n\t ");
  write_skill_file(project_skills_ / "blank" / "SKILL.md", "project blank");
  EXPECT_EQ(body_or_error("blank"), "project blank");
  write_skill_file(skills_ / "cut.md", "\n\n[Output truncated. 9 more lines]\nold");
  write_skill_file(project_skills_ / "cut" / "skill.md", "project cut");
  EXPECT_EQ(body_or_error("cut"), "project cut");
  // The workspace file wins over a project skill of the same name.
  write_skill_file(skills_ / "both.md", "workspace both");
  write_skill_file(project_skills_ / "both" / "SKILL.md", "project both");
  EXPECT_EQ(body_or_error("both"), "workspace both");
  // A folder named like the skill file is no file: the lookup moves on.
  fs::create_directories(skills_ / "dir.md");
  EXPECT_EQ(body_or_error("dir"), "error: Workspace skill file not found: dir");
}

TEST_F(SkillUse, UnreadableSkillFilesStopTheLookup) {
  write_skill_file(skills_ / "binary.md", "\xFF\xFE");
  write_skill_file(project_skills_ / "binary" / "SKILL.md", "never read");
  EXPECT_EQ(body_or_error("binary"),
            "error: Could not read skill `binary`: stream did not contain valid UTF-8");
  write_skill_file(project_skills_ / "pbin" / "SKILL.md", "\xC3");
  EXPECT_EQ(body_or_error("pbin"), "error: Could not read skill `pbin`: stream did not contain valid UTF-8");
}

TEST_F(SkillUse, ProjectSkillsAreFoundDownToFiveLevels) {
  write_skill_file(project_skills_ / "team" / "review" / "SKILL.md", "review body");
  EXPECT_EQ(body_or_error("review"), "review body");
  write_skill_file(project_skills_ / "a" / "b" / "c" / "d" / "deep5" / "SKILL.md", "five");
  EXPECT_EQ(body_or_error("deep5"), "five");
  write_skill_file(project_skills_ / "a" / "b" / "c" / "d" / "e" / "deep6" / "SKILL.md", "six");
  EXPECT_EQ(body_or_error("deep6"), "error: Workspace skill file not found: deep6");
  // The file names are tried in a fixed order, and the folder name must match exactly.
  write_skill_file(project_skills_ / "order" / "SKILLS.md", "skills upper");
  write_skill_file(project_skills_ / "order" / "skill.md", "skill lower");
  EXPECT_EQ(body_or_error("order"), "skills upper");
  write_skill_file(project_skills_ / "Case" / "SKILL.md", "case");
  EXPECT_EQ(body_or_error("case"), "error: Workspace skill file not found: case");
  // A matching folder without a skill file is searched further down.
  write_skill_file(project_skills_ / "nested" / "nested" / "skills.md", "inner");
  EXPECT_EQ(body_or_error("nested"), "inner");
  // The skills folder itself counts, under its own name.
  write_skill_file(project_skills_ / "SKILL.md", "the folder itself");
  EXPECT_EQ(body_or_error("skills"), "the folder itself");
}

TEST_F(SkillUse, ProjectSkillLinksLeadNowhereOutside) {
  const fs::path outside = home_.path() / "outside";
  write_skill_file(outside / "leak" / "SKILL.md", "secret");
  fs::create_directories(project_skills_);
  fs::create_symlink(outside, project_skills_ / "linked");
  EXPECT_EQ(body_or_error("leak"), "error: Workspace skill file not found: leak");
  write_skill_file(outside / "file.md", "secret file");
  fs::create_directories(project_skills_ / "lnk");
  fs::create_symlink(outside / "file.md", project_skills_ / "lnk" / "SKILL.md");
  EXPECT_EQ(body_or_error("lnk"), "error: Could not read skill `lnk`: Path cannot escape the workspace.");
}

TEST_F(SkillUse, WithoutABindingNothingResolves) {
  SkillToolContext unbound{*host_, std::string("nobody"), std::nullopt};
  write_skill_file(skills_ / "deploy.md", "x");
  auto body = load_skill_body(unbound, "deploy");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), "Workspace skill file not found: deploy");
  // A canvas folder is reached only among the folders the application has open, which a skill's
  // context does not carry: it is refused.
  SkillToolContext canvas{*host_, std::nullopt, root_.string()};
  auto from_canvas = load_skill_body(canvas, "deploy");
  ASSERT_FALSE(from_canvas.ok());
  EXPECT_EQ(from_canvas.error(), "Workspace skill file not found: deploy");
}

TEST_F(SkillUse, ToolResultsAndReceipts) {
  write_skill_file(project_skills_ / "empty" / "SKILL.md", "\r\n  ");
  write_skill_file(skills_ / "deploy.md", "Deploy it");

  SkillUseOutcome done = use(Json{{"skill", " deploy "}});
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(tool_result_json(done.result), (Json{{"id", "call-1"},
                                                 {"name", "skill_use"},
                                                 {"transportToolCallId", "tr-1"},
                                                 {"emittedArguments", {{"skill", " deploy "}}},
                                                 {"wireKind", "skill"},
                                                 {"skill", "deploy"},
                                                 {"content", "Deploy it"}}));
  EXPECT_EQ(done.receipt_text, "Deploy it");
  EXPECT_EQ(records::to_json_value(*done.observation),
            (Json{{"kind", "skill.use"}, {"skill", "deploy"}, {"skillBody", "Deploy it"}}));

  // An empty project skill is a success without content.
  SkillUseOutcome empty = use(Json{{"skill", "empty"}});
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.result.body.contains("content"));
  EXPECT_FALSE(empty.result.body.contains("error"));
  EXPECT_EQ(empty.receipt_text, "");

  struct Failure {
    Json arguments;
    std::string error;
    bool has_skill;
  };
  for (const Failure& f : std::vector<Failure>{
           {Json{{"skill", "missing"}}, "Workspace skill file not found: missing", true},
           {Json::object(), "Unknown workspace skill: (empty)", false},
           {Json{{"skill", 7}}, "Unknown workspace skill: (empty)", false},
           {Json{{"skill", "a/b"}}, "Unknown workspace skill: a/b", true},
       }) {
    SkillUseOutcome failed = use(f.arguments);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.result.body.value("error", ""), f.error) << f.arguments.dump();
    EXPECT_EQ(failed.receipt_text, f.error);
    EXPECT_EQ(failed.result.body.contains("skill"), f.has_skill) << f.arguments.dump();
    EXPECT_FALSE(failed.result.body.contains("content"));
    EXPECT_EQ(failed.result.wire_kind, "skill");
  }
}

}  // namespace
}  // namespace quorvex::tools
