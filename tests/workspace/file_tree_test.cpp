// The workspace file tree built from a real temporary folder: order, counts,
// line counts, the largest files, links, ignore rules and the brain folder.

#include "workspace/file_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

using index_test::put;

std::vector<std::string> names_of(const std::vector<FileTreeNode>& nodes) {
  std::vector<std::string> names;
  for (const FileTreeNode& node : nodes) names.push_back(node.name);
  return names;
}

const FileTreeNode* find(const std::vector<FileTreeNode>& nodes, const std::string& name) {
  for (const FileTreeNode& node : nodes) {
    if (node.name == name) return &node;
  }
  return nullptr;
}

class WorkspaceFileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "ws";
    fs::create_directories(root_);
  }

  FileTreeResult build(const FileTreeRules& rules = {}) {
    auto result = build_workspace_file_tree(dir_.app_paths(), root_, rules);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result).value() : FileTreeResult{};
  }

  quorvex::testing::TempDataHome dir_;
  fs::path root_;
};

TEST_F(WorkspaceFileTree, EmptyWorkspace) {
  OrderedJson json = build();
  EXPECT_EQ(json.dump(), R"({"tree":[],"largestFiles":[],"rootFileCount":0})");
}

TEST_F(WorkspaceFileTree, OrderCountsAndNodeForm) {
  fs::create_directories(root_ / "src");
  put(root_ / "Docs/guide.md", "g");
  put(root_ / "src/deep/x.ts", "a\nb\n");
  put(root_ / "B.md", "b");
  put(root_ / "a.txt", "a");
  const FileTreeResult result = build();
  EXPECT_EQ(names_of(result.tree), (std::vector<std::string>{"Docs", "src", "a.txt", "B.md"}));
  EXPECT_EQ(result.root_file_count, 4u);
  const FileTreeNode* src = find(result.tree, "src");
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->file_count, 1u);
  EXPECT_EQ(src->path, "/src");

  const FileTreeNode& x = (*(*src->children)[0].children)[0];
  OrderedJson json = x;
  json.erase("mtimeMs");
  EXPECT_EQ(
      json.dump(),
      R"({"name":"x.ts","kind":"file","path":"/src/deep/x.ts","status":"unmodified","lastModifiedBy":null,)"
      R"("lastModifiedAt":null,"lineCount":2,"fileCount":null,"size":4,"children":null})");
  EXPECT_TRUE(x.mtime_ms.has_value());
  OrderedJson largest = result.largest_files;
  EXPECT_EQ(largest.dump(), R"([{"path":"/src/deep/x.ts","size":4,"lineCount":2}])");
}

TEST(WorkspaceTreeLines, CountingThroughTheBuffer) {
  quorvex::testing::TempDir dir;
  struct Case {
    std::string bytes;
    std::optional<std::uint64_t> lines;
  };
  const std::string long_line(20000, 'x');
  const std::vector<Case> cases = {{"", 0},
                                   {"one", 1},
                                   {"one\n", 1},
                                   {"a\nb", 2},
                                   {"a\r\nb\r\n", 2},
                                   {long_line + "\n" + long_line, 2},
                                   {std::string("a\n\0b", 4), std::nullopt},
                                   {long_line + std::string("\0", 1), std::nullopt}};
  for (const Case& c : cases) {
    put(dir.path() / "f", c.bytes);
    EXPECT_EQ(count_text_lines(dir.path() / "f"), c.lines) << c.bytes.size();
  }
  EXPECT_EQ(count_text_lines(dir.path() / "missing"), std::nullopt);
}

TEST_F(WorkspaceFileTree, LargestFilesKeepTwentyByLinesThenPath) {
  for (int i = 0; i < 100; ++i) {
    const int lines = i % 50;  // two files of each count; 0 never enters the list
    std::string text;
    for (int l = 0; l < lines; ++l) text += "x\n";
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.py", i);
    put(root_ / "src" / name, text);
  }
  put(root_ / "bin.c", std::string("a\0b", 3));
  const FileTreeResult result = build();
  ASSERT_EQ(result.largest_files.size(), 20u);
  EXPECT_EQ(result.largest_files[0].path, "/src/f049.py");
  EXPECT_EQ(result.largest_files[1].path, "/src/f099.py");
  EXPECT_EQ(result.largest_files[19].line_count, 40u);
  EXPECT_EQ(result.largest_files[19].path, "/src/f090.py");
  const FileTreeNode* bin = find(result.tree, "bin.c");
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->line_count, std::nullopt);
  EXPECT_EQ(bin->size, 3u);
}

TEST_F(WorkspaceFileTree, LinksDefaultNamesAndNonSourceFiles) {
  put(root_ / "node_modules/react/index.js", "x");
  put(root_ / "src/.DS_Store", "x");
  put(root_ / "notes.txt", "x\ny");
  put(dir_.path() / "outside/secret.ts", "s");
  fs::create_symlink(dir_.path() / "outside", root_ / "out_dir");
  fs::create_symlink(dir_.path() / "outside/secret.ts", root_ / "out_file.ts");
  const FileTreeResult result = build();
  EXPECT_EQ(names_of(result.tree), (std::vector<std::string>{"src", "notes.txt"}));
  EXPECT_EQ(find(result.tree, "src")->file_count, 0u);
  EXPECT_EQ(find(result.tree, "notes.txt")->line_count, std::nullopt);  // not a source file
  EXPECT_TRUE(result.largest_files.empty());
}

// Rules that ignore one name inside the folder that brought them, to check
// that folder rules are scoped to that folder while the walk is inside it.
class ScopedNameIgnore : public DefaultTreeIgnore {
 public:
  bool is_ignored(std::string_view path, bool is_folder) const override {
    for (const std::string& scope : scopes_) {
      if (path == scope + "/hide.me") return true;
    }
    return DefaultTreeIgnore::is_ignored(path, is_folder);
  }
  bool enter_folder(const fs::path& folder, std::string_view relative) override {
    if (!fs::exists(folder / "RULES")) return false;
    scopes_.emplace_back(relative);
    return true;
  }
  void leave_folder() override { scopes_.pop_back(); }

 private:
  std::vector<std::string> scopes_;
};

TEST_F(WorkspaceFileTree, FolderRulesApplyInsideTheirFolderOnly) {
  put(root_ / "a/RULES", "");
  put(root_ / "a/hide.me", "");
  put(root_ / "a/keep.txt", "");
  put(root_ / "b/hide.me", "");
  FileTreeRules rules;
  rules.load_ignore = [](const fs::path&) { return std::make_unique<ScopedNameIgnore>(); };
  const FileTreeResult result = build(rules);
  EXPECT_EQ(names_of(*find(result.tree, "a")->children), (std::vector<std::string>{"keep.txt", "RULES"}));
  EXPECT_EQ(names_of(*find(result.tree, "b")->children), (std::vector<std::string>{"hide.me"}));
}

TEST_F(WorkspaceFileTree, GitignoreOfASubfolderHidesOnlyBelowIt) {
  put(root_ / "a/.gitignore", "*.log\n");
  put(root_ / "a/x.log", "");
  put(root_ / "a/deep/y.log", "");
  put(root_ / "b/z.log", "");
  put(root_ / "c.log", "");
  put(root_ / ".gitignore", "/b/\n");
  const FileTreeResult result = build();
  EXPECT_EQ(names_of(result.tree), (std::vector<std::string>{"a", ".gitignore", "c.log"}));
  const FileTreeNode* a = find(result.tree, "a");
  EXPECT_EQ(names_of(*a->children), (std::vector<std::string>{"deep", ".gitignore"}));
  EXPECT_TRUE((*a->children)[0].children->empty());
}

TEST_F(WorkspaceFileTree, BrainSkillsComeFirst) {
  put(root_ / "a.ts", "x");
  const fs::path brain = paths::workspace_brain_data_dir(dir_.app_paths(), root_).value();
  put(brain / "skills/one.md", "1");
  put(brain / "skills/sub/two.md", "2");
  const FileTreeResult result = build();
  ASSERT_EQ(names_of(result.tree), (std::vector<std::string>{".WorkspaceBrain", "a.ts"}));
  const FileTreeNode& node = result.tree[0];
  EXPECT_EQ(node.path, "/.WorkspaceBrain");
  EXPECT_EQ(node.file_count, 2u);
  ASSERT_EQ(names_of(*node.children), (std::vector<std::string>{"skills"}));
  const FileTreeNode& skills = (*node.children)[0];
  EXPECT_EQ(skills.path, "/.WorkspaceBrain/skills");
  EXPECT_EQ(names_of(*skills.children), (std::vector<std::string>{"sub", "one.md"}));
  EXPECT_EQ((*skills.children)[1].line_count, std::nullopt);
  EXPECT_EQ(result.root_file_count, 3u);
}

TEST_F(WorkspaceFileTree, UnlistableSubfolderFailsTheWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  put(root_ / "locked/x.ts", "x");
  fs::permissions(root_ / "locked", fs::perms::none);
  auto result = build_workspace_file_tree(dir_.app_paths(), root_);
  fs::permissions(root_ / "locked", fs::perms::owner_all);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Permission denied");
}

TEST_F(WorkspaceFileTree, LinesAreCountedForTheMapsCodeFilesOnly) {
  for (const char* file : {"src/app.tsx", "Makefile", "site.css", "tests/fixtures/x.js", "assets/index-3f9a1c.js",
                           "yarn.lock", "notes.txt"}) {
    put(root_ / file, "a\nb\n");
  }
  const FileTreeResult result = build();
  std::vector<std::string> counted;
  for (const LargestFileEntry& entry : result.largest_files) counted.push_back(entry.path);
  EXPECT_EQ(counted, (std::vector<std::string>{"/src/app.tsx"}));
  EXPECT_EQ(find(result.tree, "Makefile")->line_count, std::nullopt);
  EXPECT_EQ(find(result.tree, "site.css")->line_count, std::nullopt);
}

// The tree's described record writes the answer's bytes exactly, for a folder as deep as a large repository's:
// the page's types of the answer are of what the window receives.
TEST_F(WorkspaceFileTree, TheDescribedRecordWritesTheAnswersBytes) {
  fs::path deep = root_;
  for (int level = 0; level < 120; ++level) deep /= "d" + std::to_string(level % 10);
  put(deep / "leaf.ts", "x\ny\n");
  put(root_ / "README.md", "# r\n");
  put(root_ / "src/a.ts", "a\n");
  fs::create_directories(root_ / "empty");
  const FileTreeResult result = build();
  const std::string answered = OrderedJson(result).dump();
  auto described = records::write_json_text(result);
  ASSERT_TRUE(described.ok()) << described.error();
  EXPECT_EQ(*described, answered);
  EXPECT_NE(answered.find("\"lineCount\":2,\"fileCount\":null"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::workspace
