#include "paths/path_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "paths/path_forms.h"

namespace quorvex::paths {
namespace {

TEST(WorkspacePathRules, AbsoluteHostPath) {
  // Prefixes that always name host folders, in any letter case, and host entries that exist here.
  for (const char* text : {"/home/u/x", "  /Users/x  ", "\\tmp\\x", "/private/x", "/root/.ssh", "/etc/passwd",
                           "/var/log", "/usr/bin/ls", "/src/../usr/x", "//usr/lib"}) {
    EXPECT_TRUE(is_absolute_host_path(text)) << text;
  }
  for (const char* text : {"", "   ", "/", "///", "src/a.ts", "/src-quorvex-none/a.ts", "C:/w/a.txt", "c:\\w",
                           "/..", "~/x", "/no-such-top-level-quorvex/x"}) {
    EXPECT_FALSE(is_absolute_host_path(text)) << text;
  }
}

TEST(WorkspacePathRules, SanitizeRelativePath) {
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"src/a.ts", "src/a.ts"}, {"///src\\a.ts", "src/a.ts"}, {"./a/./b/", "a/b"}, {"", ""}, {"/", ""},
      {"C:/x", "C:/x"},         {"a..b/c", "a..b/c"},
  };
  for (const auto& [input, expected] : kept) {
    auto out = sanitize_relative_path(input);
    ASSERT_TRUE(out.ok()) << input;
    EXPECT_EQ(out->generic_string(), expected) << input;
  }
  for (const char* input : {"..", "../x", "src/../../x", "a\\..\\b", "/.."}) {
    auto out = sanitize_relative_path(input);
    ASSERT_FALSE(out.ok()) << input;
    EXPECT_EQ(out.error(), "Path cannot escape the workspace.");
  }
}

TEST(WorkspacePathRules, NormalizeLexically) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/w/src/../b.ts", "/w/b.ts"},
      {"/../x", "/x"},
      {"a/./b/../../..", ""},
      {"../x", "x"},
      {"/w//a/", "/w/a"},
      {"/", "/"},
      {"a/b/..", "a"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(normalize_path_lexically(input).generic_string(), expected) << input;
  }
}

TEST(WorkspacePathRules, BrainVirtualPaths) {
  EXPECT_EQ(map_brain_virtual_path("/.WorkspaceBrain/skills"), "skills");
  EXPECT_EQ(map_brain_virtual_path("\\.WorkspaceBrain\\memories"), "memories");
  EXPECT_EQ(map_brain_virtual_path("/.WorkspaceBrain/skills/a/b.md"), "skills/a/b.md");
  EXPECT_EQ(map_brain_virtual_path("/.WorkspaceBrain/memories/"), "memories/");
  for (const char* text : {".WorkspaceBrain/skills", "/.WorkspaceBrainX/skills", "/.WorkspaceBrain",
                           "/.WorkspaceBrain/skillsx", "/.workspacebrain/skills"}) {
    EXPECT_FALSE(map_brain_virtual_path(text)) << text;
  }
}

TEST(WorkspacePathRules, RootedForm) {
  EXPECT_EQ(rooted_path_form("  \\src\\a.ts "), "/src/a.ts");
  EXPECT_EQ(rooted_path_form("///"), "/");
  EXPECT_EQ(rooted_path_form(""), "/");
  EXPECT_EQ(rooted_path_form("a/b"), "/a/b");
}

TEST(WorkspacePathRules, EscapeErrorsAreToldApart) {
  struct Case {
    const char* error;
    bool escape;
  };
  for (const Case& each : {Case{"Path cannot escape the workspace.", true},
                           Case{"Path cannot escape the workspace: `../secret.txt`", true},
                           Case{"Path cannot escape the workspace", false},
                           Case{"Path cannot escape the workspaces.", false},
                           Case{"No such file exists.", false},
                           Case{"", false}}) {
    EXPECT_EQ(is_path_escape_error(each.error), each.escape) << each.error;
  }
}

}  // namespace
}  // namespace quorvex::paths
