#include "orchestrator/roduzazed_skills.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "support/text.h"
#include "testing/file_text.h"
#include "testing/temp_data_home.h"
#include "agent/builtin_skills/builtin_skill_texts.h"

namespace quorvex::orchestrator {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::read_text;

ino_t inode_of(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string section(const std::string& name, std::string_view text) {
  return "--- Skill: " + name + " ---\n" + std::string(trim_white_space(text)) + "\n--- End skill: " + name +
         " ---";
}

class RoduzazedSkills : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = fs::canonical(home_.path()) / "project";
    fs::create_directories(project_);
    bundled_ = home_.app_paths().data / "roduzazed-bundled-skills";
  }

  std::string design() {
    auto text = load_roduzazed_design_skill(home_.app_paths(), "  " + project_.string() + " ");
    return text.ok() ? *text : "error: " + text.error();
  }

  std::vector<std::string> skills(const std::vector<std::string>& requested) {
    auto listed = collect_roduzazed_repo_skills(home_.app_paths(), project_.string(), requested);
    EXPECT_TRUE(listed.ok()) << listed.error();
    return listed.ok() ? *listed : std::vector<std::string>{};
  }

  void hide(std::string_view policy) {
    write(*paths::workspace_brain_data_dir(home_.app_paths(), project_) / "ai-file-policy.json", policy);
  }

  quorvex::testing::TempDataHome home_;
  fs::path project_, bundled_;
};

TEST_F(RoduzazedSkills, DesignTextIsTheShippedStanceThenTheProjectsOwn) {
  EXPECT_EQ(design(), section("vantor-design.md", tools::design_skill_text()));
  EXPECT_EQ(read_text(bundled_ / "vantor-design.md"), tools::design_skill_text());

  write(project_ / "Design.MD", "\r\n Our design \r\n");
  write(project_ / "sub" / "design.md", "not this one");
  EXPECT_EQ(design(),
            section("vantor-design.md", tools::design_skill_text()) + "\n\n" + section("Design.MD", "Our design"));

  // A design file of only white space adds nothing.
  write(project_ / "Design.MD", " \n\t");
  EXPECT_EQ(design(), section("vantor-design.md", tools::design_skill_text()));
}

TEST_F(RoduzazedSkills, HiddenDesignFileIsNotRead) {
  write(project_ / "design.md", "secret design");
  hide(R"({"hiddenPaths": ["/design.md"]})");
  EXPECT_EQ(design(), section("vantor-design.md", tools::design_skill_text()));
}

TEST_F(RoduzazedSkills, ABrokenPolicyKeepsTheLastReadableOne) {
  write(project_ / "design.md", "our design");
  write(project_ / "AGENTS.md", "our rules");
  workspace::AiFilePolicyMemory policies;
  hide(R"({"hiddenPaths": ["/design.md"]})");
  auto read = load_roduzazed_design_skill(home_.app_paths(), project_.string(), &policies);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, section("vantor-design.md", tools::design_skill_text()));

  hide("{not a policy");
  // The last readable policy still hides the design file and lets the agents file through.
  read = load_roduzazed_design_skill(home_.app_paths(), project_.string(), &policies);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, section("vantor-design.md", tools::design_skill_text()));
  auto listed = collect_roduzazed_repo_skills(home_.app_paths(), project_.string(), {}, &policies);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, (std::vector<std::string>{(bundled_ / "vantor-copywriting.md").string(),
                                               (project_ / "AGENTS.md").string()}));
  // Without a known readable policy, a broken one hides both.
  EXPECT_EQ(skills({}), (std::vector<std::string>{(bundled_ / "vantor-copywriting.md").string()}));
}

TEST_F(RoduzazedSkills, EditedShippedFilesAreRestored) {
  write(bundled_ / "vantor-design.md", "edited");
  write(bundled_ / "vantor-copywriting.md", "edited too");
  EXPECT_EQ(design(), section("vantor-design.md", tools::design_skill_text()));
  EXPECT_EQ(read_text(bundled_ / "vantor-design.md"), tools::design_skill_text());
  skills({});
  EXPECT_EQ(read_text(bundled_ / "vantor-copywriting.md"), tools::copywriting_skill_text());
}

TEST_F(RoduzazedSkills, ProjectFolderMustExist) {
  for (const std::string& folder :
       {(project_ / "missing").string(), std::string("  "), (project_ / "f").string()}) {
    write(project_ / "f", "x");
    auto text = load_roduzazed_design_skill(home_.app_paths(), folder);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "Roduzazed project_folder is not a directory: " + trimmed(folder));
    auto listed = collect_roduzazed_repo_skills(home_.app_paths(), folder, {});
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "Roduzazed project_folder is not a directory: " + trimmed(folder));
  }
  ports::AppPaths no_data = home_.app_paths();
  no_data.data.clear();
  auto text = load_roduzazed_design_skill(no_data, project_.string());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "Roduzazed skills dir unavailable: environment variable not found");
}

TEST_F(RoduzazedSkills, UnreadableDesignFileFails) {
  write(project_ / "design.md", "\xFF");
  EXPECT_EQ(design(), "error: Roduzazed could not read design skill " + (project_ / "design.md").string() +
                          ": stream did not contain valid UTF-8");
}

TEST_F(RoduzazedSkills, SkillListOfTheBrief) {
  const std::string copy = (bundled_ / "vantor-copywriting.md").string();
  EXPECT_EQ(skills({}), std::vector<std::string>{copy});

  write(project_ / "AGENTS.md", "agents");
  const std::string agents = (project_ / "AGENTS.md").string();
  write(project_ / "notes" / "design-notes.md", "n");
  const std::vector<std::string> listed = skills({
      "skills/Designer-Skill.md",
      " notes/design-notes.md ",
      "",
      "   ",
      (project_ / "notes" / ".." / "AGENTS.md").string(),
      "x/DESIGN.md",
      "missing/skill.md",
      "missing/skill.md",
      "x/vantor-design.md",
  });
  EXPECT_EQ(listed, (std::vector<std::string>{copy, agents, "notes/design-notes.md", "missing/skill.md"}));

  // A hidden agents.md is left out.
  hide(R"({"hiddenPaths": ["agents.md"]})");
  EXPECT_EQ(skills({}), std::vector<std::string>{copy});
}

TEST(WriteSkillFile, WritesOnlyWhatDiffers) {
  quorvex::testing::TempDataHome home;
  const fs::path file = home.path() / "s.md";
  ASSERT_TRUE(write_skill_file(file, "one").ok());
  EXPECT_EQ(read_text(file), "one");
  // The same text leaves the file alone (a write would replace it by a new file).
  const ino_t before = inode_of(file);
  ASSERT_TRUE(write_skill_file(file, "one").ok());
  EXPECT_EQ(inode_of(file), before);
  ASSERT_TRUE(write_skill_file(file, "two").ok());
  EXPECT_EQ(read_text(file), "two");
  // A folder in the way is a write failure with the file named.
  fs::create_directories(home.path() / "dir.md" / "inner");
  auto failed = write_skill_file(home.path() / "dir.md", "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Roduzazed could not write skill file " +
                                         (home.path() / "dir.md").string() + ": "))
      << failed.error();
}

}  // namespace
}  // namespace quorvex::orchestrator
