// The two records that decide what the agent sees of a workspace and what it may change, read from
// their whole JSON texts: the AI file policy and the built-in visible dot-file defaults.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "paths/ignore_defaults.h"
#include "records/record_json.h"
#include "records/stored/visible_dot_defaults.h"
#include "records/stored/workspace_requests.h"

namespace quorvex::records::stored {
namespace {
using Texts = std::vector<std::string>;

TEST(VisibilityRecords, ThePolicyReadsFromItsText) {
  struct Case {
    const char* text;
    std::optional<AiFilePolicy> policy;
    const char* error_starts;  // the error's beginning when the text does not read
  };
  for (const Case& c : {
           Case{"{}", AiFilePolicy{}, ""},
           Case{R"({"editBlockedPaths":["b"]})", AiFilePolicy{{}, {"b"}}, ""},
           Case{R"([["a"],["b"]])", AiFilePolicy{{"a"}, {"b"}}, ""},
           Case{R"([["a"]])", AiFilePolicy{{"a"}, {}}, ""},
           Case{R"({"_comment":"x","hiddenPaths":["a"]})", AiFilePolicy{{"a"}, {}}, ""},
           Case{R"({"hiddenPaths":["a"],"hiddenPaths":["b"]})", std::nullopt, "duplicate field `hiddenPaths`"},
           Case{R"({"hiddenPaths":["a",1,"b"]})", std::nullopt, "invalid type: integer `1`, expected a string"},
           Case{R"({"hiddenPaths":null})", std::nullopt, "invalid type: null, expected a sequence"},
           Case{R"("a")", std::nullopt, "invalid type: string \"a\", expected struct AiFilePolicy"},
       }) {
    const auto read = read_from_text<AiFilePolicy>(c.text);
    ASSERT_EQ(read.ok(), c.policy.has_value()) << c.text;
    if (!read.ok()) {
      EXPECT_EQ(read.error().rfind(c.error_starts, 0), 0u) << c.text << ": " << read.error();
      continue;
    }
    EXPECT_EQ(read->hidden_paths, c.policy->hidden_paths) << c.text;
    EXPECT_EQ(read->edit_blocked_paths, c.policy->edit_blocked_paths) << c.text;
  }
}

TEST(VisibilityRecords, TheVisibleDotDefaults) {
  const auto empty = read_visible_dot_defaults("{}");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty->visible_dot_file_names.empty());
  EXPECT_TRUE(empty->visible_dot_file_name_prefixes.empty());
  EXPECT_TRUE(empty->visible_dot_path_prefixes.empty());
  EXPECT_EQ(read_visible_dot_defaults(R"({"visibleDotFileNames":[1]})").ok(), false);
  const auto wrong_root = read_visible_dot_defaults("5");
  ASSERT_FALSE(wrong_root.ok());
  EXPECT_EQ(wrong_root.error().rfind("invalid type: integer `5`, expected struct VisibleDotDefaults", 0), 0u)
      << wrong_root.error();

  const auto builtin = read_visible_dot_defaults(paths::workspace_visible_dot_defaults_json());
  ASSERT_TRUE(builtin.ok()) << builtin.error();
  EXPECT_EQ(builtin->visible_dot_file_names.size(), 20u);
  EXPECT_EQ(builtin->visible_dot_file_names.front(), ".babelrc");
  EXPECT_EQ(builtin->visible_dot_file_names.back(), ".watchmanconfig");
  EXPECT_EQ(builtin->visible_dot_file_name_prefixes,
            (Texts{".eslintrc.", ".prettierrc.", ".stylelintrc.", ".env.example", ".env.sample", ".env.template"}));
  EXPECT_EQ(builtin->visible_dot_path_prefixes, (Texts{"/.WorkspaceBrain/skills", "/.WorkspaceBrain/memories"}));
}

}  // namespace
}  // namespace quorvex::records::stored
