// The rewrites a terminal command gets before it runs: workspace paths written from the root, and the pipe
// of a build's first segment.

#include "terminal/command_rewrites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

TEST(CommandRewrites, FindsTheTopLevelPipe) {
  struct Case {
    const char* command;
    std::optional<std::size_t> pipe;
  };
  const std::vector<Case> cases = {
      {"npm test | tee log", 9},
      {"npm test || echo failed", std::nullopt},
      {"npm test |& tee log", std::nullopt},
      {"echo 'a|b'", std::nullopt},
      {"echo \"a|b\"", std::nullopt},
      {"echo \"a\\\"|b\"", std::nullopt},
      {"(npm test | tee log)", std::nullopt},
      {"{ npm test | tee log; }", std::nullopt},
      {"(a) | b", 4},
      {"|x", 0},
      {"|", 0},
      {"||x", std::nullopt},
      {"a|", 1},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_top_level_pipe(c.command), c.pipe) << c.command;
}

TEST(CommandRewrites, StripsThePipeOfABuildsFirstSegment) {
  struct Case {
    const char* command;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"npm run build | tee build.log && npm test", "npm run build && npm test"},
      {"npm run build 2>&1 | tail -n 50", "npm run build 2>&1"},
      {"npm install | cat; ls", "npm install ; ls"},
      {"npm run build\u3000\t| tee log", "npm run build"},
      {"npm run deploy | tee d.log", "npm run deploy"},
      {"(npm run build | tee log) && ls", "(npm run build | tee log) && ls"},
      {"npm run build || echo failed", "npm run build || echo failed"},
      {"npm run build && npm test | tee t.log", "npm run build && npm test | tee t.log"},
      {"npm run build \"a && b\" | tee log", "npm run build \"a && b\""},
      {"npm run dev | tee dev.log", "npm run dev | tee dev.log"},
      {"git log | head", "git log | head"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_first_segment_pipe(c.command), c.expected) << c.command;
}

TEST(CommandRewrites, RewritesRootAnchoredWorkspacePaths) {
  testing::TempDir dir;
  const fs::path folder = fs::canonical(dir.path()) / "app";
  fs::create_directories(folder / "webapp" / "assets");
  std::ofstream(folder / "webapp" / "main.ts") << "x";
  fs::create_directories(dir.path() / "secret");
  fs::create_symlink(dir.path() / "secret", folder / "leak");
  const std::string root = folder.string();
  struct Case {
    std::string command;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cat /webapp/main.ts", "cat " + root + "/webapp/main.ts"},
      {"FILE=/webapp/main.ts node x.js", "FILE=" + root + "/webapp/main.ts node x.js"},
      {"ls /webapp/ /webapp/main.ts", "ls " + root + "/webapp/ " + root + "/webapp/main.ts"},
      {"cat \"/webapp/main.ts\" '/webapp/assets'",
       "cat \"" + root + "/webapp/main.ts\" '" + root + "/webapp/assets'"},
      {"cat /webapp/main.ts>out", "cat " + root + "/webapp/main.ts>out"},
      {"cat /etc/hosts", "cat /etc/hosts"},
      {"cat " + root + "/webapp/main.ts", "cat " + root + "/webapp/main.ts"},
      {"cat a/webapp/main.ts", "cat a/webapp/main.ts"},
      {"curl http://localhost/webapp/main.ts", "curl http://localhost/webapp/main.ts"},
      {"cat /webapp/missing.ts", "cat /webapp/missing.ts"},
      {"cat /webapp/../../secret", "cat /webapp/../../secret"},
      {"ls /leak", "ls /leak"},
      {"echo /webappish", "echo /webappish"},
      {"npm test", "npm test"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rewrite_root_anchored_paths(c.command, folder), c.expected) << c.command;
}

TEST(GitPager, AddsNoPagerToPagedCommands) {
  struct Case {
    const char* command;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"git log --oneline", "git --no-pager log --oneline"},
      {"   git diff  ", "git --no-pager diff"},
      {"git shortlog -sn", "git --no-pager shortlog -sn"},
      {"git status", "git status"},
      {"git -P log", "git -P log"},
      {"git --no-pager show", "git --no-pager show"},
      {"gitk", "gitk"},
      {" git", " git"},
      {"git logs", "git logs"},
  };
  for (const Case& c : cases) EXPECT_EQ(git_command_with_no_pager(c.command), c.expected) << c.command;
}

}  // namespace
}  // namespace quorvex::terminal
