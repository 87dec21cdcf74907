// The workspace map's text: count lines, file lines, how lines are joined, the folder tree of a
// listing and the empty-folder texts.

#include "workspace/workspace_map_render.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex::workspace {
namespace {
using Lines = std::vector<std::string>;

FileTreeNode file(const std::string& path) {
  FileTreeNode node;
  node.kind = "file";
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  return node;
}

FileTreeNode folder(const std::string& path, std::vector<FileTreeNode> children) {
  FileTreeNode node;
  node.kind = "directory";
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  node.file_count = count_tree_files(children);
  node.children = std::move(children);
  return node;
}

TEST(MapCountLine, OneFileIsSingular) {
  EXPECT_EQ(map_count_line("/", 0), "/ (0 files)");
  EXPECT_EQ(map_count_line("/src", 1), "/src (1 file)");
  EXPECT_EQ(map_count_line("/src", 2), "/src (2 files)");
}

TEST(MapFileLine, LinesAndInContextMarker) {
  MapRenderContext context;
  context.in_context = {"/src/a.ts"};
  EXPECT_EQ(render_map_file_line({"/src/a.ts", 12}, context), "/src/a.ts (Lines: 12) (Currently in Context)");
  EXPECT_EQ(render_map_file_line({"/src/b.ts", 0}, context), "/src/b.ts");
  EXPECT_EQ(render_map_file_line({"/src/b.ts", std::nullopt}, context), "/src/b.ts");
  context.root = "/work/proj";
  context.absolute_paths = true;
  context.in_context = {"/work/proj/src/a.ts"};
  EXPECT_EQ(render_map_file_line({"/src/a.ts", 3}, context),
            "/work/proj/src/a.ts (Lines: 3) (Currently in Context)");
}

TEST(JoinMapLines, Cases) {
  struct Case {
    Lines lines;
    std::string text;
  };
  for (const Case& c : {
           Case{{}, ""},
           Case{{"", "", "a"}, "a"},
           Case{{"a", "", "", "b"}, "a\n\nb"},
           Case{{"a", "", "b", "", ""}, "a\n\nb"},
           Case{{"  a", "b  "}, "a\nb"},
           Case{{"a", "  ", "", "b"}, "a\n  \n\nb"},
       }) {
    EXPECT_EQ(join_map_lines(c.lines), c.text);
  }
}

TEST(MapFolderTree, TwoLevelsInTreeOrderHiddenDotFoldersLeftOut) {
  const std::vector<FileTreeNode> listing = {
      folder("/src", {folder("/src/lib",
                             {folder("/src/lib/deep", {file("/src/lib/deep/x.ts")}), file("/src/lib/b.ts")}),
                      file("/src/A.ts"), file("/src/b.ts")}),
      folder("/.git", {file("/.git/HEAD")}),
      folder("/Docs", {file("/Docs/a.md")}),
      folder("/empty", {}),
      file("/README.md"),
  };
  MapRenderContext context;
  EXPECT_EQ(
      render_folder_tree(listing, 7, context),
      (Lines{"/ (7 files)", "/Docs (1 file)", "/empty (0 files)", "/src (4 files)", "/src/lib (2 files)"}));

  // Focus on the root, a first-level folder and a third-level one.
  context.expanded = {"/", "/src", "/src/lib/deep", "/missing"};
  EXPECT_EQ(
      render_folder_tree(listing, 7, context),
      (Lines{"/ (7 files)", "/README.md", "/Docs (1 file)", "/empty (0 files)", "/src (4 files)", "/src/A.ts",
             "/src/b.ts", "/src/lib (2 files)", "/src/lib/deep (1 file)", "/src/lib/deep/x.ts"}));
}

TEST(MapText, SectionsAppearOnlyWithRows) {
  MapRenderContext context;
  const Lines tree = {"/ (1 file)"};
  MapSections sections;
  EXPECT_EQ(render_workspace_map(sections, tree, context),
            "━━━ FOLDER TREE ━━━\nHidden files excluded.\n/ (1 file)\n━━━ END FOLDER TREE ━━━");
  sections.largest = {{"/a.ts", 9}};
  sections.recent = {{"/a.ts", 9, 5, 1, false}, {"/b.ts", std::nullopt, 4, 1, true}};
  sections.styles = {{"/a.css", 2}};
  EXPECT_EQ(
      render_workspace_map(sections, tree, context),
      "━━━ LIKELY RELEVANT CSS (Top 1) ━━━\n/a.css (Lines: 2)\n━━━ END LIKELY RELEVANT CSS ━━━\n\n"
      "━━━ LARGEST CODE FILES (Top 5) ━━━\n/a.ts (Lines: 9)\n━━━ END LARGEST CODE FILES ━━━\n\n"
      "━━━ RECENTLY EDITED FILES (Top 6) ━━━\nNot exhaustive. (A)=agent (U)=user.\n(A) /a.ts (Lines: 9)\n"
      "(U) /b.ts\n━━━ END RECENTLY EDITED FILES ━━━\n\n"
      "━━━ FOLDER TREE ━━━\nHidden files excluded.\n/ (1 file)\n━━━ END FOLDER TREE ━━━");
  sections = {};
  sections.relevant = {{"/a.ts", 3}, {"/b.ts", std::nullopt}};
  EXPECT_EQ(render_workspace_map(sections, tree, context),
            "━━━ LIKELY RELEVANT (Top 2) ━━━\nArchitecture-predicted from the conversation. Prefer these "
            "paths first "
            "versus exploring sideways.\n/a.ts (Lines: 3)\n/b.ts\n━━━ END LIKELY RELEVANT ━━━\n\n"
            "━━━ FOLDER TREE ━━━\nHidden files excluded.\n/ (1 file)\n━━━ END FOLDER TREE ━━━");
}

TEST(MapText, EmptyFolder) {
  MapRenderContext context;
  EXPECT_EQ(render_empty_workspace_map(" proj ", true, context),
            "━━━ FOLDER TREE ━━━\nroot: proj\n/\n  (empty)\n━━━ END FOLDER TREE ━━━");
  EXPECT_EQ(render_empty_workspace_map("  ", true, context),
            "━━━ FOLDER TREE ━━━\nroot:\n/\n  (empty)\n━━━ END FOLDER TREE ━━━");
  EXPECT_EQ(render_empty_workspace_map("proj", false, context),
            "━━━ FOLDER TREE ━━━\n\nThe user has opened an empty folder called proj.\n"
            "There is nothing to discover here until you create something new.\n━━━ END FOLDER TREE ━━━");
  EXPECT_EQ(render_empty_workspace_map("", false, context),
            "━━━ FOLDER TREE ━━━\n\nThe user has opened an empty folder.\n"
            "There is nothing to discover here until you create something new.\n━━━ END FOLDER TREE ━━━");
  context.root = "/work/proj";
  context.absolute_paths = true;
  EXPECT_EQ(render_empty_workspace_map("proj", true, context),
            "━━━ FOLDER TREE ━━━\nroot: proj\n/work/proj\n  (empty)\n━━━ END FOLDER TREE ━━━");
}

}  // namespace
}  // namespace quorvex::workspace
