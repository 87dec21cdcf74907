// The texts that come out of the model's writes, however it spelled the path, through the test host
// and the scripted provider on 127.0.0.1: one chat of several turns, each of several rounds, writes a
// file by its plain relative path, with "./", rooted, whole (the folder's absolute path), with doubled
// slashes, through a folder link inside the folder, and creates files in missing folders. What the
// window hears of each write (its change events), what the turn keeps of each call (its receipts and
// the model's tool messages) and what the change ledger holds (its rows, the latest change of each
// file) are compared text for text with what they are meant to be, the folder's path written <root>.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "testing/host_turn_fixture.h"
#include "testing/scripted_chat.h"
#include "workspace/index_test_support.h"

namespace quorvex::host_turn::written_path_spellings {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::TurnEvents;

// Every occurrence of `from` in `text` made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The text less its sections on the toolchains found on this machine (each up to a blank line).
std::string without_toolchains(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  bool skipping = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("━━━ HOST TOOLCHAIN")) skipping = true;
    if (skipping && line.empty()) skipping = false;
    if (!skipping) out += line + "\n";
  }
  return out;
}

Json edit_call(const std::string& path, const std::string& from, const std::string& to) {
  return Json{{"edits", Json::array({Json{{"path", path}, {"exact_text_to_replace", from}, {"replacement_text", to}}})}};
}

class WrittenPathSpellings : public testing::ScriptedChatTest {
 protected:
  void SetUp() override {
    ScriptedChatTest::SetUp();
    write_project_file("src/app.ts", "export const total = 1;\n");
    write_project_file("lib/util.ts", "export const unit = 3;\n");
    fs::create_directory_symlink("src", fs::path(folder_) / "linked");
  }
  TurnEvents run(const std::string& text) {
    bind(kChat);
    start(start_request(kChat, text));
    return until_seal(approve_edits);
  }
  // The text with the folder's path written <root>.
  std::string scrubbed(const Json& value) const { return replaced(value.dump(), folder_, "<root>"); }

  // What the window heard of the turn's writes, one line per change event.
  std::vector<std::string> change_events(const TurnEvents& events) const {
    std::vector<std::string> out;
    for (const Json& line : events.lines)
      if (line["event"] == "vantor://desktop-fs-change") out.push_back(scrubbed(line["payload"]));
    return out;
  }
  // Each receipt the turn kept of an edit call, less the toolchains found on this machine.
  std::vector<std::string> edit_receipts(const TurnEvents& events) const {
    std::vector<std::string> out;
    for (const Json& delta : events.feed("tool_results")) {
      for (Json receipt : delta["delta"].value("events", Json::array())) {
        if (receipt.value("wireKind", std::string()) != "mutation") continue;
        if (receipt.contains("observation")) receipt["observation"].erase("architectureToolchains");
        out.push_back(scrubbed(receipt));
      }
    }
    return out;
  }
  // What the model heard of each call of the turn's rounds.
  std::vector<std::string> tool_messages(const std::vector<std::string>& calls) const {
    std::vector<std::string> out;
    for (const ProviderRequest& request : turn_requests()) {
      if (!request.body.value("stream", false)) continue;
      for (const std::string& call : calls) {
        const std::string heard = testing::tool_message(request.body, call);
        if (heard != testing::kNoToolMessage)
          out.push_back(call + ": " + Json(without_toolchains(replaced(heard, folder_, "<root>"))).dump());
      }
    }
    return out;
  }
  // The change ledger's rows, oldest first: per mutation its tool and per file the path, operation,
  // made folders and texts.
  std::vector<std::string> ledger_rows() {
    const Json listed = answer_value(host().call("vantor_list_workspace_mutations", Json{{"folder", folder_}}));
    std::vector<std::string> out;
    for (const Json& mutation : listed) {
      Json files = Json::array();
      for (const Json& file : mutation["files"])
        files.push_back(Json{{"path", file["path"]},
                             {"operation", file["operation"]},
                             {"createdFolders", file.value("createdFolders", Json())},
                             {"beforeContent", file.value("beforeContent", Json())},
                             {"afterContent", file.value("afterContent", Json())}});
      out.insert(out.begin(), scrubbed(Json{{"toolName", mutation["toolName"]}, {"files", files}}));
    }
    return out;
  }
  // The latest change of the file as the window's undo reads it, less its id and time.
  std::string latest_change_of(const std::string& path) {
    Json latest = answer_value(
        host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_}, {"path", path}}));
    if (latest.is_object()) {
      for (const char* key : {"id", "createdAt", "turnId"}) latest.erase(key);
      for (Json& file : latest["files"]) file.erase("mutationId");
    }
    return scrubbed(latest);
  }
  static constexpr const char* kChat = "chat-spellings";
};

TEST_F(WrittenPathSpellings, EveryTextOfAWriteIsTheSameHoweverThePathWasSpelled) {
  std::vector<std::string> events;
  std::vector<std::string> receipts;
  auto keep = [&](const TurnEvents& turn) {
    EXPECT_EQ(turn.seal["status"], "turn_complete");
    for (std::string& line : change_events(turn)) events.push_back(std::move(line));
    for (std::string& line : edit_receipts(turn)) receipts.push_back(std::move(line));
  };

  // A turn: read, then edit by "./" and create in missing folders, then edit rooted.
  script(testing::tool_reply("r1", "workspace_read_files", {{"paths", {"src/app.ts", "lib/util.ts"}}}));
  script(testing::tool_calls_reply({{"e1", "files_make_edits", edit_call("./src/app.ts", "total = 1", "total = 2")},
                                    {"c1", "files_create_new", {{"path", "docs/guide/intro.md"}, {"content", "# Intro\n"}}}}));
  script(testing::tool_reply("e2", "files_make_edits", edit_call("/lib/util.ts", "unit = 3", "unit = 4")));
  script(testing::text_reply("Done."));
  keep(run("Raise the numbers."));

  // Another: whole paths and doubled slashes.
  script(testing::tool_reply("r2", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  script(testing::tool_reply("e3", "files_make_edits", edit_call(folder_ + "/src/app.ts", "total = 2", "total = 5")));
  script(testing::tool_calls_reply(
      {{"a1", "files_prepend_or_append_to_exact_match_text",
        {{"path", "src//app.ts"}, {"exact_text", "total = 5;"}, {"text", "\n// five"}, {"prepend_or_append", "append"}}},
       {"c2", "files_create_new", {{"path", folder_ + "/notes//todo.md"}, {"content", "- one\n"}}}}));
  script(testing::text_reply("Done."));
  keep(run("Make it five."));

  // Another: through the folder link, and a rooted create.
  script(testing::tool_reply("r3", "workspace_read_files", {{"paths", {"linked/app.ts"}}}));
  script(testing::tool_reply("e4", "files_make_edits", edit_call("linked/app.ts", "total = 5", "total = 6")));
  script(testing::tool_reply("c3", "files_create_new", {{"path", "/linked/extra.ts"}, {"content", "export {};\n"}}));
  script(testing::text_reply("Done."));
  keep(run("Make it six."));

  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 6;\n// five\n");
  EXPECT_EQ(read_project_file("src/extra.ts"), "export {};\n");

  // The window renames a file the model made, and undoes the model's latest change through the link:
  // the text before written back, the undo recorded under a spelling of its own, the change rolled back.
  std::vector<std::string> window;
  window.push_back("move " + scrubbed(answer_value(host().call(
                                 "vantor_move_path", Json{{"fromPath", "notes//todo.md"}, {"toPath", "./notes/done.md"},
                                                          {"threadId", kChat}}))));
  // The undo's id sorts among the ledger's ids by the time it was made, as the window's do.
  char undo_id[48];
  std::snprintf(undo_id, sizeof undo_id, "mutation-%016lld-0000undo",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()));
  const Json undone = answer_value(
      host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_}, {"path", "linked/app.ts"}}));
  window.push_back("write " + scrubbed(answer_value(host().call(
                                  "vantor_write_file", Json{{"path", "./linked/app.ts"},
                                                            {"content", undone["files"][0]["beforeContent"]},
                                                            {"source", "user"},
                                                            {"threadId", kChat}}))["existed"]));
  window.push_back("record " + scrubbed(answer_value(host().call(
      "vantor_record_workspace_mutation",
      Json{{"folder", folder_ + "/"},
           {"args",
            {{"mutation",
              {{"id", undo_id},
               {"threadId", kChat},
               {"toolName", "workspace_undo"},
               {"files", Json::array({Json{{"path", "linked//app.ts"},
                                           {"operation", "modify"},
                                           {"beforeContent", undone["files"][0]["afterContent"]},
                                           {"afterContent", undone["files"][0]["beforeContent"]}}})}}}}}}))));
  window.push_back("rolled back " + scrubbed(answer_value(host().call(
      "vantor_mark_workspace_mutation_rolled_back",
      Json{{"folder", folder_}, {"args", {{"mutationId", undone["id"]}, {"rollbackMutationId", undo_id}}}}))));
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 5;\n// five\n");
  EXPECT_EQ(read_project_file("notes/done.md"), "- one\n");

  // Another turn: the model edits the renamed file and the file the window restored.
  script(testing::tool_reply("r4", "workspace_read_files", {{"paths", {"notes/done.md", "src/app.ts"}}}));
  script(testing::tool_calls_reply({{"e5", "files_make_edits", edit_call("notes/done.md", "- one", "- two")},
                                    {"e6", "files_make_edits", edit_call("src/./app.ts", "total = 5", "total = 7")}}));
  script(testing::text_reply("Done."));
  keep(run("Change the list."));
  EXPECT_EQ(read_project_file("notes/done.md"), "- two\n");

  std::vector<std::string> seen;
  for (const std::string& line : window) seen.push_back("window " + line);
  for (const std::string& line : events) seen.push_back("event " + line);
  for (const std::string& line : receipts) seen.push_back("receipt " + line);
  for (const std::string& line : tool_messages({"e1", "c1", "e2", "e3", "a1", "c2", "e4", "c3", "e5", "e6"}))
    seen.push_back("heard " + line);
  for (const std::string& line : ledger_rows()) seen.push_back("ledger " + line);
  // The workspace index's files, as the writes left them.
  auto store = paths::workspace_brain_dir(app_paths(), folder_);
  ASSERT_TRUE(store.ok()) << store.error();
  sqlite::Connection index = workspace::index_test::open_existing(*store / paths::kIndexStoreFileName);
  for (const std::string& path :
       workspace::index_test::column(index, "SELECT path || ' ' || line_count FROM workspace_source_files ORDER BY path"))
    seen.push_back("indexed " + path);
  for (const char* path : {"/src/app.ts", "src/app.ts", "/linked/app.ts", "/lib/util.ts", "/docs/guide/intro.md",
                           "/notes/todo.md", "/notes//todo.md", "/notes/done.md", "/linked/extra.ts", "/src/extra.ts"})
    seen.push_back(std::string("latest ") + path + " " + latest_change_of(path));

  const std::vector<std::string> expected = lines_of(QUORVEX_SOURCE_DIR "/tests/workspace/data/written_path_spellings.txt");
  ASSERT_EQ(seen.size(), expected.size()) << joined(seen);
  for (std::size_t at = 0; at < seen.size(); ++at) EXPECT_EQ(seen[at], expected[at]) << "line " << at + 1;
}

// The window that has the folder open keeps each file's text before the first change, however the
// model named it: its review shows the file by its path in the folder, also a folder named like one
// of the host's own (lib).
TEST_F(WrittenPathSpellings, TheWindowsReviewKeepsTheFirstTextOfAFileNamedByAnySpelling) {
  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
  script(testing::tool_reply("r1", "workspace_read_files", {{"paths", {"src/app.ts", "lib/util.ts"}}}));
  script(testing::tool_calls_reply(
      {{"e1", "files_make_edits", edit_call(folder_ + "/src/app.ts", "total = 1", "total = 2")},
       {"e2", "files_make_edits", edit_call("./lib//util.ts", "unit = 3", "unit = 4")}}));
  script(testing::tool_reply("e3", "files_make_edits", edit_call("src/app.ts", "total = 2", "total = 3")));
  script(testing::text_reply("Done."));
  EXPECT_EQ(run("Raise the numbers.").seal["status"], "turn_complete");
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 3;\n");

  EXPECT_EQ(answer_value(host().call("vantor_review_workspace_diffs")),
            "Workspace Diffs\n- /lib/util.ts modified +1 -1\n- /src/app.ts modified +1 -1");
  const std::string one = answer_value(host().call("vantor_review_workspace_diffs", Json{{"args", {{"path", "src/app.ts"}}}}));
  EXPECT_NE(one.find("-export const total = 1;"), std::string::npos) << one;
  EXPECT_NE(one.find("+export const total = 3;"), std::string::npos) << one;
}

// A memory the model keeps lives in the brain data folder, not in the project: the ledger names it by
// its memories path, so the window's undo writes the memory back and never a file of the project.
TEST_F(WrittenPathSpellings, AMemoryIsRecordedByItsMemoriesPath) {
  write_project_file("memories/today.md", "the project's own file\n");
  script(testing::tool_reply("r1", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  script(testing::tool_reply("c1", "files_create_new",
                             {{"path", "/.WorkspaceBrain/memories/today.md"}, {"content", "- remember\n"}}));
  script(testing::text_reply("Noted."));
  EXPECT_EQ(run("Remember this.").seal["status"], "turn_complete");

  const Json latest = answer_value(host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_}}));
  ASSERT_TRUE(latest.is_object()) << latest.dump();
  ASSERT_EQ(latest["files"].size(), 1u);
  EXPECT_EQ(latest["files"][0]["path"], "/.WorkspaceBrain/memories/today.md");
  EXPECT_EQ(latest["files"][0]["afterContent"], "- remember\n");
  // The window's undo of a create writes the text before (none) back through the recorded path.
  answer_value(host().call("vantor_write_file", Json{{"path", latest["files"][0]["path"]},
                                                     {"content", latest["files"][0]["beforeContent"]},
                                                     {"threadId", kChat}}));
  EXPECT_EQ(read_project_file("memories/today.md"), "the project's own file\n");
}

}  // namespace
}  // namespace quorvex::host_turn::written_path_spellings
