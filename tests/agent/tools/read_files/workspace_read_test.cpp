// The workspace read and the workspace query through the executor, against a
// real temporary workspace, its index and the application's folders.

#include "agent/tools/read_files/workspace_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/shared/file_reading/reading_records.h"
#include "workspace_tool_fixture.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class WorkspaceRead : public WorkspaceToolTest {
 protected:
  Result<DesktopToolOutput> run(std::string_view tool, const Json& args, const Paths& attached = {}) {
    return execute_desktop_tool(services(), tool, args, attached, chat);
  }
  Result<DesktopToolOutput> read(const Json& paths, const Paths& attached = {}) {
    return run("workspace.read_files", Json{{"paths", paths}}, attached);
  }
  std::string error_of(const Result<DesktopToolOutput>& out) {
    return out.ok() ? "(no error) " + out->text : out.error();
  }
  void hide(const fs::path& root, const Json& hidden) {
    auto folder = paths::workspace_brain_data_dir(app_paths(), root);
    ASSERT_TRUE(folder.ok());
    write(*folder / "ai-file-policy.json", Json{{"hiddenPaths", hidden}}.dump());
  }

  lanes::ChatBinding chat = binding();
};

TEST_F(WorkspaceRead, ToolNamesAreMatchedExactly) {
  for (const std::string name :
       {"workspace_read_file", "Workspace.Query", " workspace.query", "shell.run", ""}) {
    EXPECT_EQ(
        error_of(run(name, Json::object())),
        "tool_executor: unsupported tool '" + name + "'. Live lane: workspace.query, workspace.read_files.");
  }
  for (const std::string name :
       {"workspace_read_files", "workspace.read_files", "workspace.read_file", "vovovedi.inspect_file"}) {
    auto out = run(name, Json::object());
    ASSERT_TRUE(out.ok()) << name << ": " << out.error();
    EXPECT_EQ(out->text, "workspace.read_files received no paths.");
    EXPECT_EQ(out->value, (Json{{"kind", "workspace.read_files"},
                                {"source", "vovovedi_blocks"},
                                {"summary", "workspace.read_files received no paths."},
                                {"inspections", Json::array()}}));
  }
}

TEST_F(WorkspaceRead, PathListsInEveryFormAreRead) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "b.ts", "b\n");
  write(workspace() / "12", "twelve\n");
  const struct {
    Json paths;
    std::size_t inspected;
  } cases[] = {
      {R"(["a.ts", "b.ts"])", 2},
      {"a.ts", 1},
      {12, 1},
      {Json::array({"a.ts", "b.ts", "12"}), 3},
  };
  for (const auto& each : cases) {
    auto out = read(each.paths);
    ASSERT_TRUE(out.ok()) << each.paths.dump() << ": " << out.error();
    EXPECT_EQ(out->value["inspections"].size(), each.inspected) << each.paths.dump();
    EXPECT_EQ(out->value["missCount"], 0) << each.paths.dump();
  }
  auto none = read(nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->text, "workspace.read_files received no paths.");
}

TEST_F(WorkspaceRead, SummariesCountMatchesAndMisses) {
  write(workspace() / "a.ts", "one\ntwo\n");
  write(workspace() / "b.ts", "three\n");
  fs::create_directories(workspace() / "dir");
  fs::create_directories(outside() / "attached-dir");
  const std::string attached_dir = (outside() / "attached-dir").string();
  const struct {
    Json paths;
    std::string summary;
    std::size_t matches;
    std::size_t misses;
    bool no_progress;
  } cases[] = {
      {Json::array({"a.ts"}), "vovovedi inspected 1 file.", 1, 0, false},
      {Json::array({"a.ts", "b.ts"}), "vovovedi inspected 2 files.", 2, 0, false},
      {Json::array({"a.ts", "gone.ts"}), "vovovedi inspected 1 file; 1 path returned 0.", 1, 1, false},
      {Json::array({"a.ts", "gone.ts", "dir"}), "vovovedi inspected 1 file; 2 paths returned 0.", 1, 2,
       false},
      {Json::array({"gone.ts"}), "workspace.read_files: 1 path — No such file exists.", 0, 1, true},
      {Json::array({"gone.ts", "x/y.ts"}), "workspace.read_files: 2 paths — No such file exists.", 0, 2,
       true},
      {Json::array({attached_dir}), "workspace.read_files: 1 path — directory, not file.", 0, 1, true},
      {Json::array({"dir", attached_dir}), "workspace.read_files: 2 paths — directories, not files.", 0, 2,
       true},
      {Json::array({"gone.ts", attached_dir}), "workspace.read_files: 2 paths — 0 matches.", 0, 2, true},
  };
  for (const auto& each : cases) {
    auto out = read(each.paths, {attached_dir + "/"});
    ASSERT_TRUE(out.ok()) << each.paths.dump() << ": " << out.error();
    EXPECT_EQ(out->value["summary"], each.summary) << each.paths.dump();
    EXPECT_EQ(out->value["matchCount"], each.matches) << each.paths.dump();
    EXPECT_EQ(out->value["missCount"], each.misses) << each.paths.dump();
    EXPECT_EQ(out->value["noProgress"], each.no_progress) << each.paths.dump();
    EXPECT_EQ(out->value["contextBlocks"], Json::array());
  }
}

TEST_F(WorkspaceRead, TheAnswerJoinsTextsAndBlocksInPathOrder) {
  write(workspace() / "a.ts", "alpha\n");
  write(workspace() / "b.ts", "beta\n");
  auto out = read(Json::array({"b.ts", "gone.ts", "a.ts"}));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->text,
            "FILE INSPECTED: b.ts\nLine count: 1\n\n---\n\nFILE INSPECTED: gone.ts\n\nNo such file exists."
            "\n\n---\n\nFILE INSPECTED: a.ts\nLine count: 1");
  ASSERT_EQ(out->value["blocks"].size(), 2u);
  EXPECT_EQ(out->value["blocks"][0]["content"], "beta");
  EXPECT_EQ(out->value["blocks"][1]["content"], "alpha");
  EXPECT_EQ(out->value["missPaths"], Json::array({"gone.ts"}));
}

TEST_F(WorkspaceRead, PathsOutsideTheFoldersMustBeAttached) {
  write(workspace() / "a.ts", "a\n");
  write(outside() / "notes.md", "# notes\nline two\n");
  const std::string notes = (outside() / "notes.md").string();

  // One path outside every folder fails the whole call, whatever came before it.
  EXPECT_EQ(error_of(read(Json::array({"a.ts", notes}))),
            "Path cannot escape the workspace: `" + notes + "`");
  EXPECT_EQ(error_of(read(Json::array({notes}), {notes + "x"})),
            "Path cannot escape the workspace: `" + notes + "`");

  auto attached = read(Json::array({"a.ts", " " + notes}), {notes + "/"});
  ASSERT_TRUE(attached.ok()) << attached.error();
  const Json& record = attached->value["inspections"][1];
  EXPECT_EQ(record["path"], notes);
  EXPECT_EQ(record["language"], "markdown");
  EXPECT_EQ(record["line_count"], 2);
  EXPECT_EQ(attached->value["blocks"][1]["content"], "# notes\nline two");

  EXPECT_EQ(
      error_of(read(Json::array({(outside() / "gone.md").string()}), {(outside() / "gone.md").string()})),
      "No such file: `" + (outside() / "gone.md").string() + "`");
}

TEST_F(WorkspaceRead, AnAbsolutePathInAnAttachedFolderIsReadAgainstThatFoldersIndex) {
  write(outside() / "lib" / "helper.ts", "export const h = 1;\n");
  chat.attached.push_back({outside().string(), false});
  auto out = read(Json::array({(outside() / "lib" / "helper.ts").string()}));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->value["matchCount"], 1);
  EXPECT_EQ(out->value["blocks"][0]["id"], "/lib/helper.ts");
  EXPECT_TRUE(fs::exists(index_of(outside())));
  EXPECT_TRUE(fs::exists(index_of(workspace())) == false);
}

TEST_F(WorkspaceRead, APathTheAiFilePolicyHidesFailsTheWholeCall) {
  write(workspace() / "a.ts", "a\n");
  write(workspace() / "secrets" / "key.txt", "k\n");
  hide(workspace(), Json::array({"secrets"}));
  EXPECT_EQ(error_of(read(Json::array({"a.ts", "secrets/key.txt"}))), "Hidden from the agent by the user.");
  fs::create_symlink(workspace() / "secrets" / "key.txt", workspace() / "key-link.txt");
  fs::create_directory_symlink(workspace() / "secrets", workspace() / "open");
  const std::vector<std::string> hidden_ways{(workspace() / "secrets" / "key.txt").string(),
                                             (workspace() / "src" / ".." / "secrets" / "key.txt").string(),
                                             "./secrets/key.txt",
                                             "key-link.txt",
                                             "open/key.txt",
                                             "/secrets//key.txt"};
  for (const std::string& path : hidden_ways) {
    EXPECT_EQ(error_of(read(Json::array({path}))), "Hidden from the agent by the user.") << path;
  }
  EXPECT_TRUE(read(Json::array({"a.ts"})).ok());
}

TEST_F(WorkspaceRead, ABoundFolderThatIsGoneIsAnError) {
  chat.main.folder = (workspace() / "gone").string();
  EXPECT_EQ(error_of(read(Json::array({"a.ts"}))), "Bound folder is not a directory: " + chat.main.folder);
  EXPECT_EQ(error_of(run("workspace.query", Json{{"query", "x"}})),
            "Bound folder is not a directory: " + chat.main.folder);
}

class WorkspaceQuery : public WorkspaceRead {};

TEST_F(WorkspaceQuery, MissingKeywordsAreAnAnswer) {
  for (const Json& args :
       {Json::object(), Json{{"query", "   "}}, Json{{"queries", Json::array()}, {"query", ""}}}) {
    auto out = run("workspace.query", args);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->text, "workspace.query received no query.");
    EXPECT_EQ(out->value, (Json{{"kind", "workspace.query"},
                                {"source", "concern_bm25"},
                                {"summary", "workspace.query received no query."}}));
  }
}

TEST_F(WorkspaceQuery, AnEmptyIndexSaysSo) {
  auto out = run("workspace_query", Json{{"query", "parser"}});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->text,
            "━━━ BEST MATCHES ━━━\nWorkspace index has no source files.\n━━━ END BEST MATCHES ━━━\n"
            "Use workspace.read_files on paths to load bodies.");
  EXPECT_EQ(out->value["searchedFileCount"], 0);
  EXPECT_EQ(out->value["matchCount"], 0);
  EXPECT_EQ(out->value["noProgress"], true);
  EXPECT_EQ(out->value["summary"], "0 best matches.");
}

TEST_F(WorkspaceQuery, RankedMatchesLeaveHiddenFilesOut) {
  write(workspace() / "src" / "invoice_parser.ts",
        "export function parseInvoice(invoice) { return invoice; }\n");
  write(workspace() / "src" / "invoice_total.ts", "export function invoiceTotal(invoice) { return 0; }\n");
  write(workspace() / "src" / "unrelated.ts", "export const colour = 'red';\n");
  auto both = run("workspace.query", Json{{"queries", Json::array({"invoice"})}});
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(both->value["matchCount"], 2) << both->text;
  EXPECT_EQ(both->value["summary"], "2 best matches.");
  EXPECT_EQ(both->value["searchedFileCount"], 3);
  EXPECT_NE(both->text.find("/src/invoice_parser.ts (Lines: 1)"), std::string::npos) << both->text;
  EXPECT_FALSE(both->value.contains("singleMatchInspected"));

  hide(workspace(), Json::array({"src/invoice_total.ts", "src/invoice_parser.ts"}));
  auto hidden = run("workspace.query", Json{{"query", "invoice"}});
  ASSERT_TRUE(hidden.ok()) << hidden.error();
  EXPECT_EQ(hidden->value["paths"], Json::array());
  EXPECT_EQ(hidden->value["noProgress"], true);
  EXPECT_NE(hidden->text.find("No ranked files for these keywords."), std::string::npos) << hidden->text;
}

TEST_F(WorkspaceQuery, ASingleMatchIsInspectedAtOnce) {
  write(workspace() / "src" / "invoice_parser.ts",
        "export function parseInvoice(invoice) {\n  return invoice;\n}\n");
  write(workspace() / "src" / "unrelated.ts", "export const colour = 'red';\n");
  auto out =
      run("vovovedi.query", Json{{"queries", Json::array({"parseInvoice", "invoice"})}, {"query", "colour"}});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->value["paths"], Json::array({"/src/invoice_parser.ts"})) << out->text;
  EXPECT_EQ(
      out->text,
      "Result: 1 match for \"parseInvoice invoice\".\nFILE INSPECTED: /src/invoice_parser.ts\nLine count: 3");
  EXPECT_EQ(out->value["summary"], "1 match; inspected `/src/invoice_parser.ts`.");
  EXPECT_EQ(out->value["singleMatchInspected"], true);
  EXPECT_EQ(out->value["contentsIncluded"], true);
  ASSERT_EQ(out->value["blocks"].size(), 1u);
  EXPECT_EQ(out->value["blocks"][0]["content"],
            "export function parseInvoice(invoice) {\n  return invoice;\n}");
  EXPECT_EQ(out->value["inspections"].size(), 1u);
  EXPECT_EQ(out->value["contextBlocks"], Json::array());
}

}  // namespace
}  // namespace quorvex::tools
