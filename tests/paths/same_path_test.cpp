// Comparing host paths and the canonical form the comparison uses, and the
// filesystem-root test.

#include "paths/same_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "paths/workspace_root.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {
namespace fs = std::filesystem;

class SamePath : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    fs::create_directories(base_ / "a" / "b");
    std::ofstream(base_ / "a" / "file.txt") << "x";
    fs::create_directory_symlink(base_ / "a", base_ / "link-to-a");
  }
  std::string at(const std::string& relative) const { return (base_ / relative).string(); }
  testing::TempDir dir_;
  fs::path base_;
};

TEST_F(SamePath, SpellingsOfOnePlace) {
  const struct {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {at("a"), at("a"), true},
      {at("a"), at("a") + "/", true},
      {at("a"), at("a/b/.."), true},
      {at("a"), at("a/./b/../."), true},
      {at("a"), at("link-to-a"), true},
      {at("a/file.txt"), at("link-to-a/file.txt"), true},
      {at("a"), at("a/b"), false},
      {at("a"), at("A"), false},  // letter case counts
      // A path that does not exist is the same only as an equal path: separators and "." do not count,
      // ".." is not resolved.
      {at("missing"), at("missing"), true},
      {at("missing"), at("missing") + "/", true},
      {at("missing/x") + "//y", at("missing/x/y"), true},
      {at("missing/./x"), at("missing/x"), true},
      {at("missing"), at("a/../missing"), false},
      {at("missing/x"), at("missing/X"), false},
      {"./missing", "missing", false},
      {at("a"), at("missing"), false},
      {"", "", true},
      {"", at("a"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_same_path(c.first, c.second), c.same) << c.first << " vs " << c.second;
    EXPECT_EQ(is_same_path(c.second, c.first), c.same) << c.second << " vs " << c.first;
  }
}

TEST_F(SamePath, LossyCanonicalFormFallsBackToThePathAsGiven) {
  EXPECT_EQ(canonicalize_path_lossy(at("a/b/..")), base_ / "a");
  EXPECT_EQ(canonicalize_path_lossy(at("link-to-a/b")), base_ / "a" / "b");
  EXPECT_EQ(canonicalize_path_lossy(at("missing/../x")), fs::path(at("missing/../x")));
  EXPECT_EQ(canonicalize_path_lossy(at("a/file.txt/below")), fs::path(at("a/file.txt/below")));
  EXPECT_EQ(canonicalize_path_lossy(""), fs::path());
}

TEST(VerbatimPrefix, NoSuchPrefixOnThisHost) {
  // Windows spellings are ordinary names here and stay as they are.
  for (const char* text : {"/home/me/x", "relative/x", "\\\\?\\C:\\x", "\\\\?\\UNC\\srv\\share\\x", ""}) {
    EXPECT_EQ(strip_verbatim_prefix(text), fs::path(text)) << text;
  }
}

TEST(FilesystemRoot, OnlyTheRootAlone) {
  const struct {
    const char* path;
    bool root;
  } cases[] = {
      {"/", true},   {"//", true},     {"///", true}, {"/x", false},  {"/x/", false}, {"x", false},
      {"", false},   {".", false},     {"..", false}, {"C:", false},  {"C:\\", false}, {"\\", false},
      {"/..", false},  // names the root only once resolved; the test reads the path as written
  };
  for (const auto& c : cases) EXPECT_EQ(is_filesystem_root(c.path), c.root) << c.path;
}

}  // namespace
}  // namespace quorvex::paths
