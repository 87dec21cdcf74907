// The AI file policy: the normal form of its paths, matching, and reading the policy file from
// the workspace's brain data folder.

#include "workspace/ai_file_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "testing/temp_data_home.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

TEST(AiFilePolicyPaths, NormalForm) {
  struct Case {
    const char* path;
    const char* normal;
  };
  for (const Case& c : {Case{"src\\secret\\", "/src/secret"}, Case{"C:\\work\\proj", "/C:/work/proj"},
                        Case{" / ", "/"}, Case{"", ""}, Case{"   ", ""}, Case{"a//b///c/", "/a/b/c"},
                        Case{"//", "/"}, Case{"/Src/A.ts", "/Src/A.ts"}}) {
    EXPECT_EQ(normalize_policy_path(c.path), c.normal) << c.path;
  }
}

TEST(AiFilePolicyPaths, AnEntryMatchesItselfAndWhatLiesBelow) {
  const Texts entries = {"src\\secret\\"};
  EXPECT_TRUE(policy_list_matches("src/secret/key.txt", entries));
  EXPECT_TRUE(policy_list_matches("/src/secret", entries));
  EXPECT_FALSE(policy_list_matches("src/secretary.txt", entries));
  EXPECT_FALSE(policy_list_matches("/SRC/secret/key.txt", entries)) << "letter case is kept";
  EXPECT_FALSE(policy_list_matches("", entries));
  // Entries that are empty or the root match nothing: the workspace is never hidden whole.
  for (const Texts& nothing : {Texts{""}, Texts{"  "}, Texts{"/"}, Texts{"\\\\"}}) {
    EXPECT_FALSE(policy_list_matches("/src/a.ts", nothing));
    EXPECT_FALSE(policy_list_matches("/", nothing));
  }
}

TEST(AiFilePolicyFile, ReadRules) {
  struct Case {
    const char* text;
    AiFilePolicy policy;
  };
  for (const Case& c : {
           Case{R"({"hiddenPaths":["a"],"editBlockedPaths":["b"]})", {{"a"}, {"b"}}},
           Case{R"({"hiddenPaths":["a"]})", {{"a"}, {}}},
           Case{R"({"hiddenPaths":["a"],"other":1}  )", {{"a"}, {}}},
           Case{R"({"hiddenPaths":["a"]} trailing)", {}},
           Case{R"(["a"])", {}},
           Case{"not json", {}},
           Case{"", {}},
           Case{R"({"hiddenPaths":"a"})", {}},
           Case{R"({"hiddenPaths":[1]})", {}},
       }) {
    const AiFilePolicy read = parse_ai_file_policy(c.text);
    EXPECT_EQ(read.hidden_paths, c.policy.hidden_paths) << c.text;
    EXPECT_EQ(read.edit_blocked_paths, c.policy.edit_blocked_paths) << c.text;
  }
}

TEST(AiFilePolicyFile, LoadedFromTheBrainDataFolder) {
  quorvex::testing::TempDataHome home;
  const fs::path root = home.path() / "proj";
  fs::create_directories(root);
  EXPECT_TRUE(load_ai_file_policy(home.app_paths(), root).hidden_paths.empty()) << "no file: the empty policy";
  auto folder = paths::workspace_brain_data_dir(home.app_paths(), root);
  ASSERT_TRUE(folder.ok()) << folder.error();
  std::ofstream(*folder / "ai-file-policy.json") << R"({"hiddenPaths":["secret"],"editBlockedPaths":[]})";
  const AiFilePolicy policy = load_ai_file_policy(home.app_paths(), root);
  EXPECT_EQ(policy.hidden_paths, Texts{"secret"});
  EXPECT_TRUE(is_hidden_by_ai_file_policy(policy, "/secret/key.ts"));
  EXPECT_FALSE(is_hidden_by_ai_file_policy(policy, "/src/key.ts"));
}

}  // namespace
}  // namespace quorvex::workspace
