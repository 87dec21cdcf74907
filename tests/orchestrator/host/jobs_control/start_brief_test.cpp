// The brief of a job being started: its skills collected from a real project folder, its brain
// root made in the application's data folder, and the brief checked.

#include "orchestrator/host/jobs_control/start_brief.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::host {
namespace {

namespace fs = std::filesystem;

TEST(StartBrief, SkillsBrainRootAndTheRequestsTexts) {
  quorvex::testing::TempDataHome home;
  quorvex::testing::TempDir project;
  std::ofstream(project.path() / "agents.md") << "Be kind.\n";
  records::stored::StartRoduzazedRequest request;
  request.project_folder = project.path().string();
  request.outcome_intent = "Ship the page";
  request.notes_for_coding_agent_supervisor = "Notes";
  request.system = "System";
  auto brief = read_orchestrator_start_brief(home.app_paths(), request);
  ASSERT_TRUE(brief.ok()) << brief.error();
  EXPECT_EQ(brief->outcome_intent, "Ship the page");
  EXPECT_EQ(brief->system, "System");
  EXPECT_FALSE(brief->brain_root.empty());
  EXPECT_TRUE(fs::is_directory(brief->brain_root));
  bool has_agents = false;
  for (const std::string& skill : brief->skills) has_agents |= skill.find("agents.md") != std::string::npos;
  EXPECT_TRUE(has_agents);

  const Json arguments = start_brief_arguments(request, {"s"}, "/b");
  EXPECT_EQ(arguments["project_folder"], request.project_folder);
  EXPECT_EQ(arguments["brain_root"], "/b");
  EXPECT_EQ(arguments["skills"], Json::array({"s"}));
}

TEST(StartBrief, AFolderThatIsNoDirectoryIsRefused) {
  quorvex::testing::TempDataHome home;
  quorvex::testing::TempDir project;
  records::stored::StartRoduzazedRequest request;
  request.project_folder = (project.path() / "missing").string();
  request.outcome_intent = "x";
  auto brief = read_orchestrator_start_brief(home.app_paths(), request);
  ASSERT_FALSE(brief.ok());
  EXPECT_NE(brief.error().find("Roduzazed project_folder is not a directory"), std::string::npos) << brief.error();
}

}  // namespace
}  // namespace quorvex::orchestrator::host
