// The checks a terminal command gets before it starts, on real project trees.

#include "agent/tools/terminal/command_prechecks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using Kind = ManifestCheck::Kind;
using VerifyKind = VerifyResolution::Kind;

void write_file(const fs::path& path, const std::string& text = "") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class CommandPrechecks : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    root_ = base_ / "workspace";
    fs::create_directories(root_);
  }

  testing::TempDir dir_;
  fs::path base_;
  fs::path root_;
};

TEST_F(CommandPrechecks, CargoFindsTheCrate) {
  write_file(root_ / "crates" / "app" / "Cargo.toml");
  // Crates that the search does not reach: too deep, hidden, under target or node_modules.
  for (const char* hidden :
       {"a/b/c/d/Cargo.toml", ".git/x/Cargo.toml", "target/x/Cargo.toml", "node_modules/x/Cargo.toml"}) {
    write_file(root_ / hidden);
  }
  EXPECT_EQ(check_cargo_manifest("cargo test", root_, root_),
            (ManifestCheck{Kind::RunInFolder, (root_ / "crates" / "app").string(), "", ""}));
  EXPECT_EQ(check_cargo_manifest("cargo build", root_ / "crates" / "app" / "src", root_).kind,
            Kind::NoObjection);

  write_file(root_ / "tools" / "gen" / "Cargo.toml");
  const ManifestCheck several = check_cargo_manifest("RUST_LOG=1 cargo +nightly test", root_, root_);
  EXPECT_EQ(several.kind, Kind::Refusal);
  EXPECT_EQ(
      several.message,
      "No Cargo.toml at or above " + root_.string() +
          ". This workspace has 2 Rust crates \u2014 cargo discovers manifests by walking up only, so it "
          "cannot see these from the spawn folder:\n- " +
          (root_ / "crates" / "app").string() + "\n- " + (root_ / "tools" / "gen").string());
  EXPECT_EQ(several.hint,
            "cd into one of the crate folders above (cwd persists across calls), or prefix on the same call: "
            "`cd <crate-dir> && cargo test`.");

  for (const char* command :
       {"cargo build --manifest-path crates/app/Cargo.toml",
        "cargo test --manifest-path=crates/app/Cargo.toml", "cargo install ripgrep",
        "cd crates/app && cargo test", "cargo test | tee log", "cargo", "rustc main.rs"}) {
    EXPECT_EQ(check_cargo_manifest(command, root_, root_).kind, Kind::NoObjection) << command;
  }
}

TEST_F(CommandPrechecks, NoCrateAnywhere) {
  write_file(root_ / "a" / "b" / "c" / "d" / "Cargo.toml");
  const ManifestCheck none = check_cargo_manifest("cargo check", root_, root_);
  EXPECT_EQ(none,
            (ManifestCheck{Kind::Refusal, "",
                           "No Cargo.toml exists anywhere in this workspace \u2014 there is no Rust crate to "
                           "build or test. This is not a working-directory problem.",
                           ""}));
}

TEST_F(CommandPrechecks, AManifestAboveTheWorkspaceIsNotUsed) {
  // A package.json and a Cargo.toml in the folder that holds the workspace must not count for it.
  write_file(base_ / "package.json", R"({"scripts":{"typecheck":"echo outside"}})");
  write_file(base_ / "tsconfig.json", "{}");
  write_file(base_ / "Cargo.toml");
  write_file(root_ / "web" / "package.json", R"({"scripts":{"build":"vite build"}})");
  fs::create_directories(root_ / "docs");

  EXPECT_EQ(check_node_manifest("npm run build", root_ / "docs", root_),
            (ManifestCheck{Kind::RunInFolder, (root_ / "web").string(), "", ""}));
  EXPECT_EQ(check_cargo_manifest("cargo test", root_ / "docs", root_).kind, Kind::Refusal);
  const VerifyResolution verify = resolve_verify_command("npx tsc --noEmit", root_ / "docs", root_);
  EXPECT_EQ(verify.kind, VerifyKind::NoTarget);
  EXPECT_EQ(verify.message,
            "No TypeScript type-check target found. There is no `tsconfig.json` and no "
            "`typecheck`/`type-check`/`check` script in `package.json` at or above " +
                (root_ / "docs").string() + ".");
  // A spawn folder outside the workspace finds nothing either.
  EXPECT_EQ(resolve_verify_command("npx tsc --noEmit", base_, root_).kind, VerifyKind::NoTarget);
}

TEST_F(CommandPrechecks, NodeManifest) {
  for (int i = 0; i < 12; ++i) write_file(root_ / ("p" + std::to_string(10 + i)) / "package.json", "{}");
  struct Case {
    const char* command;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"npm ci", true},
      {"yarn test", true},
      {"npm t", true},
      {"bun start", true},
      {"pnpm restart", true},
      {"npm install", false},
      {"npm run build --prefix web", false},
      {"pnpm --filter=web run build", false},
      {"pnpm run build --filter=web", false},
      {"yarn run dev -C web", false},
      {"bun test", false},
      {"npx vite", false},
      {"npm run build && ls", false},
      {"npm", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_node_manifest(c.command, root_, root_).kind == Kind::Refusal, c.refused) << c.command;
  }
  const ManifestCheck twelve = check_node_manifest("npm test", root_, root_);
  std::string list;
  for (int i = 0; i < 8; ++i) list += "\n- " + (root_ / ("p" + std::to_string(10 + i))).string();
  EXPECT_EQ(twelve.message,
            "No package.json at or above " + root_.string() +
                ". This workspace has 12 Node project folders \u2014 npm/pnpm/yarn/bun discover "
                "manifests by walking up only, so they cannot see these from the spawn folder:" +
                list + "\n\u2026 and 4 more");
  EXPECT_EQ(
      twelve.hint,
      "cd into one of the project folders above (cwd persists across calls), or prefix on the same call: "
      "`cd <project-dir> && npm run build`.");
}

TEST_F(CommandPrechecks, VerifyCommandResolution) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* command;
    VerifyResolution::Kind kind;
    const char* resolved;
  };
  const std::vector<Case> cases = {
      {"check script beside yarn.lock",
       {{"package.json", R"({"scripts":{"typecheck":"  ","check":"tsc"}})"}, {"yarn.lock", ""}},
       "npx tsc --noEmit --pretty",
       VerifyKind::Resolved,
       "yarn run check"},
      {"tsconfig without a local compiler",
       {{"tsconfig.json", "{}"}},
       "npx tsc --noEmit --pretty",
       VerifyKind::Resolved,
       "npx -p typescript tsc --noEmit --pretty"},
      {"tsconfig with a local compiler",
       {{"tsconfig.json", "{}"}, {"node_modules/.bin/tsc", ""}},
       "npx tsc --noEmit -p tsconfig.app.json",
       VerifyKind::Resolved,
       "./node_modules/.bin/tsc --noEmit -p tsconfig.app.json"},
      {"after a cd step",
       {{"tsconfig.json", "{}"}},
       "cd web && npx --yes tsc --noEmit --no-emit",
       VerifyKind::Resolved,
       "npx -p typescript tsc --noEmit"},
      {"npx option -p",
       {{"tsconfig.json", "{}"}},
       "npx -p typescript tsc --noEmit",
       VerifyKind::NotApplicable,
       ""},
      {"npx --package",
       {{"tsconfig.json", "{}"}},
       "npx --package=typescript tsc --noEmit",
       VerifyKind::NotApplicable,
       ""},
      {"not tsc", {{"tsconfig.json", "{}"}}, "npx eslint .", VerifyKind::NotApplicable, ""},
      {"watch mode is a verification too",
       {{"tsconfig.json", "{}"}},
       "npx tsc --watch",
       VerifyKind::Resolved,
       "npx -p typescript tsc --noEmit --watch"},
      {"not a verification", {{"tsconfig.json", "{}"}}, "npx tsx script.ts", VerifyKind::NotApplicable, ""},
      {"script in package.json without a tsconfig",
       {{"package.json", R"({"scripts":{"type-check":"tsc"}})"}},
       "npx tsc -b",
       VerifyKind::Resolved,
       "npm run type-check"},
      {"invalid package.json", {{"package.json", "{"}}, "npx tsc --noEmit", VerifyKind::NoTarget, ""},
  };
  for (const Case& c : cases) {
    testing::TempDir case_dir;
    const fs::path project = fs::canonical(case_dir.path());
    for (const auto& [name, text] : c.files) write_file(project / name, text);
    fs::create_directories(project / "src" / "deep");
    const VerifyResolution resolution = resolve_verify_command(c.command, project / "src" / "deep", project);
    EXPECT_EQ(resolution.kind, c.kind) << c.name;
    EXPECT_EQ(resolution.command, c.resolved) << c.name;
    if (c.kind == VerifyKind::Resolved) {
      EXPECT_EQ(resolution.folder, project.string()) << c.name;
    }
    EXPECT_EQ(resolution.hint, "") << c.name;
  }
}

TEST_F(CommandPrechecks, NodeTestPaths) {
  write_file(root_ / "tests" / "a.test.js");
  struct Case {
    std::string command;
    TestPathCheck check;
  };
  const std::vector<Case> cases = {
      {"node --test tests/a.test.js", {}},
      {"node --test tests/a.test.js tests/b.test.js", {}},
      {"node --test 'tests/*.test.js'", {}},
      {"node --test", {}},
      {"node tests/missing.test.js", {}},
      {"node --test --watch tests/missing.test.js",
       {true, "tests/missing.test.js", (root_ / "tests" / "missing.test.js").string()}},
      {"CI=1 node --test " + (base_ / "gone.js").string(),
       {true, (base_ / "gone.js").string(), (base_ / "gone.js").string()}},
  };
  for (const Case& c : cases) EXPECT_EQ(check_node_command_args(c.command, root_), c.check) << c.command;
  EXPECT_EQ(
      missing_test_path_message({true, "t/x.js", "/w/t/x.js"}),
      "The test path `t/x.js` does not exist (resolved: /w/t/x.js). This is not a working-directory problem "
      "\u2014 the spawn folder is correct.");
}

TEST_F(CommandPrechecks, CannotCompleteOutcomes) {
  struct Case {
    CannotCompleteReason reason;
    const char* command;
    const char* code;
    const char* intent;
  };
  const std::vector<Case> cases = {
      {CannotCompleteReason::UnresolvedCdPrefix, "cd nope && npm test", "unresolved_cd_prefix",
       "verify_project"},
      {CannotCompleteReason::NoVerifyTarget, "ls", "no_verify_target", "verify_project"},
      {CannotCompleteReason::NoCargoManifest, "cargo run", "no_cargo_manifest", "terminal_command"},
      {CannotCompleteReason::NoNodeManifest, "npm start", "no_node_manifest", "run_app"},
      {CannotCompleteReason::MissingTestPath, "node --test x.js", "missing_test_path", "terminal_command"},
  };
  for (const Case& c : cases) {
    terminal::TerminalEvent expected;
    expected.status = "cannot_complete";
    expected.reason = c.code;
    expected.command = c.command;
    expected.cwd = root_.string();
    expected.intent = c.intent;
    expected.stdin_policy = "closed";
    expected.spawn_modality = "pipe_finite";
    EXPECT_EQ(cannot_complete_outcome(c.reason, c.command, root_), expected) << c.code;
  }
}

}  // namespace
}  // namespace quorvex::tools
