// The workspace map minted for a small real folder with a real index: likely relevant files from
// the index's ranking, the largest code files, recent edits, the folder tree, the AI file policy
// and the chat binding the map is minted for.

#include "workspace/workspace_map_mint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"
#include "workspace/file_mutations.h"
#include "workspace/index_build.h"
#include "workspace/index_reindex.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"
#include "workspace/workspace_map_render.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using index_test::put;
using Lines = std::vector<std::string>;

Lines lines_of(const std::string& text) {
  Lines lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool has_line(const std::string& text, const std::string& line) {
  const Lines lines = lines_of(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines between a section's header (which starts with `header`) and the next footer.
Lines section(const std::string& text, const std::string& header) {
  Lines rows;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (inside && line.rfind("━━━ END", 0) == 0) break;
    if (inside) rows.push_back(line);
    if (line.rfind(header, 0) == 0) inside = true;
  }
  return rows;
}

class WorkspaceMapMint : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = home_.path() / "proj";
    fs::create_directories(root_);
  }

  void index() {
    auto store = index_store_file(home_.app_paths(), root_);
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(ensure_workspace_index(root_, *store).ok());
  }

  WorkspaceMap mint(const std::string& primary, const std::string& secondary = "",
                    const WorkspaceMapOptions& options = {}, const LastEditByUser& by_user = {}) {
    auto map = mint_workspace_map(home_.app_paths(), snapshots_, root_, primary, secondary, options, by_user);
    EXPECT_TRUE(map.ok()) << map.error();
    return map.ok() ? *map : WorkspaceMap{};
  }

  void hide(const std::string& path) {
    auto folder = paths::workspace_brain_data_dir(home_.app_paths(), root_);
    ASSERT_TRUE(folder.ok());
    std::ofstream(*folder / "ai-file-policy.json") << R"({"hiddenPaths":[")" + path + R"("]})";
  }

  void write_project() {
    put(root_ / "src/billing/invoice.ts",
        "import { totals } from './totals';\nexport function invoice() { return totals(); }\n");
    put(root_ / "src/billing/totals.ts", "export function totals() {\n  return 1;\n}\n");
    put(root_ / "src/billing/invoice.css", ".invoice { color: red; }\n");
    put(root_ / "src/app.ts", "import { invoice } from './billing/invoice';\ninvoice();\n");
    put(root_ / "README.md", "Invoices\n");
    put(root_ / "secret/keys.ts", "export const invoice = 'key';\n");
  }

  quorvex::testing::TempDataHome home_;
  ConcernSnapshotCache snapshots_;
  fs::path root_;
};

TEST_F(WorkspaceMapMint, EmptyFolderIsATreeBlockOrProse) {
  WorkspaceMapOptions options;
  options.label = "proj";
  options.empty_as_tree = true;
  const WorkspaceMap map = mint("anything", "", options);
  EXPECT_EQ(lines_of(map.workspace_file_tree),
            (Lines{"━━━ FOLDER TREE ━━━", "root: proj", "/", "  (empty)", "━━━ END FOLDER TREE ━━━"}));
  EXPECT_EQ(map.workspace_file_tree_full, map.workspace_file_tree);
  EXPECT_EQ(map.folder_tree, map.workspace_file_tree);
  EXPECT_FALSE(map.workspace_has_source_files);
  EXPECT_TRUE(map.likely_relevant_paths.empty());

  options.empty_as_tree = false;
  EXPECT_TRUE(has_line(mint("", "", options).workspace_file_tree,
                       "The user has opened an empty folder called proj."));

  // A folder whose only entries the policy hides counts as empty.
  put(root_ / "secret/keys.ts", "x\n");
  hide("secret");
  EXPECT_FALSE(mint("").workspace_has_source_files);
}

TEST_F(WorkspaceMapMint, WithoutQuestionsTheMapStartsWithTheLargestFiles) {
  write_project();
  index();
  const WorkspaceMap map = mint("  ", "");
  EXPECT_EQ(lines_of(map.workspace_file_tree).front(), "━━━ LARGEST CODE FILES (Top 5) ━━━");
  EXPECT_EQ(section(map.workspace_file_tree, "━━━ LARGEST CODE FILES"),
            (Lines{"/src/billing/totals.ts (Lines: 3)", "/src/app.ts (Lines: 2)",
                   "/src/billing/invoice.ts (Lines: 2)", "/secret/keys.ts (Lines: 1)"}));
  EXPECT_TRUE(map.likely_relevant_paths.empty());
  EXPECT_TRUE(map.workspace_has_source_files);
  EXPECT_EQ(section(map.workspace_file_tree, "━━━ FOLDER TREE"),
            (Lines{"Hidden files excluded.", "/ (6 files)", "/secret (1 file)", "/src (4 files)",
                   "/src/billing (3 files)"}));
  EXPECT_EQ(map.folder_tree,
            "━━━ FOLDER TREE ━━━\nHidden files excluded.\n/ (6 files)\n/secret (1 file)\n"
            "/src (4 files)\n/src/billing (3 files)\n━━━ END FOLDER TREE ━━━");
}

TEST_F(WorkspaceMapMint, WithoutAnIndexTheListingsLargestFilesServe) {
  write_project();
  const WorkspaceMap map = mint("invoice");
  EXPECT_TRUE(section(map.workspace_file_tree, "━━━ LIKELY RELEVANT (").empty());
  EXPECT_EQ(section(map.workspace_file_tree, "━━━ LARGEST CODE FILES").front(),
            "/src/billing/totals.ts (Lines: 3)");
}

TEST_F(WorkspaceMapMint, LikelyRelevantFilesComeFromTheIndexAndThePolicyHidesFiles) {
  write_project();
  index();
  WorkspaceMap map = mint("invoice");
  const Lines relevant = section(map.workspace_file_tree, "━━━ LIKELY RELEVANT (");
  ASSERT_FALSE(relevant.empty()) << map.workspace_file_tree;
  EXPECT_EQ(relevant.front(), kRelevantNote);
  EXPECT_TRUE(std::count(relevant.begin(), relevant.end(), "/src/billing/invoice.ts (Lines: 2)"))
      << map.workspace_file_tree;
  EXPECT_TRUE(std::count(map.likely_relevant_paths.begin(), map.likely_relevant_paths.end(),
                         "/src/billing/totals.ts"))
      << "the import neighbour of a ranked file";
  EXPECT_EQ(map.workspace_file_tree.find("━━━ LIKELY RELEVANT ("), 0u);
  EXPECT_EQ(std::count(map.likely_relevant_paths.begin(), map.likely_relevant_paths.end(), "/secret/keys.ts"),
            1);

  hide("/secret/");
  map = mint("invoice keys", "invoice");
  EXPECT_EQ(map.workspace_file_tree.find("secret"), std::string::npos) << map.workspace_file_tree;
  EXPECT_EQ(map.workspace_file_tree_full.find("secret"), std::string::npos);
  EXPECT_EQ(std::count(map.likely_relevant_paths.begin(), map.likely_relevant_paths.end(), "/secret/keys.ts"),
            0);
  // Both questions rank the same files: each is listed once.
  Lines sorted = map.likely_relevant_paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(WorkspaceMapMint, ABrokenPolicyKeepsTheLastReadableOneAndSaysSo) {
  write_project();
  index();
  AiFilePolicyMemory policies;
  hide("/secret/");
  auto map = mint_workspace_map(home_.app_paths(), snapshots_, root_, "invoice keys", "", {}, {}, &policies);
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_FALSE(map->policy_problem);

  auto folder = paths::workspace_brain_data_dir(home_.app_paths(), root_);
  ASSERT_TRUE(folder.ok());
  std::ofstream(*folder / "ai-file-policy.json") << "{\"hiddenPaths\": [";
  map = mint_workspace_map(home_.app_paths(), snapshots_, root_, "invoice keys", "", {}, {}, &policies);
  ASSERT_TRUE(map.ok()) << map.error();
  ASSERT_TRUE(map->policy_problem);
  EXPECT_TRUE(map->policy_problem->ends_with("the paths its last readable version hid stay hidden."));
  EXPECT_EQ(map->workspace_file_tree.find("secret"), std::string::npos) << map->workspace_file_tree;
  EXPECT_NE(map->workspace_file_tree.find("/src/billing/invoice.ts"), std::string::npos) << map->workspace_file_tree;
  EXPECT_TRUE(map->workspace_has_source_files);

  // Without a readable policy known, every path stays hidden.
  const WorkspaceMap blind = mint("invoice keys");
  ASSERT_TRUE(blind.policy_problem);
  EXPECT_FALSE(blind.workspace_has_source_files);
  EXPECT_EQ(blind.workspace_file_tree.find("invoice"), std::string::npos) << blind.workspace_file_tree;
}

TEST_F(WorkspaceMapMint, FifteenShownTwentyInTheFullMap) {
  for (int i = 0; i < 30; ++i) put(root_ / ("src/widget" + std::to_string(i) + ".ts"), "widget gadget\n");
  index();
  const WorkspaceMap map = mint("widget", "gadget");
  const Lines shown = section(map.workspace_file_tree, "━━━ LIKELY RELEVANT (");
  const Lines full = section(map.workspace_file_tree_full, "━━━ LIKELY RELEVANT (");
  EXPECT_TRUE(has_line(map.workspace_file_tree, "━━━ LIKELY RELEVANT (Top 15) ━━━"));
  EXPECT_TRUE(has_line(map.workspace_file_tree_full, "━━━ LIKELY RELEVANT (Top 20) ━━━"));
  EXPECT_EQ(shown.size(), 16u);  // the note and 15 files
  EXPECT_EQ(full.size(), 21u);
  EXPECT_EQ(map.likely_relevant_paths.size(), 15u);
}

TEST_F(WorkspaceMapMint, RecentEditsFocusAndContext) {
  write_project();
  const auto stamp = [this](const char* path, int minutes) {
    fs::last_write_time(root_ / path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
  };
  stamp("src/app.ts", 1);
  stamp("src/billing/totals.ts", 2);
  stamp("src/billing/invoice.ts", 3);
  stamp("secret/keys.ts", 4);
  stamp("README.md", 0);
  WorkspaceMapOptions options;
  options.include_recent_edits = true;
  options.in_context_paths = {"src\\app.ts", ""};
  options.focus_paths = {"src/billing/totals.ts", "README.md"};
  const WorkspaceMap map = mint("", "", options, [](const fs::path&, std::string_view path) {
    return path != "/src/billing/totals.ts";
  });
  EXPECT_EQ(section(map.workspace_file_tree, "━━━ RECENTLY EDITED FILES"),
            (Lines{"Not exhaustive. (A)=agent (U)=user.", "(U) /src/app.ts (Lines: 2) (Currently in Context)",
                   "(A) /src/billing/totals.ts (Lines: 3)", "(U) /src/billing/invoice.ts (Lines: 2)",
                   "(U) /secret/keys.ts (Lines: 1)"}));
  EXPECT_EQ(section(map.folder_tree, "━━━ FOLDER TREE"),
            (Lines{"Hidden files excluded.", "/ (6 files)", "/README.md", "/secret (1 file)",
                   "/src (4 files)", "/src/billing (3 files)", "/src/billing/invoice.css",
                   "/src/billing/invoice.ts", "/src/billing/totals.ts"}));
}

// The ranking keeps its snapshot and its index connection between mints: a file written and indexed
// between two mints, or an index removed and built again, is in the next map all the same.
TEST_F(WorkspaceMapMint, TheNextMapReadsTheIndexAsItIsNow) {
  write_project();
  index();
  const WorkspaceMap before = mint("refund invoice");
  EXPECT_EQ(before.workspace_file_tree.find("refund.ts"), std::string::npos);
  EXPECT_GE(snapshots_.connections().kept_count(), 1u);

  put(root_ / "src/billing/refund.ts", "// refund an invoice\nexport function refund() {\n  return 2;\n}\n// refund\n");
  auto store = index_store_file(home_.app_paths(), root_);
  ASSERT_TRUE(store.ok()) << store.error();
  auto indexed = reindex_workspace_path(root_, *store, "src/billing/refund.ts", false);
  ASSERT_TRUE(indexed.ok()) << indexed.error();
  const WorkspaceMap after = mint("refund invoice");
  EXPECT_TRUE(std::count(after.likely_relevant_paths.begin(), after.likely_relevant_paths.end(),
                         "/src/billing/refund.ts"))
      << after.workspace_file_tree;
  EXPECT_EQ(section(after.workspace_file_tree, "━━━ LARGEST CODE FILES").front(),
            "/src/billing/refund.ts (Lines: 5)");

  // The index made again without the new file's rows: the kept connection was on the removed store.
  ASSERT_TRUE(remove_store_files(*store).ok());
  fs::remove(root_ / "src/billing/refund.ts");
  index();
  const WorkspaceMap rebuilt = mint("refund invoice");
  EXPECT_EQ(rebuilt.workspace_file_tree.find("refund.ts"), std::string::npos) << rebuilt.workspace_file_tree;
  EXPECT_EQ(section(rebuilt.workspace_file_tree, "━━━ LARGEST CODE FILES").front(),
            "/src/billing/totals.ts (Lines: 3)");
}

TEST(PrepareChatWorkspaceMap, ChecksTheChatsFolder) {
  quorvex::testing::TempDataHome home;
  const fs::path folder = home.path() / "My Project";
  fs::create_directories(folder);
  std::ofstream(home.path() / "file.txt") << "x";
  lanes::PersistedLanes persisted;
  persisted.bindings["bound"] = {"bound", {folder.string() + "/", true}, {}};
  persisted.bindings["blank"] = {"blank", {"  ", true}, {}};
  persisted.bindings["gone"] = {"gone", {(home.path() / "gone").string(), true}, {}};
  persisted.bindings["file"] = {"file", {(home.path() / "file.txt").string(), true}, {}};
  lanes::ChatLaneHost host(persisted, home.app_paths());

  auto input = prepare_chat_workspace_map(&host, " bound ", std::optional<std::string>("  why invoices  "));
  ASSERT_TRUE(input.ok()) << input.error();
  EXPECT_EQ(input->root, fs::path(folder.string() + "/"));
  EXPECT_EQ(input->salience_query, "why invoices");
  EXPECT_EQ(input->options.label, "My Project");
  EXPECT_TRUE(input->options.empty_as_tree);
  EXPECT_FALSE(input->options.include_recent_edits);
  EXPECT_FALSE(input->options.absolute_paths);
  EXPECT_EQ(prepare_chat_workspace_map(&host, "bound", std::nullopt)->salience_query, "");

  struct Case {
    lanes::ChatLaneHost* host;
    const char* chat;
    std::string error;
  };
  for (const Case& c : {
           Case{&host, "  ", "FOLDER TREE mint requires thread_id (lane bind)."},
           Case{nullptr, "bound", "Chat lane host missing."},
           Case{&host, " nobody ", "Chat `nobody` has no folder bind. Cannot mint FOLDER TREE."},
           Case{&host, "blank", "Chat `blank` has no folder bind. Cannot mint FOLDER TREE."},
           Case{&host, "gone", "Bound folder `" + (home.path() / "gone").string() + "` is not a directory."},
           Case{&host, "file",
                "Bound folder `" + (home.path() / "file.txt").string() + "` is not a directory."},
       }) {
    auto refused = prepare_chat_workspace_map(c.host, c.chat, std::nullopt);
    ASSERT_FALSE(refused.ok()) << c.chat;
    EXPECT_EQ(refused.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvex::workspace
