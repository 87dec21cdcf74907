#include "app/cli_shim.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::mode_of;

TEST(CliShim, ScriptQuotesThePath) {
  EXPECT_EQ(cli_shim_text("/opt/Quorvex/quorvex"), "#!/bin/sh\nexec '/opt/Quorvex/quorvex' \"$@\"\n");
  EXPECT_EQ(cli_shim_text("/home/o'neil/my app/quorvex"),
            "#!/bin/sh\nexec '/home/o'\\''neil/my app/quorvex' \"$@\"\n");
}

TEST(CliShim, WrittenScriptIsExecutableAndPassesArgumentsOn) {
  testing::TempDir dir;
  // A stand-in "executable" with a quote and a space in its path.
  const fs::path exe_dir = dir.path() / "it's here";
  fs::create_directories(exe_dir);
  const fs::path exe = exe_dir / "fake";
  std::ofstream(exe) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n";
  ::chmod(exe.c_str(), 0755);

  const fs::path shim = dir.path() / "quorvex";
  std::ofstream(shim) << "old";
  ::chmod(shim.c_str(), 0600);
  write_cli_shim(shim, exe);
  EXPECT_EQ(mode_of(shim), 0755u);
  EXPECT_EQ(read_text(shim), cli_shim_text(exe));

  testing::ChildOptions options;
  options.args = {"one two", "", "$HOME"};
  options.timeout = std::chrono::milliseconds(10'000);
  const auto result = testing::run_child(shim, options);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "[one two][][$HOME]");
}

TEST(CliShim, NeverOverwritesTheExecutableItself) {
  testing::TempDir dir;
  const fs::path exe = dir.path() / "bin" / "quorvex";
  fs::create_directories(exe.parent_path());
  std::ofstream(exe) << "binary";
  for (const fs::path& same : {exe, dir.path() / "bin" / "." / "quorvex", fs::path(exe.string() + "/")}) {
    write_cli_shim(same, exe);
    EXPECT_EQ(read_text(exe), "binary") << same;
  }
}

TEST(CliShim, ReplacesASymlinkInsteadOfWritingThroughIt) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "elsewhere";
  std::ofstream(target) << "keep";
  const fs::path shim = dir.path() / "quorvex";
  fs::create_symlink(target, shim);
  write_cli_shim(shim, "/opt/q/quorvex");
  EXPECT_EQ(read_text(target), "keep");
  EXPECT_FALSE(fs::is_symlink(shim));
  EXPECT_EQ(read_text(shim), cli_shim_text("/opt/q/quorvex"));
}

TEST(CliShim, CommandListIsPrettyWithoutTrailingLineFeed) {
  testing::TempDir dir;
  const ports::AppPaths paths{{}, {}, dir.path() / "config" / "Quorvex", dir.path() / "home"};
  write_cli_shims(paths, "/opt/q/quorvex");

  const fs::path config = dir.path() / "config" / "Quorvex";
  EXPECT_EQ(read_text(config / "cli.json"),
            "{\n  \"bin\": \"/opt/q/quorvex\",\n  \"commands\": [\n    \"oneshot\",\n    \"handle\",\n"
            "    \"handleit\",\n    \"roduzazed\"\n  ]\n}");
  EXPECT_EQ(read_text(config / "bin" / "quorvex"), cli_shim_text("/opt/q/quorvex"));
  // The configuration folder is the user's alone; the shim on the PATH may be run by anyone.
  EXPECT_EQ(mode_of(config), 0700u);
  EXPECT_EQ(mode_of(config / "bin"), 0700u);
  EXPECT_EQ(mode_of(config / "bin" / "quorvex"), 0700u);
  EXPECT_EQ(mode_of(config / "cli.json"), 0600u);
  EXPECT_EQ(read_text(dir.path() / "home" / ".local" / "bin" / "quorvex"), cli_shim_text("/opt/q/quorvex"));
  EXPECT_EQ(mode_of(dir.path() / "home" / ".local" / "bin" / "quorvex"), 0755u);
}

TEST(CliShim, WithoutHomeOnlyTheConfigShimIsWritten) {
  testing::TempDir dir;
  const ports::AppPaths paths{{}, {}, dir.path() / "appdata" / "Quorvex", {}};
  write_cli_shims(paths, "/opt/q/quorvex");
  EXPECT_TRUE(fs::exists(dir.path() / "appdata" / "Quorvex" / "bin" / "quorvex"));
  EXPECT_TRUE(fs::exists(dir.path() / "appdata" / "Quorvex" / "cli.json"));
  EXPECT_FALSE(fs::exists(dir.path() / ".local"));
}

TEST(CliShim, InvalidUtf8InThePathIsReplacedInTheList) {
  const auto list = cli_command_list("/opt/q\xff/quorvex");
  EXPECT_EQ(list["bin"], "/opt/q\xEF\xBF\xBD/quorvex");
}

}  // namespace
}  // namespace quorvex::app
