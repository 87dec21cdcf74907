// Existing paths and workspace roots as commands check them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "paths/path_checks.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;

TEST(PathChecks, ExistingPathsAndWorkspaceRoots) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "f") << "x";
  EXPECT_EQ(*require_existing_path(" " + (dir.path() / "f").string() + "\t"), dir.path() / "f");
  EXPECT_EQ(require_existing_path(" \t").error(), "Path is empty.");
  EXPECT_EQ(require_existing_path(" /no/such ").error(), "Path not found: /no/such");

  EXPECT_EQ(*canonical_path_string(" " + (dir.path() / "." / "").string()),
            fs::canonical(dir.path()).string());
  EXPECT_EQ(canonical_path_string((dir.path() / "f").string()).error(), "Workspace root must be a folder.");
  EXPECT_EQ(canonical_path_string("/").error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
}

}  // namespace
}  // namespace quorvex::paths
