// Whether a project folder holds files of its own: hidden entries and links do not count, and the walk
// looks eight folder levels deep.

#include "workspace/visible_files_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

fs::path nested(const fs::path& root, int levels) {
  fs::path folder = root;
  for (int i = 0; i < levels; ++i) folder /= "d" + std::to_string(i);
  return folder;
}

TEST(VisibleFilesCheck, Cases) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&, const fs::path&)> make;  // project folder, a folder elsewhere
    bool visible;
  };
  const Case cases[] = {
      {"only .git and .env",
       [](const fs::path& p, const fs::path&) {
         touch(p / ".git" / "HEAD");
         touch(p / ".env");
       },
       false},
      {"a file in a hidden folder", [](const fs::path& p, const fs::path&) { touch(p / ".vscode" / "a.json"); },
       false},
      {"a file in a visible folder", [](const fs::path& p, const fs::path&) { touch(p / "src" / "a.ts"); }, true},
      {"a file at the top", [](const fs::path& p, const fs::path&) { touch(p / "README.md"); }, true},
      {"only a link to a full folder",
       [](const fs::path& p, const fs::path& elsewhere) {
         touch(elsewhere / "a.ts");
         fs::create_directories(p);
         fs::create_directory_symlink(elsewhere, p / "linked");
       },
       false},
      {"only a link to a file",
       [](const fs::path& p, const fs::path& elsewhere) {
         touch(elsewhere / "a.ts");
         fs::create_directories(p);
         fs::create_symlink(elsewhere / "a.ts", p / "a.ts");
       },
       false},
      {"a file eight levels below", [](const fs::path& p, const fs::path&) { touch(nested(p, 8) / "a.ts"); }, true},
      {"a file nine levels below", [](const fs::path& p, const fs::path&) { touch(nested(p, 9) / "a.ts"); }, false},
      {"only empty folders", [](const fs::path& p, const fs::path&) { fs::create_directories(p / "a" / "b"); },
       false},
  };
  for (const Case& c : cases) {
    quorvex::testing::TempDir dir;
    const fs::path project = dir.path() / "project";
    fs::create_directories(project);
    c.make(project, dir.path() / "elsewhere");
    EXPECT_EQ(has_visible_files_in_folder(project), c.visible) << c.what;
  }
  quorvex::testing::TempDir dir;
  EXPECT_FALSE(has_visible_files_in_folder(dir.path() / "missing"));
  touch(dir.path() / "a.ts");
  EXPECT_FALSE(has_visible_files_in_folder(dir.path(), 9)) << "past the depth limit nothing is seen";
}

}  // namespace
}  // namespace quorvex::workspace
