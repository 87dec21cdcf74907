// The shell path policy reads relative paths from the folder the chat's shell is in (after an
// earlier `cd`), follows `cd` steps within one command, and still refuses what leaves the bound
// folders from there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "paths/shell_path_policy.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;
using VerdictKind = ShellPathVerdict::Kind;

class ShellPathStartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    main_ = base_ / "main";
    for (const fs::path& folder : {main_ / "src" / "deep", main_ / "web", base_ / "outside", base_ / "ref"}) {
      fs::create_directories(folder);
    }
    std::ofstream(base_ / "outside" / "secret.txt") << "s";
    fs::create_directory_symlink(base_ / "outside", main_ / "src" / "out");
    binding_.chat_id = "chat-1";
    binding_.main = {main_.string(), true};
    binding_.attached = {{(base_ / "ref").string(), false}};
  }

  // "allow", or the refused token.
  std::string verdict(const std::string& command, const fs::path& start) {
    const ShellPathVerdict checked = check_shell_path_policy(command, binding_, "/nonexistent-home", start);
    if (checked.kind != VerdictKind::Escape) return "allow";
    return checked.error;
  }

  quorvex::testing::TempDir dir_;
  fs::path base_, main_;
  records::ChatBinding binding_;
};

TEST_F(ShellPathStartFolder, RelativePathsAreReadFromTheChatsFolder) {
  const fs::path src = main_ / "src";
  const fs::path deep = src / "deep";
  const fs::path none;  // the main folder
  const struct {
    std::string command;
    fs::path start;
    std::string verdict;  // "allow" or the refused token
  } cases[] = {
      {"cd .. && pwd", src, "allow"},
      {"ls ../web", src, "allow"},
      {"cat ../web/../src/deep/../../web", src, "allow"},
      {"ls ../../outside", src, "../../outside"},
      {"cd .. && ls ../outside", src, "../outside"},
      {"cd ../.. && ls", src, "../.."},
      {"ls ../..", deep, "allow"},
      {"ls ../../..", deep, "../../.."},
      {"cat out/secret.txt", src, "out/secret.txt"},
      {"ls ../../ref", src, "allow"},
      // Within one command a `cd` moves where the next words are read.
      {"cd src && ls ../web", none, "allow"},
      {"cd src && cd deep && ls ../../web", none, "allow"},
      {"cd src && ls ../../outside", none, "../../outside"},
      {"cd deep && ls ../../web", src, "allow"},
      {"ls ../web", none, "../web"},
      {"cd .. && pwd", none, ".."},
  };
  for (const auto& each : cases) {
    const std::string expected =
        each.verdict == "allow" ? "allow" : shell_path_escape_error(each.verdict);
    EXPECT_EQ(verdict(each.command, each.start), expected) << each.command << " from " << each.start;
  }
}

TEST_F(ShellPathStartFolder, AStartFolderOutsideTheBoundFoldersRefusesTheCommand) {
  for (const fs::path& start : {base_ / "outside", base_, main_ / "src" / "out"}) {
    EXPECT_EQ(verdict("ls", start), shell_path_escape_error(start.string())) << start;
  }
  EXPECT_EQ(verdict("ls", base_ / "ref"), "allow") << "an attached folder is a bound folder";
}

}  // namespace
}  // namespace quorvex::paths
