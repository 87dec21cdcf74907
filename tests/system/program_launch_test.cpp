#include "system/program_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/stub_program.h"
#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

TEST(RunCommandChecked, ExitCodeAndOutputDecideTheError) {
  testing::TempDir dir;
  EXPECT_TRUE(run_command_checked(dir.path(), "sh", {"-c", "echo fine; exit 0"}).ok());

  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"echo '  only out  '; exit 1", "sh -c echo '  only out  '; exit 1 failed. only out"},
      {"echo out; echo ' err ' >&2; exit 2", "sh -c echo out; echo ' err ' >&2; exit 2 failed. err"},
      {"exit 3", "sh -c exit 3 failed."},
      {"pwd >&2; exit 1", "sh -c pwd >&2; exit 1 failed. " + fs::canonical(dir.path()).string()},
  };
  for (const Case& c : cases) {
    Status run = run_command_checked(dir.path(), "sh", {"-c", c.script});
    ASSERT_FALSE(run.ok()) << c.script;
    EXPECT_EQ(run.error(), c.error);
  }
  Status missing = run_command_checked(dir.path(), "quorvex-no-such-program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ProgramLookup, FindsExecutablesOnPath) {
  testing::TempDir dir;
  write_recording_stub(dir.path() / "bin", "quorvex-stub", dir.path() / "unused");
  std::ofstream(dir.path() / "bin" / "not-executable") << "x";
  const std::string search_path = "/nowhere:" + (dir.path() / "bin").string();
  EXPECT_TRUE(command_exists_on_path("quorvex-stub", search_path));
  EXPECT_EQ(*find_on_path("quorvex-stub", search_path), dir.path() / "bin" / "quorvex-stub");
  EXPECT_FALSE(command_exists_on_path("quorvex-stub", "/nowhere"));
  EXPECT_FALSE(command_exists_on_path("not-executable", search_path));
  EXPECT_FALSE(command_exists_on_path("bin", search_path));
  EXPECT_FALSE(command_exists_on_path("", search_path));
  EXPECT_TRUE(command_exists_on_path((dir.path() / "bin" / "quorvex-stub").string(), "/nowhere"));
}

TEST(LaunchDetached, PassesArgumentsAsTheyAreAndStartsInTheFolder) {
  testing::TempDir dir;
  const fs::path record = dir.path() / "record";
  const fs::path stub = write_recording_stub(dir.path() / "bin", "quorvex-stub", record);
  const fs::path folder = dir.path() / "a \"quoted\" folder";
  fs::create_directories(folder);

  ASSERT_TRUE(
      launch_detached(LaunchRequest{stub.string(), {"two words", "say \"hi\"", "", "$HOME;x"}, folder}).ok());
  auto text = await_record(record);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, folder.string() + "\n[two words]\n[say \"hi\"]\n[]\n[$HOME;x]\n");

  Status missing = launch_detached(LaunchRequest{"quorvex-no-such-program", {}, std::nullopt});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace quorvex::system
