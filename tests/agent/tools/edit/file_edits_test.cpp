// files_make_edits against a real temporary workspace bound to a chat: edits applied in order to
// one file written once, failures that skip an edit, the file inferred from the seated files,
// line breaks, binary and non-text files, paths outside the folders and the file policy, and writes
// (edits and new files) that reach outside the bound folders in any way, in folders beside the build.

#include "agent/tools/edit/file_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <optional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "paths/brain_paths.h"
#include "agent/tools/edit/edit_workspace.h"

namespace quorvex::tools::edit {
namespace {

namespace fs = std::filesystem;

class FileEditsTest : public testing::EditWorkspaceTest {
 protected:
  EditResult edit(const Json& arguments, const std::vector<std::string>& seated = {}) {
    return run("files_make_edits", arguments, seated);
  }
  static Json triple(const std::string& path, const std::string& exact, const std::string& replacement) {
    return Json{{"path", path}, {"exact_text_to_replace", exact}, {"replacement_text", replacement}};
  }
};

TEST_F(FileEditsTest, EditsOfOneFileApplyInOrderAndWriteItOnce) {
  put("src/a.ts", "const a = 1;\nconst b = 2;\n");
  const EditResult result =
      edit(Json{{"edits", Json::array({triple("src/a.ts", "const a = 1;", "const a = 10;"),
                                       triple("src/a.ts", "const a = 10;", "const a = 100;"),
                                       triple("src/a.ts", "nowhere", "x"),
                                       triple("src/a.ts", "const b = 2;", "const b = 20;")})}});
  EXPECT_EQ(bytes_of("src/a.ts"), "const a = 100;\nconst b = 20;\n");
  ASSERT_EQ(result.outcome().body["completedChanges"].size(), 3u);
  for (const Json& change : result.outcome().body["completedChanges"]) {
    EXPECT_EQ(change["path"], "/src/a.ts");
    EXPECT_EQ(change["bytes_written"], 29);
    EXPECT_EQ(change["content_bytes"], 29);
  }
  EXPECT_EQ(result.outcome().body["completedChanges"][1]["old_content"], "const a = 10;");
  EXPECT_EQ(result.outcome().body["applyFailures"],
            Json::array({Json{{"code", "no_match"},
                              {"path", "/src/a.ts"},
                              {"message", "exact_text_to_replace was not found in /src/a.ts."}}}));
  EXPECT_EQ(result.receipt.status, "done");
  ASSERT_EQ(result.writes.size(), 1u);  // written once
  EXPECT_EQ(result.writes[0].before_content, "const a = 1;\nconst b = 2;\n");
  EXPECT_EQ(result.writes[0].after_content, "const a = 100;\nconst b = 20;\n");
  EXPECT_EQ(result.writes[0].path.text(), "/src/a.ts");
  EXPECT_TRUE(result.writes[0].existed);
}

TEST_F(FileEditsTest, ReadsEditsInEveryShape) {
  struct Case {
    std::string name;
    Json arguments;
    std::string expected_file;  // a.txt afterwards
    std::string status;
  };
  const std::vector<Case> cases = {
      {"top-level single edit",
       Json{{"path", "a.txt"}, {"exact_text_to_replace", "one"}, {"replacement_text", "1"}}, "1 two two",
       "done"},
      {"aliases of the texts", Json{{"path", "a.txt"}, {"find", " one "}, {"replace", "1"}}, "1 two two",
       "done"},
      {"top-level path for the edits",
       Json{{"path", "a.txt"}, {"edits", Json::array({{{"exact_text", "one"}, {"replacement_text", "1"}}})}},
       "1 two two", "done"},
      {"occurrence of an edit",
       Json{{"edits", Json::array({{{"path", "a.txt"},
                                    {"exact_text", "two"},
                                    {"replacement_text", "2"},
                                    {"occurrence", "2"}}})}},
       "one two 2", "done"},
      {"occurrence all",
       Json{{"edits", Json::array({{{"path", "a.txt"},
                                    {"exact_text", "two"},
                                    {"replacement_text", "2"},
                                    {"occurrence", "all"}}})}},
       "one 2 2", "done"},
      {"ambiguous", Json{{"edits", Json::array({triple("a.txt", "two", "2")})}}, "one two two", "error"},
      {"a blank quote skips to the next member",
       Json{{"path", "a.txt"},
            {"exact_text_to_replace", "  "},
            {"exact_text", "one"},
            {"replacement_text", "1"}},
       "1 two two", "done"},
  };
  for (const Case& c : cases) {
    put("a.txt", "one two two");
    const EditResult result = edit(c.arguments);
    EXPECT_EQ(bytes_of("a.txt"), c.expected_file) << c.name;
    EXPECT_EQ(result.receipt.status, c.status) << c.name << ": " << tools::tool_receipt_json(result.receipt).dump();
  }
}

TEST_F(FileEditsTest, CallsWithoutEdits) {
  for (const Json& arguments :
       {Json::object(), Json{{"edits", Json::array()}}, Json{{"replacement_text", "x"}},
        Json{{"edits", "not a list"}}, Json::array()}) {
    const EditResult result = edit(arguments);
    EXPECT_EQ(result.outcome().body["error"], std::string(kNoEditsMessage)) << arguments.dump();
    EXPECT_EQ(result.outcome().body["applyFailures"][0]["path"], "") << arguments.dump();
    EXPECT_FALSE(result.outcome().body.contains("inspectPaths"));
  }
  // Elements that are not objects give edits with empty texts: each fails on its own.
  const EditResult odd = edit(Json{{"edits", Json::array({7})}});
  EXPECT_EQ(odd.outcome().body["applyFailures"][0]["message"], std::string(kEditNeedsPathMessage));
}

TEST_F(FileEditsTest, TheFileIsInferredFromTheSeatedFiles) {
  put("src/a.ts", "alpha();\nshared();\n");
  put("src/b.ts", "beta();\nshared();\n");
  struct Case {
    std::string name;
    std::vector<std::string> seated;
    std::string exact;
    std::string changed;  // "" when nothing may change
  };
  const std::vector<Case> cases = {
      {"one seated file", {"src/a.ts"}, "alpha();", "/src/a.ts"},
      {"the same file seated twice in two spellings", {"src/a.ts", "\\src\\a.ts"}, "alpha();", "/src/a.ts"},
      {"only one holds the quote", {"src/a.ts", "src/b.ts"}, "beta();", "/src/b.ts"},
      {"both hold the quote", {"src/a.ts", "src/b.ts"}, "shared();", ""},
      {"nothing seated", {}, "alpha();", ""},
      {"neither holds the quote", {"src/a.ts", "src/b.ts"}, "gamma();", ""},
  };
  for (const Case& c : cases) {
    const EditResult result = edit(
        Json{{"edits", Json::array({{{"exact_text_to_replace", c.exact}, {"replacement_text", "done();"}}})}},
        c.seated);
    if (c.changed.empty()) {
      EXPECT_EQ(result.outcome().body["applyFailures"],
                Json::array({Json{
                    {"code", "no_match"}, {"path", ""}, {"message", std::string(kEditNeedsPathMessage)}}}))
          << c.name;
      EXPECT_EQ(bytes_of("src/a.ts"), "alpha();\nshared();\n") << c.name;
      EXPECT_EQ(bytes_of("src/b.ts"), "beta();\nshared();\n") << c.name;
    } else {
      ASSERT_EQ(result.outcome().body["completedChanges"].size(), 1u) << c.name;
      EXPECT_EQ(result.outcome().body["completedChanges"][0]["path"], c.changed) << c.name;
      put("src/a.ts", "alpha();\nshared();\n");
      put("src/b.ts", "beta();\nshared();\n");
    }
  }
}

TEST_F(FileEditsTest, PathsInTwoSpellingsShareOneGroup) {
  put("src/a.ts", "x;\ny;\n");
  const EditResult result =
      edit(Json{{"edits", Json::array({triple("src\\a.ts", "x;", "x1;"), triple("/src/a.ts", "y;", "y1;"),
                                       triple("/src/a.ts", "z;", "z1;")})}});
  EXPECT_EQ(bytes_of("src/a.ts"), "x1;\ny1;\n");
  EXPECT_EQ(result.writes.size(), 1u);
  EXPECT_EQ(result.outcome().body["applyFailures"][0]["message"],
            "exact_text_to_replace was not found in /src/a.ts.");
  EXPECT_EQ(result.outcome().body["inspectPaths"], Json::array({"/src/a.ts"}));
}

TEST_F(FileEditsTest, LineBreaksAndBytes) {
  struct Case {
    std::string name;
    std::string before, exact, replacement, after;
  };
  const std::vector<Case> cases = {
      {"CRLF is matched with LF and written back with CRLF", "a();\r\nb();\r\n", "a();\nb();", "c();\r\nd();",
       "c();\r\nd();\r\n"},
      {"a file of mostly LF breaks is written with LF", "a();\nb();\nc();\r\n", "b();", "d();\r\ne();",
       "a();\nd();\ne();\nc();\n"},
      {"no final line break stays without one", "first\nlast", "last", "final", "first\nfinal"},
      {"multi-byte text", "naïve — ünïcödé 🙂\n", "ünïcödé 🙂", "ascii 😀",
       "naïve — ascii 😀\n"},
      {"a lone CR is a plain byte", "a\rb\n", "a\rb", "ab", "ab\n"},
      {"an existing blank file is filled", " \n\t", "anything", "content", "content"},
  };
  for (const Case& c : cases) {
    put("f.txt", c.before);
    const EditResult result =
        edit(Json{{"edits", Json::array({triple("f.txt", c.exact, c.replacement)})}});
    EXPECT_EQ(bytes_of("f.txt"), c.after) << c.name << ": " << tool_result_json(result.outcome()).dump();
    ASSERT_EQ(result.writes.size(), 1u) << c.name;
    EXPECT_EQ(result.writes[0].before_content, c.before) << c.name;  // the bytes before, as they were
    EXPECT_EQ(result.outcome().body["completedChanges"][0]["bytes_written"], c.after.size()) << c.name;
  }
}

TEST_F(FileEditsTest, FilesThatCannotBeEditedAreLeftAlone) {
  put("logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  put("latin1.txt", "caf\xe9\n");
  put("big.txt", std::string(2'097'153, 'x'));
  fs::create_directories(base_ / "outside");
  put("secret.txt", "secret", base_ / "outside");
  fs::create_symlink(base_ / "outside" / "secret.txt", ws_ / "link.txt");
  put("r.txt", "read only", ref_);
  struct Case {
    std::string path;
    std::string message;  // a prefix of it
  };
  const std::vector<Case> cases = {
      {"logo.png", "/logo.png has a binary file extension. The file tools edit text files only"},
      {"new.png", "/new.png has a binary file extension."},
      {"latin1.txt", (ws_ / "latin1.txt").string() + " is not UTF-8 text."},
      {"big.txt", (ws_ / "big.txt").string() + " is 2097153 bytes. The body is not loaded."},
      {"missing.txt", "No such file or directory"},
      {"../outside/secret.txt", "Path cannot escape the workspace."},
      {"link.txt", "Path cannot escape the workspace."},
      {(ref_ / "r.txt").string(), "Path is read-only in this chat."},
  };
  for (const Case& c : cases) {
    const EditResult result = edit(Json{{"edits", Json::array({triple(c.path, "x", "replaced")})}});
    ASSERT_EQ(result.outcome().body["applyFailures"].size(), 1u) << c.path;
    const Json failure = result.outcome().body["applyFailures"][0];
    EXPECT_EQ(failure["code"], "write_failed") << c.path;
    EXPECT_EQ(failure["message"].get<std::string>().rfind(c.message, 0), 0u)
        << c.path << ": " << failure["message"];
    EXPECT_EQ(result.receipt.status, "error") << c.path;
    EXPECT_TRUE(result.writes.empty()) << c.path;
  }
  EXPECT_EQ(bytes_of("logo.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  EXPECT_FALSE(exists("new.png"));
  EXPECT_FALSE(exists("missing.txt"));
  EXPECT_EQ(bytes_of("latin1.txt"), "caf\xe9\n");
  EXPECT_EQ(bytes_of("secret.txt", base_ / "outside"), "secret");
  EXPECT_EQ(bytes_of("r.txt", ref_), "read only");
}

TEST_F(FileEditsTest, ThePolicyHidesAndBlocksFiles) {
  put("src/hidden.ts", "h();");
  put("src/blocked.ts", "b();");
  put("src/open.ts", "o();");
  auto brain = paths::workspace_brain_data_dir(home_.app_paths(), ws_);
  ASSERT_TRUE(brain.ok()) << brain.error();
  put("ai-file-policy.json", R"({"hiddenPaths": ["src/hidden.ts"], "editBlockedPaths": ["/src/blocked.ts"]})",
      *brain);
  const std::pair<std::string, std::string> refusals[] = {
      {"src/hidden.ts", "Hidden from the agent by the user."},
      {"src/blocked.ts", "AI edits are blocked for this path."},
  };
  for (const auto& [path, refusal] : refusals) {
    const EditResult result = edit(Json{{"edits", Json::array({triple(path, "();", "(1);")})}});
    EXPECT_EQ(result.outcome().body["applyFailures"][0]["message"], refusal) << path;
  }
  EXPECT_EQ(bytes_of("src/hidden.ts"), "h();");
  EXPECT_EQ(bytes_of("src/blocked.ts"), "b();");
  EXPECT_EQ(edit(Json{{"edits", Json::array({triple("src/open.ts", "();", "(1);")})}}).receipt.status,
            "done");
}

TEST_F(FileEditsTest, AWriteIsAnnouncedAndPutDownToTheAgent) {
  put("a.txt", "old");
  const EditResult result = edit(Json{{"edits", Json::array({triple("a.txt", "old", "new")})}});
  ASSERT_EQ(result.receipt.status, "done");
  ASSERT_EQ(events_->sent.size(), 1u);
  EXPECT_EQ(events_->sent[0].event, "vantor://desktop-fs-change");
  EXPECT_EQ(events_->sent[0].payload["source"], "bot");
  EXPECT_EQ(events_->sent[0].payload["path"], "/a.txt");
  EXPECT_EQ(events_->sent[0].payload["beforeContent"], "old");
  EXPECT_EQ(events_->sent[0].payload["content"], "new");
  EXPECT_FALSE(attribution_->last_edit_by_user(ws_, "a.txt"));
}

TEST_F(FileEditsTest, AChatWithoutABindingCannotEdit) {
  put("a.txt", "old");
  EditContext unbound = context();
  unbound.thread_id = "thread-2";
  const EditResult result = apply_file_edits(
      unbound,
      ToolCall{"c", "files_make_edits", "t", Json{{"edits", Json::array({triple("a.txt", "old", "new")})}}},
      {});
  EXPECT_EQ(result.outcome().body["applyFailures"][0]["message"],
            "Chat `thread-2` has no folder bind. Bind the chat before tool I/O.");
  EXPECT_EQ(bytes_of("a.txt"), "old");
}

// Makes the temporary folders of the test (its home, workspace and the folder outside) beside the
// build while it runs.
class FoldersBesideTheBuild {
 protected:
  FoldersBesideTheBuild() {
    if (const char* kept = std::getenv("TMPDIR")) kept_ = kept;
    fs::create_directories(base());
    ::setenv("TMPDIR", base().c_str(), 1);
  }
  ~FoldersBesideTheBuild() {
    if (kept_) {
      ::setenv("TMPDIR", kept_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  static fs::path base() { return fs::path(QUORVEX_BUILD_DIR) / "jailtest-tool-writes"; }

 private:
  std::optional<std::string> kept_;
};

class ToolWriteConfinement : private FoldersBesideTheBuild, public testing::EditWorkspaceTest {
 protected:
  std::set<std::string> outside_entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(outside())) names.insert(entry.path().string());
    return names;
  }
  fs::path outside() const { return base_ / "outside"; }
};

TEST_F(ToolWriteConfinement, WritesThatReachOutsideTheBoundFoldersAreRefused) {
  ASSERT_NE(base_.string().rfind("/tmp/", 0), 0u) << base_;
  fs::create_directories(outside());
  put("secret.txt", "secret", outside());
  fs::create_directory_symlink(outside(), ws_ / "dirlink");
  fs::create_symlink(outside() / "planted.txt", ws_ / "dangling.txt");
  fs::create_hard_link(outside() / "secret.txt", ws_ / "hard.txt");
  put("src/hidden.ts", "h();");
  auto brain = paths::workspace_brain_data_dir(home_.app_paths(), ws_);
  ASSERT_TRUE(brain.ok()) << brain.error();
  put("ai-file-policy.json", R"({"hiddenPaths": ["src/hidden.ts", "src/unseen.ts"]})", *brain);
  const std::set<std::string> before = outside_entries();

  struct Case {
    const char* name;
    std::string tool;
    Json arguments;
    std::string message;  // a prefix of the refusal
  };
  const auto edit = [](const std::string& path) {
    return Json{{"edits", Json::array({Json{{"path", path},
                                            {"exact_text_to_replace", "secret"},
                                            {"replacement_text", "changed"}}})}};
  };
  const auto create = [](const std::string& path) { return Json{{"path", path}, {"content", "planted"}}; };
  const std::string escape = "Path cannot escape the workspace.";
  const std::vector<Case> cases = {
      {"edit up and out", "files_make_edits", edit("../outside/secret.txt"), escape},
      {"create up and out", "files_create_new", create("../outside/planted.txt"), escape},
      {"edit through a folder link", "files_make_edits", edit("dirlink/secret.txt"), escape},
      {"create through a folder link", "files_create_new", create("dirlink/planted.txt"), escape},
      {"create through a dangling link", "files_create_new", create("dangling.txt"), escape},
      {"edit an absolute path outside", "files_make_edits", edit((outside() / "secret.txt").string()), escape},
      {"create an absolute path outside", "files_create_new", create((outside() / "planted.txt").string()), escape},
      {"edit through a hard link", "files_make_edits", edit("hard.txt"),
       "`" + (ws_ / "hard.txt").string() + "` has other hard links"},
      {"edit a hidden file", "files_make_edits", edit("src/hidden.ts"), "Hidden from the agent by the user."},
      {"create a hidden file", "files_create_new", create("src/unseen.ts"), "Hidden from the agent by the user."},
  };
  for (const Case& c : cases) {
    const EditResult result = run(c.tool, c.arguments);
    const Json body = result.outcome().body;
    const std::string message = body.contains("applyFailures") && !body["applyFailures"].empty()
                                    ? body["applyFailures"][0].value("message", std::string())
                                    : body.value("error", std::string());
    EXPECT_FALSE(message.empty()) << c.name << ": " << body.dump();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
    EXPECT_TRUE(result.writes.empty()) << c.name;
  }
  EXPECT_EQ(outside_entries(), before);
  EXPECT_EQ(bytes_of("secret.txt", outside()), "secret");
  EXPECT_EQ(bytes_of("src/hidden.ts"), "h();");
  EXPECT_FALSE(fs::exists(ws_ / "src" / "unseen.ts"));
  EXPECT_TRUE(events_->sent.empty());
}

}  // namespace
}  // namespace quorvex::tools::edit
