// Finding the build and preview commands of the projects that changed files belong to, on real folder
// trees.

#include "agent/side_calls/project_check_detection.h"
#include "agent/side_calls/automatic_verification.h"
#include "records/record_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "paths/path_forms.h"
#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

// A workspace made of the given files ("dir/" names make a folder).
class ProjectTree {
 public:
  explicit ProjectTree(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
      const fs::path path = root() / name;
      if (name.ends_with('/')) {
        fs::create_directories(path);
        continue;
      }
      fs::create_directories(path.parent_path());
      std::ofstream(path) << text;
    }
  }
  const fs::path& root() const { return dir_.path(); }

 private:
  quorvex::testing::TempDir dir_;
};

const std::string kBuildScript = R"({"scripts": {"build": "tsc"}})";
const std::string kNoScripts = R"({"name": "x"})";

struct DetectCase {
  std::string name;
  std::map<std::string, std::string> files;
  std::vector<std::string> entries;
  // kind, cwd, command, label; all empty for no command.
  std::vector<std::string> expected;
};

std::vector<std::string> summary(const std::optional<ProjectCheckCommand>& command, const fs::path& root) {
  if (!command) return {};
  const fs::path expected_folder = command->cwd == "." ? root : root / command->cwd;
  EXPECT_EQ(command->folder, expected_folder);
  return {command->kind, command->cwd, command->command, command->label};
}

TEST(BuildCommandDetection, ChoosesTheTopRankedProjectAndItsCommand) {
  const std::vector<DetectCase> cases = {
      {"no entry paths", {{"Cargo.toml", ""}}, {}, {}},
      {"rust at the root", {{"Cargo.toml", ""}}, {"src/main.rs"}, {"rust", ".", "cargo check", "cargo check"}},
      {"go", {{"server/go.mod", ""}}, {"server/cmd/main.go"}, {"go", "server", "go build ./...", "go build"}},
      {"python by pyproject",
       {{"tool/pyproject.toml", ""}},
       {"tool/a.py"},
       {"python", "tool", "python3 -m compileall -q .", "python compileall"}},
      {"python by requirements",
       {{"requirements.txt", ""}},
       {"app.py"},
       {"python", ".", "python3 -m compileall -q .", "python compileall"}},
      {"equal depth: package.json ranks above go.mod",
       {{"web/package.json", kBuildScript}, {"web/node_modules/", ""}, {"server/go.mod", ""}},
       {"server/main.go", "web/src/App.tsx"},
       {"node", "web", "npm run build", "npm run build"}},
      {"the deeper project wins",
       {{"web/package.json", kBuildScript}, {"web/node_modules/", ""}, {"web/app/package.json", kBuildScript},
        {"web/app/node_modules/", ""}},
       {"web/app/src/x.ts"},
       {"node", "web/app", "npm run build", "npm run build"}},
      {"the deeper project without node_modules gives nothing; the outer one is not tried",
       {{"web/package.json", kBuildScript}, {"web/node_modules/", ""}, {"web/app/package.json", kBuildScript}},
       {"web/app/src/x.ts"},
       {}},
      {"vite config, no build script, pnpm",
       {{"package.json", kNoScripts}, {"vite.config.ts", ""}, {"node_modules/", ""}, {"pnpm-lock.yaml", ""}},
       {"src/main.ts"},
       {"vite", ".", "pnpm exec vite build", "vite build"}},
      {"vite config, blank build script, npm",
       {{"package.json", R"({"scripts": {"build": "   "}})"}, {"vite.config.js", ""}, {"node_modules/", ""}},
       {"src/main.ts"},
       {"vite", ".", "npx vite build", "vite build"}},
      {"vite and next configs with a build script under yarn: vite",
       {{"package.json", kBuildScript}, {"vite.config.mjs", ""}, {"next.config.js", ""}, {"node_modules/", ""},
        {"yarn.lock", ""}},
       {"a.ts"},
       {"vite", ".", "yarn run build", "yarn run build"}},
      {"next config, no build script, bun",
       {{"package.json", kNoScripts}, {"next.config.cjs", ""}, {"node_modules/", ""}, {"bun.lock", ""}},
       {"pages/index.tsx"},
       {"next", ".", "bun exec next build", "next build"}},
      {"next config, no build script, npm",
       {{"package.json", kNoScripts}, {"next.config.ts", ""}, {"node_modules/", ""}},
       {"pages/index.tsx"},
       {"next", ".", "npx next build", "next build"}},
      {"only a build script and no node_modules", {{"package.json", kBuildScript}}, {"index.js"}, {}},
      {"no build script and no config", {{"package.json", kNoScripts}, {"node_modules/", ""}}, {"index.js"}, {}},
      {"unparsable package.json", {{"package.json", "{"}, {"node_modules/", ""}}, {"index.js"}, {}},
      {"scripts that is not an object",
       {{"package.json", R"({"scripts": ["build"]})"}, {"node_modules/", ""}},
       {"index.js"},
       {}},
      {"node_modules as a file does not count",
       {{"package.json", kBuildScript}, {"node_modules", "x"}},
       {"index.js"},
       {}},
      {"a lock file in a parent folder is not consulted",
       {{"pnpm-lock.yaml", ""}, {"app/package.json", kBuildScript}, {"app/node_modules/", ""}},
       {"app/x.js"},
       {"node", "app", "npm run build", "npm run build"}},
      {"backslashes and a leading backslash",
       {{"web/package.json", kBuildScript}, {"web/node_modules/", ""}},
       {"\\web\\src\\a.ts"},
       {"node", "web", "npm run build", "npm run build"}},
      {"a sibling folder with a longer name is not the project",
       {{"web/package.json", kBuildScript}, {"web/node_modules/", ""}, {"web-app/x.ts", ""}},
       {"web-app/x.ts"},
       {}},
      {"a marker that is a folder is not a project", {{"Cargo.toml/", ""}}, {"src/main.rs"}, {}},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectTree tree(c.files);
    EXPECT_EQ(summary(detect_build_command(tree.root(), c.entries), tree.root()), c.expected);
  }
}

TEST(PreviewCommandDetection, ChoosesTheScriptOrTheFrameworksServer) {
  const std::vector<DetectCase> cases = {
      {"no entry paths", {{"package.json", kNoScripts}, {"vite.config.ts", ""}, {"node_modules/", ""}}, {}, {}},
      {"preview and dev scripts: preview wins",
       {{"package.json", R"({"scripts": {"preview": "vite preview", "dev": "vite"}})"},
        {"vite.config.ts", ""},
        {"node_modules/", ""}},
       {"src/a.ts"},
       {"vite", ".", "npm run preview", "vite preview"}},
      {"only a dev script under yarn, next",
       {{"package.json", R"({"scripts": {"dev": "next dev", "preview": " "}})"},
        {"next.config.js", ""},
        {"node_modules/", ""},
        {"yarn.lock", ""}},
       {"app/page.tsx"},
       {"next", ".", "yarn run dev", "next start"}},
      {"vite without scripts under npm",
       {{"package.json", kNoScripts}, {"vite.config.cjs", ""}, {"node_modules/", ""}},
       {"a.ts"},
       {"vite", ".", "npx vite preview", "vite preview"}},
      {"vite without scripts under pnpm",
       {{"package.json", kNoScripts}, {"vite.config.js", ""}, {"node_modules/", ""}, {"pnpm-lock.yaml", ""}},
       {"a.ts"},
       {"vite", ".", "pnpm exec vite preview", "vite preview"}},
      {"next without scripts under bun",
       {{"package.json", kNoScripts}, {"next.config.mjs", ""}, {"node_modules/", ""}, {"bun.lockb", ""}},
       {"a.ts"},
       {"next", ".", "bun exec next start", "next start"}},
      {"both configs: vite",
       {{"package.json", kNoScripts}, {"next.config.js", ""}, {"vite.config.js", ""}, {"node_modules/", ""}},
       {"a.ts"},
       {"vite", ".", "npx vite preview", "vite preview"}},
      {"no framework config", {{"package.json", R"({"scripts": {"dev": "x"}})"}, {"node_modules/", ""}}, {"a.ts"}, {}},
      {"no node_modules", {{"package.json", kNoScripts}, {"vite.config.js", ""}}, {"a.ts"}, {}},
      {"unparsable package.json",
       {{"package.json", "nope"}, {"vite.config.js", ""}, {"node_modules/", ""}},
       {"a.ts"},
       {}},
      {"only package.json projects count: a deeper Cargo project is passed over",
       {{"package.json", kNoScripts}, {"vite.config.js", ""}, {"node_modules/", ""}, {"native/Cargo.toml", ""}},
       {"native/src/lib.rs"},
       {"vite", ".", "npx vite preview", "vite preview"}},
      {"the deepest package project",
       {{"package.json", kNoScripts},
        {"vite.config.js", ""},
        {"node_modules/", ""},
        {"site/package.json", kNoScripts},
        {"site/next.config.js", ""},
        {"site/node_modules/", ""}},
       {"site/pages/a.tsx", "src/b.ts"},
       {"next", "site", "npx next start", "next start"}},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectTree tree(c.files);
    EXPECT_EQ(summary(detect_preview_command(tree.root(), c.entries), tree.root()), c.expected);
  }
}

TEST(ProjectCandidates, WalkUpEachFolderOnceInDiscoveryOrder) {
  ProjectTree tree({{"package.json", ""},
                    {"requirements.txt", ""},
                    {"a/b/go.mod", ""},
                    {"a/Cargo.toml", ""},
                    {"c/pyproject.toml", ""}});
  EXPECT_EQ(find_project_candidates(tree.root(), {"a/b/x.go", "c/y.py", "a/b/z.go"}),
            (std::vector<ProjectCandidate>{{"a/b", "go.mod"}, {"a", "Cargo.toml"}, {"", "package.json"},
                                           {"c", "pyproject.toml"}}));
  EXPECT_EQ(find_project_candidates(tree.root(), {}), (std::vector<ProjectCandidate>{{"", "package.json"}}));
}

TEST(ProjectCandidates, PackageManagerComesFromTheFoldersOwnLockFile) {
  struct Case {
    std::vector<std::string> locks;
    std::string manager;
  };
  const std::vector<Case> cases = {
      {{}, "npm"},
      {{"yarn.lock", "pnpm-lock.yaml"}, "pnpm"},
      {{"yarn.lock", "bun.lockb"}, "yarn"},
      {{"bun.lockb"}, "bun"},
      {{"bun.lock"}, "bun"},
      {{"package-lock.json"}, "npm"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files;
    for (const std::string& lock : c.locks) files["w/" + lock] = "";
    files["w/package.json"] = "{}";
    ProjectTree tree(files);
    EXPECT_EQ(detect_package_manager(tree.root(), "w"), c.manager) << c.manager;
    EXPECT_EQ(detect_package_manager(tree.root(), ""), "npm");
  }
  EXPECT_EQ(package_script_command("npm", "dev"), "npm run dev");
  EXPECT_EQ(package_script_command("bun", "build"), "bun run build");
}

TEST(ProjectCandidates, EntryPathsAreCollectedOncePerPathIgnoringCase) {
  const std::vector<Json> entries = {
      Json{{"path", " src\\App.tsx "}}, Json{{"path", "SRC/app.tsx"}}, Json{{"path", 4}}, Json{{"path", "  "}},
      Json("lib/x.ts"),                 Json{{"path", "lib/y.ts"}},    Json::object(),
  };
  std::vector<ChangedFileEntry> read;
  for (const Json& entry : entries)
    read.push_back(records::read_from_value<ChangedFileEntry>(entry).value_or(ChangedFileEntry{}));
  EXPECT_EQ(collect_entry_paths(read), (std::vector<std::string>{"src/App.tsx", "lib/y.ts"}));
  EXPECT_EQ(collect_entry_paths({{" a\\b "}, {"A/B"}, {""}, {"c"}}), (std::vector<std::string>{"a/b", "c"}));
}

TEST(ProjectCandidates, RelativePathHelpers) {
  struct Case {
    std::string path, normal, parent;
    std::size_t depth;
  };
  const std::vector<Case> cases = {
      {"", "", "", 0},
      {"  /web/app/ ", "web/app/", "web/app", 2},
      {"\\\\web\\app", "web/app", "web", 2},
      {"a//b", "a//b", "a/", 2},
      {"file.txt", "file.txt", "", 1},
      {"///", "", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths::relative_path_form(c.path), c.normal) << c.path;
    EXPECT_EQ(parent_dir_of(c.path), c.parent) << c.path;
    EXPECT_EQ(path_depth(c.path), c.depth) << c.path;
  }
  struct Within {
    std::string path, folder;
    bool within;
  };
  const std::vector<Within> within = {
      {"web/x", "web", true},     {"web", "web", true},        {"web-app/x", "web", false},
      {"web/x", "web-app", false}, {"anything", "", true},     {"\\web\\x", "/web", true},
      {"webx", "web", false},     {"web/a/b", "web/a", true},
  };
  for (const Within& w : within) EXPECT_EQ(path_is_within(w.path, w.folder), w.within) << w.path << " in " << w.folder;
}

}  // namespace
}  // namespace quorvex::tools
