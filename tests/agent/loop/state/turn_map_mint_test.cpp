// What tells a turn its workspace map may no longer hold: which rounds may have changed the tree, and how the
// folders stand beside the turn (their tree generations, index stores and file policies), on real folders.
#include "agent/loop/state/turn_map_mint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/tools/agent_tool_list.h"
#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::host_turn {
namespace {
namespace fs = std::filesystem;

TEST(TurnMapMint, OnlyReadsSearchesAndQuestionsLeaveTheTreeAsItWas) {
  struct Case {
    std::vector<std::string> kinds;
    bool leaves_tree;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{"inspect", "query"}, true},
      {{"research", "workspace_research", "ask"}, true},
      {{"inspect", "mutation"}, false},
      {{"terminal"}, false},
      {{"terminal_control"}, false},
      {{"mcp"}, false},
      {{"browser"}, false},
      {{"skill"}, false},
      {{"reject"}, false},
      {{"rerireda"}, false},
      {{""}, false},
  };
  for (const Case& c : cases) {
    std::vector<tools::ToolResult> results;
    for (const std::string& kind : c.kinds) {
      tools::ToolResult result;
      result.wire_kind = kind;
      results.push_back(result);
    }
    EXPECT_EQ(round_leaves_tree(results), c.leaves_tree) << ::testing::PrintToString(c.kinds);
  }
}

// What leaves the tree is what each tool family declares of itself: a round of one family's results leaves it
// exactly when the family says its calls leave the workspace unchanged.
TEST(TurnMapMint, EachToolFamilyDeclaresWhetherItsRoundsLeaveTheTree) {
  std::vector<std::string> leaving;
  for (const tools::ToolFamily* family : tools::agent_tool_list()) {
    tools::ToolResult result;
    result.wire_kind = std::string(family->labels.wire_kind);
    const std::vector<tools::ToolResult> round{result, result};
    EXPECT_EQ(round_leaves_tree(round), family->leaves_workspace_unchanged) << family->labels.wire_kind;
    if (family->leaves_workspace_unchanged) leaving.push_back(result.wire_kind);
  }
  EXPECT_EQ(leaving, (std::vector<std::string>{"inspect", "query", "workspace_research", "research", "ask"}));
}

TEST(TurnMapMint, AFolderChangedBesideTheTurnStandsOtherwise) {
  testing::TempDataHome home;
  testing::TempDir folders;
  const fs::path root = folders.path() / "project";
  const fs::path attached = folders.path() / "attached";
  fs::create_directories(root);
  fs::create_directories(attached);
  const ports::AppPaths& app = home.app_paths();
  workspace::TreeGenerations generations;
  const std::vector<std::string> both{root.string(), attached.string()};

  std::string stamp = folders_stamp(app, &generations, both);
  EXPECT_EQ(folders_stamp(app, &generations, both), stamp) << "nothing changed";
  const auto changes = [&](const std::string& what) {
    const std::string now = folders_stamp(app, &generations, both);
    EXPECT_NE(now, stamp) << what;
    stamp = now;
    EXPECT_EQ(folders_stamp(app, &generations, both), stamp) << what << ", read again";
  };

  // The watcher (or the app's own file operation) raises a folder's tree generation.
  generations.set(root, 1);
  changes("the watcher started on the folder");
  generations.note_write(attached);
  changes("a change on disk in the attached folder");

  // The index store of a folder is written, then its write-ahead log grows.
  const fs::path brain = *paths::workspace_brain_dir(app, root);
  fs::create_directories(brain);
  const fs::path store = brain / std::string(paths::kIndexStoreFileName);
  std::ofstream(store) << "blocks";
  changes("the index store made");
  std::ofstream(store.string() + "-wal") << "a page";
  changes("the store's log written");
  std::ofstream(store.string() + "-wal", std::ios::app) << " and another";
  changes("the store's log grown");

  // The person hides a path from the agent in the attached folder.
  workspace::AiFilePolicy policy;
  policy.hidden_paths = {"/secrets"};
  ASSERT_TRUE(workspace::save_ai_file_policy(app, attached.string(), policy).ok());
  changes("the attached folder's file policy saved");

  // Without generations the stores and policies still tell.
  const std::string without = folders_stamp(app, nullptr, both);
  std::ofstream(store.string() + "-wal", std::ios::app) << " more";
  EXPECT_NE(folders_stamp(app, nullptr, both), without);
}

}  // namespace
}  // namespace quorvex::host_turn
