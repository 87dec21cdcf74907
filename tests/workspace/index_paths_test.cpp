// Store paths, the workspace path guard, the host-absolute test and prompt paths.

#include "workspace/index_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

TEST(IndexPaths, StorePathForm) {
  EXPECT_EQ(to_store_path("  src\\a.ts "), "/src/a.ts");
  EXPECT_EQ(to_store_path("///x"), "/x");
  EXPECT_EQ(to_store_path(""), "/");
  EXPECT_EQ(to_store_path("Src/./../A.ts"), "/Src/./../A.ts");
  EXPECT_EQ(index_root_text("C:\\work\\app\\"), "C:/work/app");
  EXPECT_EQ(index_root_text("/"), "");
}

TEST(IndexPaths, GuardWithDriveRoots) {
  const fs::path root = "C:\\work\\app\\";
  struct Case {
    const char* input;
    const char* store;  // nullptr: refused
  };
  const std::vector<Case> cases = {
      {"C:\\work\\app", "/"},
      {"C:/work/app/src/a.ts", "/src/a.ts"},
      {"src\\a.ts", "/src/a.ts"},
      {"/src/a.ts", "/src/a.ts"},
      {"", "/"},
      {"src/../x.ts", "/src/../x.ts"},
      {"D:\\other\\x.ts", nullptr},
      {"../x.ts", nullptr},
      {"src/../../x.ts", nullptr},
      {"C:/work/application/x.ts", nullptr},
      {"c:/work/app/x.ts", nullptr},
  };
  for (const Case& c : cases) {
    auto guarded = guard_workspace_path(root, c.input);
    if (c.store == nullptr) {
      ASSERT_FALSE(guarded.ok()) << c.input;
    } else {
      ASSERT_TRUE(guarded.ok()) << c.input << ": " << guarded.error();
      EXPECT_EQ(*guarded, c.store) << c.input;
    }
  }
  EXPECT_EQ(guard_workspace_path(root, "D:\\other\\x.ts").error(),
            "Path is outside the open workspace (C:/work/app): D:/other/x.ts");
}

// A project may have top-level folders named like the host's own: their store
// paths are workspace paths, never host paths.
TEST(IndexPaths, HostAbsolutenessIsDecidedAgainstTheRoot) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  for (const char* folder : {"var", "tmp", "etc", "home"}) fs::create_directories(root / folder);
  for (const char* path : {"/var/cache.ts", "/tmp/x", "/etc/config.ts", "/home/page.tsx", "/src/a.ts",
                           "src/a.ts", "//server/share", "/no-such-host-folder/x", "C:"}) {
    EXPECT_FALSE(looks_like_host_absolute_path(root, path)) << path;
  }
  for (const char* path : {"/var/cache.ts", "/tmp/x", "/etc/config.ts", "/home/page.tsx"}) {
    auto guarded = guard_workspace_path(root, path);
    ASSERT_TRUE(guarded.ok()) << path << ": " << guarded.error();
    EXPECT_EQ(*guarded, path);
  }
  // Host folders the project does not have, and the older absolute form of the project's own files.
  const std::string own = index_root_text(root) + "/src/a.ts";
  for (const std::string& path :
       {std::string("/etc/passwd"), std::string("C:/x"), std::string("c:\\x\\y"), own}) {
    EXPECT_TRUE(looks_like_host_absolute_path(dir.path() / "other", path)) << path;
  }
  EXPECT_FALSE(guard_workspace_path(dir.path() / "other", "/etc/passwd").ok());
  EXPECT_FALSE(guard_workspace_path(dir.path() / "other", "/home/me/x").ok());
  EXPECT_EQ(*guard_workspace_path(root, own), "/src/a.ts");
}

TEST(IndexPaths, GuardFollowsLinksToTheRoot) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  fs::create_directories(root / "src");
  std::ofstream(root / "src" / "a.ts") << "x";
  fs::create_directory_symlink(root, dir.path() / "alias");
  auto guarded = guard_workspace_path(root, (dir.path() / "alias" / "src" / "a.ts").string());
  ASSERT_TRUE(guarded.ok()) << guarded.error();
  EXPECT_EQ(*guarded, "/src/a.ts");
}

TEST(IndexPaths, PromptPaths) {
  const fs::path root = "C:\\work\\app\\";
  struct Case {
    const char* path;
    const char* prompt;
  };
  const std::vector<Case> cases = {
      {"C:\\work\\app\\src\\a.ts", "/src/a.ts"},
      {"C:\\work\\app", "/"},
      {"./src/a.ts", "/src/a.ts"},
      {"././x", "/x"},
      {"/x", "/x"},
      {"//x", "/x"},
      {"../x", "/../x"},
      {"c:\\work\\app\\a.ts", "/c:/work/app/a.ts"},
      {"D:\\other\\x.ts", "/D:/other/x.ts"},
      {"", ""},
      {"C:\\work\\app\\", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_prompt_path(root, c.path), c.prompt) << c.path;
}

}  // namespace
}  // namespace quorvex::workspace
