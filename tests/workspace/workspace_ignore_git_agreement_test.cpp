// The ignore matcher against git itself: small real folders with real ignore
// files, asked of `git check-ignore` and of our matcher, which must agree.
// The workspace rules differ from git on purpose in three places, kept here as
// known differences so that a change on either side shows: a whitelist in a
// deeper ".gitignore" never cancels an ignore from a higher level, the patterns
// of ".git/info/exclude" come after (and so win over) the root's ".gitignore",
// and the built-in names are ignored whatever the files say (no case below
// uses one of those names). The workspace rules also read a backslash in a path
// as a folder separator, as paths from every platform reach them; names that
// hold one are compared on the pattern matcher itself, where git's rules apply.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "workspace/workspace_ignore.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

struct Scenario {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, content
  // Paths asked about; a trailing "/" makes (and asks about) a folder.
  std::vector<std::string> queries;
  // Paths on which the workspace rules answer the opposite of git on purpose.
  std::set<std::string> known_differences = {};
  // Ask the root's pattern matcher directly instead of the workspace rules.
  bool matcher_level = false;
};

std::string git_program() {
  std::stringstream dirs(quorvex::testing::search_path());
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::error_code error;
    const fs::path candidate = fs::path(dir) / "git";
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

using index_test::put;

std::string strip_slash(std::string path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Git with nothing of the user's: no global or system configuration, no global excludes file.
quorvex::testing::ChildResult run_git(const std::string& git, const fs::path& root, const fs::path& home,
                                      std::vector<std::string> args, std::string input = {}) {
  quorvex::testing::ChildOptions options;
  options.args = std::move(args);
  options.cwd = root;
  options.stdin_text = std::move(input);
  options.env = {{"HOME", home.string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"GIT_CONFIG_NOSYSTEM", "1"},
                 {"GIT_CONFIG_GLOBAL", "/dev/null"},
                 {"GIT_DIR", std::nullopt},
                 {"GIT_WORK_TREE", std::nullopt}};
  return quorvex::testing::run_child(git, options);
}

// The paths git reports as ignored.
std::set<std::string> git_ignored(const std::string& git, const fs::path& root, const fs::path& home,
                                  const std::vector<std::string>& queries) {
  std::string input;
  for (const std::string& query : queries) input += strip_slash(query) + '\0';
  const auto result = run_git(git, root, home, {"check-ignore", "--no-index", "--stdin", "-z"}, input);
  EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.err;
  std::set<std::string> ignored;
  std::string path;
  for (char c : result.out) {
    if (c == '\0') {
      ignored.insert(path);
      path.clear();
    } else {
      path += c;
    }
  }
  return ignored;
}

// Our answer as a walk reaches the path: the root level plus a level for every
// folder above the path that has its own ".gitignore".
bool our_answer(const fs::path& root, const std::string& query, bool matcher_level) {
  if (matcher_level) {
    const auto rules = load_dir_gitignore(root);
    return rules && rules->matched(strip_slash(query), query.back() == '/') == IgnoreMatch::Ignore;
  }
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  const std::string path = strip_slash(query);
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string base = path.substr(0, slash);
    add_gitignore_dir(ignore, root / base, base);
  }
  return is_ignored_rel_path(ignore, path, query.back() == '/');
}

void check_scenario(const std::string& git, const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "repo";
  const fs::path home = dir.path() / "home";
  fs::create_directories(root);
  fs::create_directories(home);
  const auto init = run_git(git, root, home, {"init", "-q"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  for (const auto& [path, content] : scenario.files) put(root / path, content);
  for (const std::string& query : scenario.queries) {
    if (query.back() == '/') {
      fs::create_directories(root / query);
    } else if (!fs::exists(root / query)) {
      put(root / query, "x\n");
    }
  }
  const std::set<std::string> by_git = git_ignored(git, root, home, scenario.queries);
  for (const std::string& query : scenario.queries) {
    const bool git_says = by_git.count(strip_slash(query)) > 0;
    const bool known = scenario.known_differences.count(query) > 0;
    EXPECT_EQ(our_answer(root, query, scenario.matcher_level), known ? !git_says : git_says)
        << query << (known ? " (a deliberate difference)" : "") << ": git says "
        << (git_says ? "ignored" : "not ignored");
  }
}

class GitignoreAgainstGit : public ::testing::Test {
 protected:
  void SetUp() override {
    git_ = git_program();
    if (git_.empty()) GTEST_SKIP() << "git is not installed";
  }
  std::string git_;
};

TEST_F(GitignoreAgainstGit, RootPatterns) {
  const std::vector<Scenario> scenarios = {
      {"negation and last match",
       {{".gitignore", "*.log\n!important.log\nimportant2.log\n!important2.log\n*.tmp\n!*.tmp\n*.tmp\n"}},
       {"a.log", "important.log", "sub/important.log", "important2.log", "sub/x.tmp", "x.txt"}},
      {"anchored and unanchored",
       {{".gitignore", "/root.txt\ndoc/*.txt\nname.txt\nsub/deep/\n/top/\n"}},
       {"root.txt", "sub/root.txt", "doc/a.txt", "doc/sub/a.txt", "x/doc/a.txt", "name.txt", "a/b/name.txt",
        "sub/deep/f.c", "x/sub/deep/f.c", "top/f.c", "x/top/f.c"}},
      {"double stars",
       {{".gitignore", "**/logs\nfoo/**\na/**/b\nq**z\n**/deep/x.txt\nmid/**/\n***/triple.txt\n"}},
       {"logs", "x/y/logs/f", "foo/", "foo/x/", "foo/x/y.c", "a/b", "a/m/n/b", "a/bb", "qaz", "q/z", "qa/z",
        "deep/x.txt", "u/v/deep/x.txt", "mid/f.c", "mid/d/", "mid/d/f.c", "triple.txt", "t/u/triple.txt"}},
      {"trailing slash means folders only",
       {{".gitignore", "cache/\nnotes/\n"}},
       {"cache/", "cache/x", "a/cache/", "a/cache/y", "notes", "x/notes"}},
      {"folder contents but not the folder",
       {{".gitignore", "gen/*\n!gen/keep.c\n/*.o\n"}},
       {"gen/", "gen/a.c", "gen/keep.c", "gen/sub/", "gen/sub/b.c", "a.o", "x/a.o"}},
      {"whitelisting a folder under an ignore-all",
       {{".gitignore", "/*\n!/keep/\n!.gitignore\n"}},
       {"keep/", "keep/x.c", "keep/deep/y.c", "other/", "other/x.c", "file.c"}},
      {"escapes",
       {{".gitignore", "\\#hash\n\\!bang\na\\*b\nsp\\ \nplain   \n\\[x\\]\nback\\\\\nta\\\\  \n"}},
       {"#hash", "!bang", "a*b", "axb", "sp ", "sp", "plain", "[x]", "x", "back\\", "ta\\"},
       {},
       true},
      {"comments and blanks",
       {{".gitignore", "# *.c\n\n   \na#b\n"}},
       {"x.c", "a#b", "a"}},
      {"bracket classes",
       {{".gitignore",
         "[abc].txt\n[!m-z]?.md\n[]x].dat\n[a-].csv\nv[0-9].bin\n"
         "[[:digit:]]*.num\n[[:upper:]][[:lower:]].cls\n[[:alpha:][:space:]]x.sp\n"
         "r[!]].r\n[oops\n[[:nope:]]z\n"}},
       {"a.txt", "d.txt", "b1.md", "n1.md", "].dat", "x.dat", "y.dat", "-.csv", "a.csv", "b.csv", "v7.bin",
        "va.bin", "5th.num", "five.num", "Ab.cls", "ab.cls", "AB.cls", "qx.sp", " x.sp", "1x.sp", "ra.r",
        "r].r", "[oops", "oz", ":z"}},
      {"case is kept",
       {{".gitignore", "Readme.md\n*.JPG\n"}},
       {"Readme.md", "readme.md", "a.JPG", "a.jpg"}},
      {"star alone and star folder",
       {{".gitignore", "*/\n!top.c\n"}},
       {"top.c", "d/", "d/x.c", "d/e/y.c"}},
  };
  for (const Scenario& scenario : scenarios) check_scenario(git_, scenario);
}

TEST_F(GitignoreAgainstGit, NestedIgnoreFilesAndExclude) {
  const std::vector<Scenario> scenarios = {
      {"nested levels",
       {{".gitignore", "*.log\n"},
        {"pkg/.gitignore", "/local.txt\n*.tmp\ngen/\n!keep.tmp\n"},
        {"pkg/sub/.gitignore", "*.c\n"}},
       {"a.log", "pkg/a.log", "pkg/local.txt", "pkg/inner/local.txt", "local.txt", "pkg/x.tmp", "x.tmp",
        "pkg/keep.tmp", "pkg/gen/", "pkg/gen/f.h", "gen/f.h", "pkg/sub/x.c", "pkg/x.c", "pkg/sub/deep/y.c"}},
      {"a deeper whitelist does not cancel a higher ignore",
       {{".gitignore", "*.log\n"}, {"sub/.gitignore", "!keep.log\n"}},
       {"sub/keep.log", "sub/other.log"},
       {"sub/keep.log"}},
      {"exclude file",
       {{".git/info/exclude", "*.secret\n/private/\n"}},
       {"a.secret", "d/a.secret", "private/x", "d/private/x"}},
      {"exclude file with a root ignore file",
       {{".gitignore", "*.log\n"}, {".git/info/exclude", "!debug.log\n*.bak\n"}},
       {"debug.log", "other.log", "x.bak"},
       {"debug.log"}},
  };
  for (const Scenario& scenario : scenarios) check_scenario(git_, scenario);
}

}  // namespace
}  // namespace quorvex::workspace
