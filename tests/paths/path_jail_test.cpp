#include "paths/path_jail.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;

class WorkspacePathJail : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    root_ = base_ / "w";
    fs::create_directories(root_ / "src" / "deep");
    fs::create_directories(base_ / "outside" / "sub");
    std::ofstream(root_ / "src" / "a.txt") << "a";
    std::ofstream(base_ / "outside" / "secret.txt") << "s";
    fs::create_symlink(base_ / "outside" / "sub", root_ / "out_dir");
    fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "out_file");
    fs::create_symlink("src", root_ / "in_link");
    fs::create_symlink("../outside/new.txt", root_ / "dangling");
    fs::create_symlink("loop_b", root_ / "loop_a");
    fs::create_symlink("loop_a", root_ / "loop_b");
  }
  quorvex::testing::TempDir dir_;
  fs::path base_;
  fs::path root_;
};

TEST_F(WorkspacePathJail, RealPathFollowsLinksAndDotDotLikeTheKernel) {
  EXPECT_EQ(*resolve_real_path(root_ / "in_link" / "a.txt"), root_ / "src" / "a.txt");
  EXPECT_EQ(*resolve_real_path(root_ / "out_file"), base_ / "outside" / "secret.txt");
  // ".." after a link goes to the parent of the link's target, not back to the link's folder.
  EXPECT_EQ(*resolve_real_path(root_ / "out_dir" / ".." / "secret.txt"), base_ / "outside" / "secret.txt");
  // A dangling link is followed to where a write would land; a missing tail stays as written.
  EXPECT_EQ(*resolve_real_path(root_ / "dangling"), base_ / "outside" / "new.txt");
  EXPECT_EQ(*resolve_real_path(root_ / "src" / "new" / "x.txt"), root_ / "src" / "new" / "x.txt");
  // Back from a missing folder, links are followed again.
  EXPECT_EQ(*resolve_real_path(root_ / "missing" / ".." / "out_file"), base_ / "outside" / "secret.txt");
  EXPECT_FALSE(resolve_real_path(root_ / "loop_a"));
  EXPECT_EQ(*resolve_real_path("/../.."), fs::path("/"));
}

TEST_F(WorkspacePathJail, WithinComparesComponents) {
  EXPECT_TRUE(path_is_within("/w", "/w"));
  EXPECT_TRUE(path_is_within("/a/b", "/a/b/c"));
  EXPECT_TRUE(path_is_within("/a/b/", "/a/b"));
  EXPECT_FALSE(path_is_within("/a/b", "/a/bc"));
  EXPECT_FALSE(path_is_within("/a/b", "/a"));
  EXPECT_TRUE(path_is_within("/w/", "/w/a"));
  EXPECT_TRUE(path_is_within("/", "/w/a"));
  EXPECT_FALSE(path_is_within("/w", "/wx/a"));
  EXPECT_FALSE(path_is_within("/w/a", "/w"));
  EXPECT_FALSE(path_is_within("/W", "/w/a"));
  EXPECT_EQ(holding_folder({"/w", "/w/sub", "/v"}, "/w/sub/x"), 1u);
  EXPECT_EQ(holding_folder({"/w", "/w/sub"}, "/w/x"), 0u);
  EXPECT_FALSE(holding_folder({"/w"}, "/v/x"));
}

TEST_F(WorkspacePathJail, ConfineToRoot) {
  EXPECT_EQ(*confine_to_root(root_, "/src/a.txt"), root_ / "src" / "a.txt");
  EXPECT_EQ(*confine_to_root(root_, "in_link/new.txt"), root_ / "in_link" / "new.txt");
  EXPECT_EQ(*confine_to_root(root_, "/"), root_);
  const std::vector<std::string> escapes = {
      "../outside/secret.txt",   "src/../../x", "out_file", "out_dir/x", "dangling", "loop_a",
      std::string("src/a\0x", 7)};
  for (const std::string& path : escapes) {
    auto out = confine_to_root(root_, path);
    ASSERT_FALSE(out.ok()) << path;
    EXPECT_EQ(out.error(), "Path cannot escape the workspace.");
  }
}

TEST_F(WorkspacePathJail, RootReachedThroughALinkStillConfines) {
  fs::create_symlink(root_, base_ / "w_link");
  EXPECT_EQ(*confine_to_root(base_ / "w_link", "src/a.txt"), base_ / "w_link" / "src" / "a.txt");
  EXPECT_FALSE(confine_to_root(base_ / "w_link", "out_file").ok());
}

}  // namespace
}  // namespace quorvex::paths
