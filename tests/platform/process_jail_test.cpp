// The jail's plan of mounts (what is bound where, in which order, which folders are pinned) and the
// Landlock fallback, which confines writes only.

#include "platform/process_jail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "testing/jail_support.h"
#include "testing/temp_dir.h"

namespace quorvex::platform::process_jail_test {
namespace {

namespace fs = std::filesystem;
using Kind = JailMount::Kind;

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(JailMounts, ParentsComeFirstCoveredPathsArePinnedAndMissingOnesLeftOut) {
  testing::TempDir temp;
  const fs::path root = fs::canonical(temp.path());
  const fs::path ws = root / "ws";
  write_file(ws / "config" / "deep" / "private.json", "{}");
  write_file(ws / "top.env", "x");
  write_file(ws / "vendor" / "lib.c", "x");
  write_file(ws / "vendor" / "inner" / "secret", "x");
  write_file(ws / "secrets" / "key", "x");
  write_file(ws / "secrets" / "nested" / "also", "x");
  fs::create_directories(root / "caches");
  fs::create_directory_symlink(ws / "config", ws / "config-link");

  FileConfinement files;
  files.writable = {ws, root / "caches", root / "missing-cache"};
  files.read_only = {ws / "vendor", ws / "missing.txt"};
  files.hidden = {ws / "config-link" / "deep" / "private.json",  // through a link: its real path
                  ws / "top.env", ws / "vendor" / "inner" / "secret", ws / "secrets", ws / "secrets" / "nested",
                  ws / "gone.txt"};
  const std::vector<JailMount> expected = {
      {Kind::writable, ws},
      {Kind::writable, root / "caches"},
      {Kind::pinned, ws / "config"},
      {Kind::read_only, ws / "vendor"},
      {Kind::hidden_file, ws / "top.env"},
      {Kind::hidden_folder, ws / "secrets"},
      {Kind::pinned, ws / "config" / "deep"},
      {Kind::hidden_file, ws / "config" / "deep" / "private.json"},
      // beneath the read-only folder nothing needs a pin
      {Kind::hidden_file, ws / "vendor" / "inner" / "secret"},
  };
  EXPECT_EQ(plan_jail_mounts(files), expected);
}

TEST(JailMounts, BubblewrapArgumentsBindEachMountInOrder) {
  const std::vector<JailMount> mounts = {{Kind::writable, "/w"},
                                         {Kind::pinned, "/w/a"},
                                         {Kind::read_only, "/w/r"},
                                         {Kind::hidden_file, "/w/a/f"},
                                         {Kind::hidden_file, "/w/g"},
                                         {Kind::hidden_folder, "/w/d"}};
  std::vector<std::string> expected = {"--die-with-parent", "--unshare-pid", "--cap-drop", "ALL", "--ro-bind", "/",
                                       "/", "--dev", "/dev", "--proc", "/proc"};
  // The kernel's lists of keys, where it keeps them, read as empty.
  for (const char* list : {"/proc/keys", "/proc/key-users"}) {
    if (fs::exists(list)) expected.insert(expected.end(), {"--ro-bind", "/dev/null", list});
  }
  expected.insert(expected.end(),
                  {"--bind", "/w", "/w", "--bind", "/w/a", "/w/a", "--ro-bind", "/w/r", "/w/r", "--perms", "0000",
                   "--ro-bind-data", "7", "/w/a/f", "--perms", "0000", "--ro-bind-data", "9", "/w/g", "--perms", "0000",
                   "--tmpfs", "/w/d", "--remount-ro", "/w/d", "--chdir", "/w", "--", "/bin/sh", "-c", "true"});
  EXPECT_EQ(bwrap_arguments(mounts, "/w", {7, 9}, {"/bin/sh", "-c", "true"}), expected);
}

// A substitute is bound from its source over the system's path; beneath it the system's paths are out
// of sight, so what would cover one there is left out, while a folder bound beneath it is bound as
// ever (with what it holds covered) and a read-only path there is shown read-only. A substitute for a
// writable folder's own path gives way.
TEST(JailMounts, ASubstituteStandsInForItsPathAndWhatItHidesNeedsNoCover) {
  testing::TempDir temp;
  const fs::path root = fs::canonical(temp.path());
  const fs::path system_tmp = root / "tmp";
  const fs::path own_tmp = root / "chat" / "tmp";
  const fs::path ws = system_tmp / "project";
  write_file(ws / "secret.txt", "x");
  write_file(system_tmp / "app-data" / "keys.json", "x");
  write_file(system_tmp / "blocked.txt", "x");
  fs::create_directories(own_tmp);
  fs::create_directories(root / "chat" / "ws");

  FileConfinement files;
  files.writable = {ws};
  files.read_only = {system_tmp / "blocked.txt"};
  files.hidden = {ws / "secret.txt", system_tmp / "app-data"};
  files.substitutes = {{system_tmp, own_tmp}, {ws, root / "chat" / "ws"}, {root / "missing", own_tmp}};
  const std::vector<JailMount> expected = {
      {Kind::substitute, system_tmp, own_tmp},
      {Kind::writable, ws, {}},
      {Kind::read_only, system_tmp / "blocked.txt", {}},
      {Kind::hidden_file, ws / "secret.txt", {}},
  };
  EXPECT_EQ(plan_jail_mounts(files), expected);

  const std::vector<std::string> arguments = bwrap_arguments(plan_jail_mounts(files), ws, {5}, {"/bin/true"});
  const std::vector<std::string> bind = {"--bind", own_tmp.string(), system_tmp.string()};
  EXPECT_NE(std::search(arguments.begin(), arguments.end(), bind.begin(), bind.end()), arguments.end());
}

// Where user namespaces are missing, Landlock keeps the command's writes beneath its writable folders;
// reading stays open.
TEST(LandlockJail, WritesOnlyBeneathTheWritableFolders) {
  const int abi = landlock_abi_version();
  if (abi < 1) GTEST_SKIP() << "the kernel offers no Landlock";
  testing::TempDir temp;
  const fs::path ws = temp.path() / "ws";
  const fs::path outside = temp.path() / "outside";
  write_file(outside / "secret.txt", "secret");
  fs::create_directories(ws);
  ChildSpawnRequest request;
  request.command =
      "echo made > made.txt; echo pwned > ../outside/secret.txt; touch ../outside/new; rm -f ../outside/secret.txt; "
      "ln -s x ../outside/link; mkdir ../outside/dir; cat ../outside/secret.txt; echo hi > /dev/null && echo done";
  request.working_dir = ws;
  request.files = FileConfinement{{ws}, {}, {}};
  request.jail = JailSupport{JailMechanism::landlock, {}, abi};
  auto spawned = ChildProcess::spawn(request);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  std::string output;
  char buffer[4096];
  while (auto got = read_or_wake(spawned->second.output.get(), -1, buffer, sizeof buffer)) {
    if (*got == 0) break;
    output.append(buffer, *got);
  }
  EXPECT_EQ(output, "secretdone\n");
  EXPECT_EQ(read_file(ws / "made.txt"), "made\n");
  EXPECT_EQ(read_file(outside / "secret.txt"), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quorvex::platform::process_jail_test
