// design-system.md at the root of a project folder: read as text or nothing, written whole, and a
// write that cannot happen said so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "orchestrator/designer/design_system_file.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::designer {
namespace {

namespace fs = std::filesystem;

TEST(DesignSystemFile, ReadsTextOrNothing) {
  testing::TempDir folder;
  const std::string root = folder.path().string();
  EXPECT_EQ(read_design_system_md(root), "");
  testing::write_text(folder.path() / "design-system.md", "# Design system\n\nCalm.\n");
  EXPECT_EQ(read_design_system_md(root), "# Design system\n\nCalm.\n");
  testing::write_text(folder.path() / "design-system.md", std::string("# \xff\xfe broken"));
  EXPECT_EQ(read_design_system_md(root), "");
  EXPECT_EQ(read_design_system_md((folder.path() / "missing").string()), "");
}

TEST(DesignSystemFile, WriteReplacesTheWholeFile) {
  testing::TempDir folder;
  const std::string root = folder.path().string();
  testing::write_text(folder.path() / "design-system.md", std::string("# \xff old and much longer text"));
  ASSERT_TRUE(write_design_system_md(root, "# Design system\n\nOne accent.\n").ok());
  EXPECT_EQ(testing::read_text(folder.path() / "design-system.md"), "# Design system\n\nOne accent.\n");
  EXPECT_EQ(read_design_system_md(root), "# Design system\n\nOne accent.\n");
}

TEST(DesignSystemFile, WriteThatCannotHappenIsAnError) {
  testing::TempDir folder;
  fs::create_directory(folder.path() / "design-system.md");
  const Status written = write_design_system_md(folder.path().string(), "# Design system\n");
  EXPECT_FALSE(written.ok());
  EXPECT_FALSE(written.ok() ? true : written.error().empty());
  EXPECT_FALSE(write_design_system_md((folder.path() / "missing").string(), "x").ok());
}

TEST(DesignSystemFile, MergesAStance) {
  EXPECT_EQ(merge_design_stance("", " Calm. "), "# Design system\n\nCalm.\n");
  EXPECT_EQ(merge_design_stance(" \n", "Calm."), "# Design system\n\nCalm.\n");
  EXPECT_EQ(merge_design_stance("\n# Design system\n\nCalm.\n", "One accent.\n"),
            "# Design system\n\nCalm.\n\n---\n\nOne accent.");
}

}  // namespace
}  // namespace quorvex::orchestrator::designer
