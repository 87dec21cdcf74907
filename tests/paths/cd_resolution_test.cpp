// The leading `cd` steps of terminal commands, resolved against real folders.

#include "paths/cd_resolution.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "paths/shell_path_policy.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;
using Kind = CdResolution::Kind;

class CdResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    bound_ = base_ / "app";
    for (const char* folder : {"web/src", "web/lib", "my dir", "a&&b", "api", ".hidden", "x-cd"}) {
      fs::create_directories(bound_ / folder);
    }
    fs::create_directories(base_ / "outside");
    std::ofstream(bound_ / "README.md") << "readme";
    fs::create_symlink(base_ / "outside", bound_ / "out_link");
    fs::create_symlink("web", bound_ / "web_link");
  }

  CdResolution resolve(const std::string& command) { return resolve_cd_targets(command, bound_, bound_); }

  testing::TempDir dir_;
  fs::path base_;
  fs::path bound_;
};

TEST_F(CdResolutionTest, ResolvesLeadingSteps) {
  struct Case {
    std::string command;
    std::string rest;
    fs::path cwd;
  };
  const std::vector<Case> cases = {
      {"cd web && npm test", "npm test", bound_ / "web"},
      {"CD web ; npm test", "npm test", bound_ / "web"},
      {"cd\tweb&&npm test", "npm test", bound_ / "web"},
      {"  cd web && cd src && ls", "ls", bound_ / "web/src"},
      {"cd -- web && ls", "ls", bound_ / "web"},
      {"cd \"my dir\" && ls", "ls", bound_ / "my dir"},
      {"cd my\\ dir && ls", "ls", bound_ / "my dir"},
      {"cd 'a&&b' && ls", "ls", bound_ / "a&&b"},
      {"cd web/../api && ls", "ls", bound_ / "api"},
      {"cd web\\src && ls", "ls", bound_ / "web/src"},
      {"cd web_link && ls", "ls", bound_ / "web_link"},
      {"cd . && ls", "ls", bound_},
      {"cd ./ && ls", "ls", bound_},
      {"cd " + (bound_ / "web").string() + " && ls", "ls", bound_ / "web"},
      {"cd /web/src && ls", "ls", bound_ / "web/src"},
      {"cd web && cd " + bound_.string() + "/ && ls", "ls", bound_},
      {"cd web && cd " + (bound_ / "web").string() + " && ls", "ls", bound_ / "web"},
      {"cd web", "", bound_ / "web"},
      {"npm test", "npm test", bound_},
      {"cdx && ls", "cdx && ls", bound_},
      {"", "", bound_},
  };
  for (const Case& c : cases) {
    const CdResolution result = resolve(c.command);
    ASSERT_EQ(result.kind, Kind::Resolved) << c.command << ": " << render_cd_failure(result).message;
    EXPECT_EQ(result.rest, c.rest) << c.command;
    EXPECT_EQ(result.cwd, c.cwd) << c.command;
  }
}

TEST_F(CdResolutionTest, RefusesTargetsTheShellDecides) {
  struct Case {
    std::string command;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"cd $HOME && ls", "$HOME"},
      {"cd \"$(dirname x)\" && ls", "$(dirname x)"},
      {"cd `pwd` && ls", "`pwd`"},
      {"cd we* && ls", "we*"},
      {"cd we? && ls", "we?"},
      {"cd [w]eb && ls", "[w]eb"},
      {"cd - && ls", "-"},
      {"cd -P web && ls", "-P web"},
      {"cd ~ && ls", "~"},
      {"cd ~/app && ls", "~/app"},
      {"cd web && cd ${X}/y && ls", "${X}/y"},
      {"cd && ls", "~"},
      {"cd", "~"},
      {"cd;ls", "~"},
      {"CD&& ls", "~"},
      {"cd -- && ls", "~"},
  };
  for (const Case& c : cases) {
    const CdResolution result = resolve(c.command);
    ASSERT_EQ(result.kind, Kind::Refused) << c.command;
    EXPECT_EQ(result.target, c.target) << c.command;
    EXPECT_EQ(render_cd_failure(result).message, shell_path_escape_error(c.target)) << c.command;
  }
  EXPECT_EQ(resolve("cd web && cd $X && ls").cwd, bound_ / "web");
}

TEST_F(CdResolutionTest, FailsOnTargetsThatAreNoFolderInside) {
  struct Case {
    std::string command;
    CdFailureCode code;
    std::string target;
    fs::path checked;
    fs::path cwd;
  };
  const std::vector<Case> cases = {
      {"cd .. && ls", CdFailureCode::OutsideBind, "..", base_, bound_},
      {"cd web/../.. && ls", CdFailureCode::OutsideBind, "web/../..", base_, bound_},
      {"cd /etc && ls", CdFailureCode::OutsideBind, "/etc", "/etc", bound_},
      {"cd " + (base_ / "outside").string() + " && ls", CdFailureCode::OutsideBind,
       (base_ / "outside").string(), base_ / "outside", bound_},
      {"cd out_link && ls", CdFailureCode::OutsideBind, "out_link", bound_ / "out_link", bound_},
      {"cd README.md && ls", CdFailureCode::TargetNotDirectory, "README.md", bound_ / "README.md", bound_},
      {"cd web && cd nope && ls", CdFailureCode::TargetMissing, "nope", bound_ / "web/nope", bound_ / "web"},
      {"cd 'no such ' && ls", CdFailureCode::TargetMissing, "no such ", bound_ / "no such", bound_},
  };
  for (const Case& c : cases) {
    const CdResolution result = resolve(c.command);
    ASSERT_EQ(result.kind, Kind::Failed) << c.command;
    EXPECT_EQ(cd_failure_code_text(result.code), cd_failure_code_text(c.code)) << c.command;
    EXPECT_EQ(result.target, c.target) << c.command;
    EXPECT_EQ(result.checked, c.checked) << c.command;
    EXPECT_EQ(result.cwd, c.cwd) << c.command;
  }
}

TEST_F(CdResolutionTest, RendersFailuresWithTheFoldersThatExist) {
  const CdResolution missing = resolve("cd web && cd nope && ls");
  const std::string web = (bound_ / "web").string();
  EXPECT_EQ(
      render_cd_failure(missing),
      (CdFailureText{"The `cd nope` prefix does not name a real directory \u2014 checked: " + web +
                         "/nope. Nothing ran; the chain was not executed from a fallback folder.\n"
                         "Directories that exist under " +
                         web + ": \n- lib\n- src",
                     "The `cd` failed \u2014 the working directory is unchanged. Fix the pointer and put the "
                     "`cd` and the command on the same call: `cd <dir> && <command>`."}));

  // At most 12 names, sorted, no hidden folders, no links, no files.
  const CdFailureText root = render_cd_failure(resolve("cd nope"));
  EXPECT_NE(root.message.find(": \n- a&&b\n- api\n- my dir\n- web\n- x-cd"), std::string::npos)
      << root.message;
  EXPECT_EQ(root.message.substr(root.message.size() - 6), "- x-cd");
  for (int i = 0; i < 14; ++i) fs::create_directories(bound_ / "many" / ("d" + std::to_string(10 + i)));
  const CdFailureText many = render_cd_failure(resolve("cd many && cd nope"));
  EXPECT_NE(many.message.find("- d21"), std::string::npos);
  EXPECT_EQ(many.message.find("- d22"), std::string::npos);

  // An empty working folder gives no listing.
  fs::create_directories(bound_ / "empty");
  const CdFailureText empty = render_cd_failure(resolve("cd empty && cd nope"));
  EXPECT_EQ(empty.message.find("Directories"), std::string::npos);

  EXPECT_EQ(render_cd_failure(resolve("cd README.md")).message,
            "The `cd README.md` prefix names a file, not a directory \u2014 checked: " +
                (bound_ / "README.md").string() + ". Nothing ran.");
  const CdFailureText outside = render_cd_failure(resolve("cd .."));
  EXPECT_EQ(outside.message,
            "The `cd ..` prefix points outside the workspace folder \u2014 resolved: " + base_.string() +
                ". Terminal commands run inside the bound folder; nothing ran.");
  EXPECT_EQ(outside.hint, "Use a directory inside the workspace, or open the folder that contains it.");
}

TEST_F(CdResolutionTest, TargetNamesFolder) {
  const fs::path other = bound_ / "web";
  struct Case {
    std::string target;
    bool names;
  };
  const std::vector<Case> cases = {
      {"", true},
      {" . ", true},
      {"./", true},
      {bound_.string(), true},
      {bound_.string() + "//", true},
      {other.string(), true},
      {(bound_ / "web" / ".." / "web").string(), true},  // the same place on disk
      {(bound_ / "web_link").string(), true},
      {"web", false},
      {(bound_ / "api").string(), false},
      {(bound_ / "missing" / "..").string(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(cd_target_names_folder(bound_, other, c.target), c.names) << c.target;
}

}  // namespace
}  // namespace quorvex::paths
