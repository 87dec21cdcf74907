#include "paths/ignore_defaults.h"

#include <gtest/gtest.h>

#include "support/json.h"

namespace quorvex::paths {
namespace {

TEST(IgnoreDefaults, DocumentsAreCrLfObjectsWithACommentFirst) {
  for (std::string_view text : {workspace_ignore_defaults_json(), workspace_visible_dot_defaults_json()}) {
    EXPECT_EQ(text.substr(0, 3), "{\r\n");
    EXPECT_EQ(text.find("\r\n  \"_comment\": "), 1u);
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      ASSERT_EQ(text[at - 1], '\r') << at;
    }
    auto parsed = parse_json(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(parsed->is_object());
  }
}

TEST(IgnoreDefaults, IgnoredNamesAreAllGroupsFlattened) {
  const auto& names = default_ignored_names();
  EXPECT_EQ(names.size(), 49u);
  for (const char* name : {"Code Cache", "Service Worker", ".WorkspaceBrain", "node_modules", "target",
                           "Pods", "blob_storage", ".docusaurus"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  EXPECT_FALSE(names.count("_comment"));
  EXPECT_EQ(&names, &default_ignored_names());
}

TEST(IgnoreDefaults, VisibleDotDefaultsKeepDocumentOrder) {
  const VisibleDotDefaults& visible = visible_dot_defaults();
  EXPECT_EQ(visible.file_names.size(), 20u);
  EXPECT_TRUE(visible.file_names.count(".watchmanconfig"));
  EXPECT_EQ(visible.file_name_prefixes,
            (std::vector<std::string>{".eslintrc.", ".prettierrc.", ".stylelintrc.", ".env.example",
                                      ".env.sample", ".env.template"}));
  EXPECT_EQ(visible.path_prefixes,
            (std::vector<std::string>{"/.WorkspaceBrain/skills", "/.WorkspaceBrain/memories"}));
}

TEST(IgnoreDefaults, DefaultIgnoredComponent) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"src/node_modules/x.js", true},
      {"src/node_modules_old/x.js", false},
      {"Target/x", false},
      {"target/x", true},
      {"src\\.git\\config", true},
      {"/build", true},
      {"Code Cache/x", true},
      {"", false},
      {"src//a.ts", false},
      {"node_modules", true},
      {"node_modules/", true},
      {"\\\\node_modules", true},
      {"a\\b/.git", true},
      {"a/\\/b", false},
      {"1500000", false},
      {"/", false},
      {"\\", false},
      {"x/target", true},
      {"x/targets", false},
  };
  for (const auto& [path, ignored] : cases) EXPECT_EQ(has_default_ignored_component(path), ignored) << path;
}

TEST(IgnoreDefaults, EveryDefaultIgnoredNameIsFoundAsAWordAndAsAPart) {
  // The quick look at a part's first byte and length must never pass over one of the names.
  for (const std::string& name : default_ignored_names()) {
    EXPECT_TRUE(has_default_ignored_component(name)) << name;
    EXPECT_TRUE(has_default_ignored_component("src/" + name + "/x")) << name;
    EXPECT_TRUE(has_default_ignored_component("a\\\\" + name)) << name;
    EXPECT_FALSE(has_default_ignored_component(name + "\x01")) << name;
  }
}

TEST(IgnoreDefaults, DefaultIgnoredComponentEdgeCases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0123456789", false},
      {std::string(300, 'n'), false},
  };
  for (const auto& [path, ignored] : cases) EXPECT_EQ(has_default_ignored_component(path), ignored) << path;
}

TEST(IgnoreDefaults, HiddenDotPath) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {".github/workflows/ci.yml", true},
      {"src/.env.example", false},
      {".eslintrc.json", false},
      {".WorkspaceBrain/skills/x.md", false},
      {".WorkspaceBrain/skills", false},
      {".WorkspaceBrain/notes.md", true},
      {".WorkspaceBrain/skillsx/a", true},
      {"src/app.ts", false},
      {"\\.gitignore", false},
      {".env", true},
      {".env.local", true},
      {"a/.cache/x.txt", true},
  };
  for (const auto& [path, hidden] : cases) EXPECT_EQ(is_hidden_dot_path(path), hidden) << path;
}

}  // namespace
}  // namespace quorvex::paths
