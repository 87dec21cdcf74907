// The mutation entry against a real temporary workspace: the name picks the body (aliases
// included), text inserted before or after a piece of exact text, and new files, which never
// replace a file that exists.

#include "agent/tools/edit/edit_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/edit/file_edits.h"
#include "agent/tools/edit/edit_workspace.h"

namespace quorvex::tools::edit {
namespace {

namespace fs = std::filesystem;

class EditToolsTest : public testing::EditWorkspaceTest {
 protected:
  EditResult insert(const Json& arguments, const std::vector<std::string>& seated = {}) {
    return run("files_prepend_or_append_to_exact_match_text", arguments, seated);
  }
  EditResult create(const Json& arguments) { return run("files_create_new", arguments); }
};

TEST_F(EditToolsTest, InsertsBeforeOrAfterTheAnchor) {
  struct Case {
    std::string name;
    std::string before;
    Json arguments;  // "path" is a.ts
    std::string after;
    std::string new_content;
  };
  const std::vector<Case> cases = {
      {"prepend",
       "import a;\n",
       {{"prepend_or_append", "prepend"}, {"exact_text", "import a;"}, {"text", "import b;"}},
       "import b;import a;\n",
       "import b;import a;"},
      {"an inserted line keeps its line break",
       "a();\nz();\n",
       {{"prepend_or_append", "append"}, {"exact_text", "a();"}, {"text", "\nb();"}},
       "a();\nb();\nz();\n",
       "a();\nb();"},
      {"append in capitals with blanks",
       "x = 1;",
       {{"prepend_or_append", " APPEND "}, {"exact_text", "x = 1;"}, {"text", "y = 2;"}},
       "x = 1;y = 2;",
       "x = 1;y = 2;"},
      {"inserted line breaks take the file's own",
       "a\r\nb\r\n",
       {{"prepend_or_append", "append"}, {"exact_text", "a"}, {"text", "x\r\ny"}},
       "ax\r\ny\r\nb\r\n",
       "ax\ny"},
      {"a file of \\n breaks keeps them",
       "a\nb\n",
       {{"prepend_or_append", "append"}, {"exact_text", "a"}, {"text", "x\r\ny"}},
       "ax\ny\nb\n",
       "ax\ny"},
      {"the second occurrence",
       "k k k",
       {{"prepend_or_append", "prepend"}, {"exact_text", "k"}, {"text", "_"}, {"occurrence", 2}},
       "k _k k",
       "_k"},
      {"multi-byte anchor",
       "→ end",
       {{"prepend_or_append", "append"}, {"exact_text", "→"}, {"text", "✓"}},
       "→✓ end",
       "→✓"},
  };
  for (const Case& c : cases) {
    put("a.ts", c.before);
    Json arguments = c.arguments;
    arguments["path"] = "a.ts";
    const EditResult result = insert(arguments);
    EXPECT_EQ(bytes_of("a.ts"), c.after) << c.name;
    ASSERT_EQ(result.outcome().body["completedChanges"].size(), 1u)
        << c.name << ": " << tool_result_json(result.outcome()).dump();
    const Json change = result.outcome().body["completedChanges"][0];
    EXPECT_EQ(change["kind"], "edit") << c.name;
    EXPECT_EQ(change["path"], "/a.ts") << c.name;
    EXPECT_EQ(change["complete_file"], false) << c.name;
    EXPECT_EQ(change["old_content"], arguments["exact_text"].get<std::string>().substr(0)) << c.name;
    EXPECT_EQ(change["new_content"], c.new_content) << c.name;
    EXPECT_EQ(change["bytes_written"], c.after.size()) << c.name;
    EXPECT_EQ(result.receipt.status, "done") << c.name;
  }
}

TEST_F(EditToolsTest, InsertsThatFailChangeNothing) {
  put("a.ts", "dup();\ndup();\n");
  put("b.ts", "dup();\n");
  struct Case {
    std::string name;
    Json arguments;
    std::vector<std::string> seated;
    std::string code, message;
    Json inspect_paths;  // null: absent
  };
  const std::vector<Case> cases = {
      {"neither prepend nor append",
       {{"path", " a.ts "}, {"prepend_or_append", "after"}, {"exact_text", "dup();"}, {"text", "x"}},
       {},
       "write_failed",
       std::string(kInsertModeMessage),
       Json::array({"a.ts"})},
      {"ambiguous anchor",
       {{"path", "a.ts"}, {"prepend_or_append", "append"}, {"exact_text", "dup();"}, {"text", "x"}},
       {},
       "ambiguous_match",
       "exact_text_to_replace matched 2 times in /a.ts. Pass occurrence (1-based or all).",
       Json::array({"/a.ts"})},
      {"empty anchor",
       {{"path", "a.ts"}, {"prepend_or_append", "append"}, {"text", "x"}},
       {},
       "no_match",
       "files.make_edits on /a.ts requires a non-empty exact_text_to_replace.",
       Json::array({"/a.ts"})},
      {"two seated files hold the anchor",
       {{"prepend_or_append", "append"}, {"exact_text", "dup();"}, {"text", "x"}},
       {"a.ts", "b.ts"},
       "write_failed",
       std::string(kInsertNeedsPathMessage),
       nullptr},
      {"a missing file",
       {{"path", "gone.ts"}, {"prepend_or_append", "append"}, {"exact_text", "a"}, {"text", "x"}},
       {},
       "write_failed",
       "No such file or directory",
       Json::array({"/gone.ts"})},
      {"a binary file",
       {{"path", "pic.gif"}, {"prepend_or_append", "append"}, {"exact_text", "a"}, {"text", "x"}},
       {},
       "write_failed",
       "/pic.gif has a binary file extension. The file tools edit text files only; nothing was "
       "changed.",
       Json::array({"/pic.gif"})},
  };
  for (const Case& c : cases) {
    const EditResult result = insert(c.arguments, c.seated);
    EXPECT_EQ(result.receipt.status, "error") << c.name;
    ASSERT_EQ(result.outcome().body["applyFailures"].size(), 1u) << c.name;
    EXPECT_EQ(result.outcome().body["applyFailures"][0]["code"], c.code) << c.name;
    EXPECT_EQ(result.outcome().body["applyFailures"][0]["message"], c.message) << c.name;
    EXPECT_EQ(result.outcome().body.value("inspectPaths", Json(nullptr)), c.inspect_paths) << c.name;
  }
  EXPECT_EQ(bytes_of("a.ts"), "dup();\ndup();\n");
  EXPECT_EQ(bytes_of("b.ts"), "dup();\n");
  EXPECT_FALSE(exists("gone.ts"));
  EXPECT_FALSE(exists("pic.gif"));
  EXPECT_TRUE(events_->sent.empty());
}

TEST_F(EditToolsTest, CreatesNewFiles) {
  struct Case {
    std::string name;
    std::string path, content;
    std::string file, bytes;  // where it lands below the folder and what it holds
  };
  const std::vector<Case> cases = {
      {"written as given, final line break kept", "notes.md", "# Title\n", "notes.md", "# Title\n"},
      {"leading indentation kept", "block.yaml", "  key: 1\n", "block.yaml", "  key: 1\n"},
      {"missing folders are made", "src/deep/er/mod.ts", "export {};", "src/deep/er/mod.ts", "export {};"},
      {"CRLF becomes LF", "crlf.txt", "a\r\nb", "crlf.txt", "a\nb"},
      {"an empty file", "empty.txt", "", "empty.txt", ""},
      {"a rooted path", "/rooted.txt", "r", "rooted.txt", "r"},
      {"multi-byte", "ü.txt", "grüße", "ü.txt", "grüße"},
  };
  for (const Case& c : cases) {
    const EditResult result = create(Json{{"path", c.path}, {"content", c.content}});
    ASSERT_EQ(result.receipt.status, "done") << c.name << ": " << tool_result_json(result.outcome()).dump();
    EXPECT_EQ(bytes_of(c.file), c.bytes) << c.name;
    const Json change = result.outcome().body["completedChanges"][0];
    EXPECT_EQ(change, (Json{{"kind", "create"},
                            {"path", c.path},
                            {"editable_block_id", ""},
                            {"complete_file", true},
                            {"old_content", ""},
                            {"new_content", c.bytes},
                            {"content_bytes", c.bytes.size()},
                            {"bytes_written", c.bytes.size()}}))
        << c.name;
    ASSERT_EQ(result.writes.size(), 1u);
    EXPECT_FALSE(result.writes[0].existed);
  }
}

TEST_F(EditToolsTest, ACreateNeverReplacesWhatExists) {
  put("keep.ts", "precious();\r\n");
  fs::create_directories(ws_ / "folder");
  fs::create_symlink(ws_ / "nowhere.txt", ws_ / "dangling.txt");
  for (const std::string path : {"keep.ts", "/keep.ts", "folder", "dangling.txt"}) {
    const EditResult result = create(Json{{"path", path}, {"content", "replaced"}});
    EXPECT_EQ(result.receipt.status, "error") << path;
    EXPECT_EQ(
        result.outcome().body["applyFailures"],
        Json::array({Json{
            {"code", "write_failed"}, {"path", path}, {"message", create_over_existing_message(path)}}}))
        << path << ": " << tool_result_json(result.outcome()).dump();
    EXPECT_EQ(result.outcome().body["inspectPaths"], Json::array({path}));
  }
  EXPECT_EQ(
      create_over_existing_message("keep.ts"),
      "files.create_new: keep.ts already exists, and files.create_new never replaces a file. Nothing was "
      "written. To change it, edit it with files_make_edits or files_prepend_or_append_to_exact_match_text.");
  EXPECT_EQ(bytes_of("keep.ts"), "precious();\r\n");
  EXPECT_TRUE(fs::is_directory(ws_ / "folder"));
  EXPECT_FALSE(exists("nowhere.txt"));
  EXPECT_TRUE(events_->sent.empty());
}

TEST_F(EditToolsTest, CreatesThatFail) {
  put("r.txt", "ro", ref_);
  struct Case {
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"  ", std::string(kCreateNeedsPathMessage)},
      {"../escape.txt", "Path cannot escape the workspace."},
      {(ref_ / "new.txt").string(), "Path is read-only in this chat."},
  };
  for (const Case& c : cases) {
    const EditResult result = create(Json{{"path", c.path}, {"content", "x"}});
    EXPECT_EQ(result.outcome().body["error"], c.message) << c.path;
  }
  EXPECT_FALSE(fs::exists(base_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(ref_ / "new.txt"));
  EXPECT_EQ(create(Json{{"content", "x"}}).outcome().body["applyFailures"][0]["path"], "");
}

TEST_F(EditToolsTest, TheNamePicksTheBody) {
  struct Case {
    std::string name;
    Json arguments;
    std::string file, bytes;
  };
  const std::vector<Case> cases = {
      {"micro_mutation.insert_after_block",
       {{"path", "n.txt"}, {"prepend_or_append", "append"}, {"exact_text", "a"}, {"text", "b"}},
       "n.txt",
       "ab"},
      {" files_prepend_or_append_to_exact_match_text ",
       {{"path", "n.txt"}, {"prepend_or_append", "prepend"}, {"exact_text", "a"}, {"text", "b"}},
       "n.txt",
       "ba"},
      {"create_file", {{"path", "made.txt"}, {"content", "m"}}, "made.txt", "m"},
      {"files.create_new", {{"path", "made2.txt"}, {"content", "m2"}}, "made2.txt", "m2"},
      {"files.make_edits",
       {{"path", "n.txt"}, {"exact_text_to_replace", "a"}, {"replacement_text", "z"}},
       "n.txt",
       "z"},
      {"", {{"path", "n.txt"}, {"exact_text_to_replace", "a"}, {"replacement_text", "y"}}, "n.txt", "y"},
      {"unknown_tool",
       {{"path", "n.txt"}, {"exact_text_to_replace", "a"}, {"replacement_text", "x"}},
       "n.txt",
       "x"},
  };
  for (const Case& c : cases) {
    put("n.txt", "a");
    const EditResult result = run(c.name, c.arguments);
    EXPECT_EQ(result.receipt.status, "done") << c.name << ": " << tool_result_json(result.outcome()).dump();
    EXPECT_EQ(bytes_of(c.file), c.bytes) << c.name;
    EXPECT_EQ(result.receipt.name, c.name) << c.name;  // the name as the model sent it
  }
}

}  // namespace
}  // namespace quorvex::tools::edit
