// The AI file policy: the normal form of its paths (detours through "." and ".." included),
// matching, the relative form of a target, the name check's letter case, reading and saving the
// policy file, and what an unreadable policy keeps hidden.

#include "workspace/ai_file_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "support/files.h"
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
                        Case{"//", "/"}, Case{"/Src/A.ts", "/Src/A.ts"}, Case{"src/./secret/k", "/src/secret/k"},
                        Case{"src/x/../secret/", "/src/secret"}, Case{"./src\\.\\secret", "/src/secret"},
                        Case{"../../secret", "/secret"}, Case{"src/..", "/"}, Case{".", "/"},
                        Case{"src/...", "/src/..."}, Case{"src/.hidden", "/src/.hidden"}}) {
    EXPECT_EQ(normalize_policy_path(c.path), c.normal) << c.path;
  }
}

TEST(AiFilePolicyPaths, Matching) {
  struct Case {
    const char* path;
    Texts entries;
    bool matches;
  };
  for (const Case& c : {
           Case{"src/secret/key.txt", {"src\\secret\\"}, true},
           Case{"/src/secret", {"src\\secret\\"}, true},
           Case{"src/secretary.txt", {"src\\secret\\"}, false},
           Case{"/SRC/secret/key.txt", {"src/secret"}, false},  // letter case is kept
           Case{"", {"src/secret"}, false},
           // Detours through "." and ".." do not slip past an entry, nor does an entry written with one.
           Case{"src/./secret/k", {"src/secret"}, true},
           Case{"src/other/../secret/k", {"src/secret"}, true},
           Case{"./src//secret/./k", {"src/secret"}, true},
           Case{"/../src/secret/k", {"src/secret"}, true},
           Case{"src/secret/../open.ts", {"src/secret"}, false},
           Case{"src/secret/k", {"src/./secret"}, true},
           Case{"src/secret/k", {"src/x/../secret/"}, true},
           // Entries that are empty or the root match nothing: the workspace is never hidden whole.
           Case{"/src/a.ts", {"", "  ", "/", "\\\\", ".", "a/.."}, false},
           Case{"/", {"", "/", "."}, false},
       }) {
    EXPECT_EQ(policy_list_matches(c.path, c.entries), c.matches) << c.path << " against " << c.entries.front();
  }
}

TEST(AiFilePolicyPaths, RelativeToTheRoot) {
  struct Case {
    const char* root;
    const char* target;
    const char* relative;
  };
  for (const Case& c : {Case{"/work/proj", "/work/proj/src/a.ts", "/src/a.ts"}, Case{"/work/proj", "/work/proj", "/"},
                        Case{"/work/proj/", "/work/proj/", "/"}, Case{"/work/proj", "src/a.ts", "/src/a.ts"},
                        Case{"/work/proj", "/work/projects/a.ts", "/work/projects/a.ts"},
                        Case{"/work/proj", "/work/proj/src/../../other/a.ts", "/work/other/a.ts"},
                        Case{"/work/proj", "/work/proj/./secret/k", "/secret/k"},
                        Case{"/Work/Proj", "/work/proj/a.ts", "/work/proj/a.ts"}, Case{"", "a.ts", "/a.ts"},
                        Case{"/work/proj", "  ", ""}}) {
    EXPECT_EQ(policy_relative_path(c.root, c.target), c.relative) << c.root << " " << c.target;
  }
}

TEST(AiFilePolicyPaths, NamesAreLowerCasedButEntriesAreNot) {
  AiFilePolicyRead lower;
  lower.policy.hidden_paths = {"agents.md"};
  AiFilePolicyRead capitals;
  capitals.policy.hidden_paths = {"AGENTS.md"};
  AiFilePolicyRead everything;
  everything.hides_everything = true;
  struct Case {
    const char* name;
    const AiFilePolicyRead& policy;
    bool hidden;
  };
  for (const Case& c : {Case{"AGENTS.md", lower, true}, Case{" agents.md ", lower, true}, Case{"Agents.MD", lower, true},
                        Case{"CLAUDE.md", lower, false}, Case{"AGENTS.md", capitals, false},
                        Case{"agents.md", capitals, false}, Case{"  ", lower, false}, Case{"AGENTS.md", everything, true},
                        Case{"", everything, false}}) {
    EXPECT_EQ(is_name_hidden_by_policy(c.name, c.policy), c.hidden) << c.name;
  }
}

TEST(AiFilePolicyFile, ReadRules) {
  struct Case {
    const char* text;
    std::optional<AiFilePolicy> policy;  // none: the text does not read as a policy
  };
  for (const Case& c : {
           Case{R"({"hiddenPaths":["a"],"editBlockedPaths":["b"]})", AiFilePolicy{{"a"}, {"b"}}},
           Case{R"({"editBlockedPaths":["b"]})", AiFilePolicy{{}, {"b"}}},
           Case{R"({"hiddenPaths":["a"],"other":1}  )", AiFilePolicy{{"a"}, {}}},
           Case{"{}", AiFilePolicy{}},
           Case{R"({"hiddenPaths":["a"]} trailing)", std::nullopt},
           Case{R"({"hiddenPaths":["a"],"hiddenPaths":["b"]})", std::nullopt},
           Case{R"(["a"])", std::nullopt},
           Case{"not json", std::nullopt},
           Case{"", std::nullopt},
           Case{R"({"hiddenPaths":"a"})", std::nullopt},
           Case{R"({"hiddenPaths":["a",1]})", std::nullopt},
           Case{R"({"hiddenPaths":null})", std::nullopt},
       }) {
    const auto read = parse_ai_file_policy(c.text);
    ASSERT_EQ(read.ok(), c.policy.has_value()) << c.text;
    if (!read.ok()) continue;
    EXPECT_EQ(read->hidden_paths, c.policy->hidden_paths) << c.text;
    EXPECT_EQ(read->edit_blocked_paths, c.policy->edit_blocked_paths) << c.text;
  }
}

class AiFilePolicyWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = home_.path() / "proj";
    fs::create_directories(root_);
    auto folder = paths::workspace_brain_data_dir(home_.app_paths(), root_);
    ASSERT_TRUE(folder.ok()) << folder.error();
    file_ = *folder / "ai-file-policy.json";
  }
  void put_policy(std::string_view text) { ASSERT_TRUE(write_file_atomic(file_, text).ok()); }
  AiFilePolicyRead load(AiFilePolicyMemory* memory = nullptr) {
    return load_ai_file_policy(home_.app_paths(), root_, memory);
  }
  std::string check_read(std::string_view target) {
    const Status status = check_ai_read_allowed(home_.app_paths(), root_, target);
    return status.ok() ? "" : status.error();
  }
  std::string check_edit(std::string_view target) {
    const Status status = check_ai_edit_allowed(home_.app_paths(), root_, target);
    return status.ok() ? "" : status.error();
  }

  quorvex::testing::TempDataHome home_;
  fs::path root_;
  fs::path file_;
};

TEST_F(AiFilePolicyWorkspace, ChecksOfReadsAndEdits) {
  EXPECT_EQ(check_read("secret/key.ts"), "") << "no file: the empty policy";
  EXPECT_FALSE(load().problem);
  put_policy(R"({"hiddenPaths":["src\\secret\\","both.ts"],"editBlockedPaths":["/locked","both.ts"]})");
  struct Case {
    std::string target;
    const char* read;
    const char* edit;
  };
  const std::string abs = root_.string();
  for (const Case& c : {
           Case{"src/secret/key.txt", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{"src/./secret/key.txt", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{"src/x/../secret", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{abs + "/src/secret/key.txt", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{abs + "/src/../src/./secret/key.txt", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{"src/secretary.txt", "", ""},
           Case{"locked/a.ts", "", "AI edits are blocked for this path."},
           Case{"./locked", "", "AI edits are blocked for this path."},
           Case{"both.ts", "Hidden from the agent by the user.", "Hidden from the agent by the user."},
           Case{"", "", ""},
           Case{abs, "", ""},
           // Outside the root a target keeps its own form, so only absolute entries reach it.
           Case{"/elsewhere/src/secret/key.txt", "", ""},
       }) {
    EXPECT_EQ(check_read(c.target), c.read) << c.target;
    EXPECT_EQ(check_edit(c.target), c.edit) << c.target;
  }
}

// A policy that exists but cannot be read hides what the folder's last readable policy hid, or
// everything when there was none, and says why.
TEST_F(AiFilePolicyWorkspace, AnUnreadablePolicyFailsClosed) {
  struct Breakage {
    const char* what;
    void (*apply)(const fs::path& file);
  };
  const Breakage breakages[] = {
      {"not JSON", [](const fs::path& f) { std::ofstream(f) << "{\"hiddenPaths\": [\"secret\""; }},
      {"not an object", [](const fs::path& f) { std::ofstream(f) << R"(["secret"])"; }},
      {"a member of the wrong type", [](const fs::path& f) { std::ofstream(f) << R"({"hiddenPaths":"secret"})"; }},
      {"text after the object", [](const fs::path& f) { std::ofstream(f) << R"({"hiddenPaths":[]} x)"; }},
      {"not UTF-8", [](const fs::path& f) { std::ofstream(f) << "{\"hiddenPaths\":[\"\xff\"]}"; }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Breakage& breakage : breakages) {
    SCOPED_TRACE(breakage.what);
    fs::remove_all(file_);
    AiFilePolicyMemory memory;

    // Never read well: every path of the workspace is hidden, and blocked; the root itself is not.
    breakage.apply(file_);
    AiFilePolicyRead read = load(&memory);
    ASSERT_TRUE(read.problem);
    EXPECT_NE(read.problem->find("could not be read"), std::string::npos) << *read.problem;
    EXPECT_TRUE(read.hides_everything);
    for (const char* path : {"/src/a.ts", "README.md", "src/./secret/k"}) {
      EXPECT_TRUE(read.hides(path)) << path;
      EXPECT_TRUE(read.blocks_edit(path)) << path;
    }
    EXPECT_FALSE(read.hides("/"));
    EXPECT_TRUE(is_name_hidden_by_policy("AGENTS.md", read));
    EXPECT_EQ(check_read("src/a.ts"), "Hidden from the agent by the user.");
    EXPECT_EQ(check_edit("src/a.ts"), "Hidden from the agent by the user.");

    // Read well once, then broken: the last readable policy's entries stay hidden and blocked.
    fs::remove_all(file_);
    put_policy(R"({"hiddenPaths":["src/secret"],"editBlockedPaths":["locked"]})");
    EXPECT_FALSE(load(&memory).problem);
    fs::remove_all(file_);
    breakage.apply(file_);
    read = load(&memory);
    ASSERT_TRUE(read.problem);
    EXPECT_FALSE(read.hides_everything);
    EXPECT_TRUE(read.hides("src/./secret/k"));
    EXPECT_FALSE(read.hides("src/open.ts"));
    EXPECT_TRUE(read.blocks_edit("locked/a.ts"));
    EXPECT_FALSE(read.blocks_edit("src/open.ts"));

    // Mended: the file is in force again and the problem is gone.
    fs::remove_all(file_);
    put_policy(R"({"hiddenPaths":[]})");
    read = load(&memory);
    EXPECT_FALSE(read.problem);
    EXPECT_FALSE(read.hides("src/secret/k"));
  }
}

TEST_F(AiFilePolicyWorkspace, ABrainFolderThatCannotBeFoundHidesEverything) {
  const AiFilePolicyRead read = load_ai_file_policy(ports::AppPaths{}, root_);
  ASSERT_TRUE(read.problem);
  EXPECT_TRUE(read.hides_everything);
}

TEST_F(AiFilePolicyWorkspace, SavingWritesTheCompactFileOrRefusesARootThatIsNoFolder) {
  AiFilePolicyMemory memory;
  ASSERT_TRUE(save_ai_file_policy(home_.app_paths(), "  " + root_.string() + " ", AiFilePolicy{{"b", "a", " "}, {}},
                                  &memory)
                  .ok());
  EXPECT_EQ(*read_text_file(file_), R"({"hiddenPaths":["b","a"," "],"editBlockedPaths":[]})");
  ASSERT_TRUE(memory.recall(root_));
  EXPECT_EQ(memory.recall(root_)->hidden_paths, (Texts{"b", "a", " "}));
  EXPECT_TRUE(load().hides("a/x"));

  std::ofstream(root_ / "file.txt") << "x";
  for (const std::string& root : {(root_ / "file.txt").string(), (root_ / "missing").string(), std::string("  ")}) {
    const Status saved = save_ai_file_policy(home_.app_paths(), root, AiFilePolicy{{"z"}, {}});
    ASSERT_FALSE(saved.ok()) << root;
    EXPECT_EQ(saved.error(), "workspaceRootPath is not a folder.");
  }
  EXPECT_EQ(*read_text_file(file_), R"({"hiddenPaths":["b","a"," "],"editBlockedPaths":[]})");
}

}  // namespace
}  // namespace quorvex::workspace
