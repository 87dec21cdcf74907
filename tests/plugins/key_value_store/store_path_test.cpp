#include "plugins/key_value_store/store_path.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace quorvex::plugins::store {
namespace {
namespace fs = std::filesystem;

TEST(StorePath, KeepsNamesInsideTheDataFolder) {
  testing::TempDir temp;
  struct Case {
    const char* name;
    const char* expected;  // relative to the folder
  };
  const Case cases[] = {
      {"gateway.json", "gateway.json"},
      {"sub/settings.json", "sub/settings.json"},
      {"./a/./b.json", "a/b.json"},
      {"a//b.json", "a/b.json"},
      {"..json", "..json"},
  };
  for (const auto& c : cases) {
    auto path = resolve_store_path(temp.path(), c.name);
    ASSERT_TRUE(path.ok()) << c.name << ": " << path.error();
    EXPECT_EQ(*path, temp.path() / c.expected) << c.name;
  }
}

TEST(StorePath, RefusesNamesThatLeaveTheDataFolder) {
  testing::TempDir temp;
  fs::create_directories(temp.path() / "data");
  fs::create_directories(temp.path() / "outside");
  fs::create_symlink(temp.path() / "outside", temp.path() / "data" / "escape");
  const std::string cases[] = {
      "",
      "/etc/passwd",
      "../gateway.json",
      "a/../../gateway.json",
      "a/../b.json",  // no ".." at all, even one that would stay inside
      "..",
      ".",
      "folder/",
      std::string("a\0b.json", 8),
      "escape/gateway.json",
  };
  for (const auto& name : cases) {
    auto path = resolve_store_path(temp.path() / "data", name);
    EXPECT_FALSE(path.ok()) << "accepted: " << name;
    if (!path.ok()) {
      EXPECT_EQ(path.error().rfind("invalid store path", 0), 0u) << path.error();
    }
  }
}

}  // namespace
}  // namespace quorvex::plugins::store
