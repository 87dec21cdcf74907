// The window's index read commands end to end through the test host: the file trees of a chat's
// folders, the largest indexed files, the two ranked lists, one file's indexed record and the
// workspace map of a chat's folder. The index is built in the test with the index library on
// the very store the window's workspace uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "workspace/index_build.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

constexpr const char* kOpenFirst = "Open a workspace folder before running this command.";

Json read_request(const Json& fields) { return Json{{"request", fields}}; }

void put_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> paths_of(const Json& files) {
  std::vector<std::string> paths;
  for (const Json& file : files) paths.push_back(file["path"].get<std::string>());
  return paths;
}

bool holds(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class IndexReadCommandsHost : public testing::HostTest {
 protected:
  // Opens the folder in the main window.
  void open(const std::string& folder) {
    answer_value(host().call("vantor_desk_open_folder", read_request({{"folder", folder}})));
  }
  // Builds the index of the folder into the store its window uses.
  void index(const std::string& folder) {
    auto brain = paths::workspace_brain_dir(app_paths(), folder);
    ASSERT_TRUE(brain.ok()) << brain.error();
    ASSERT_TRUE(workspace::ensure_workspace_index(folder, *brain / "workspace-blocks.sqlite").ok());
  }
  void bind(const std::string& chat, const std::string& folder) {
    answer_value(host().call("vantor_chat_lane_bind", read_request({{"chatId", chat}, {"folder", folder}})));
  }
};

TEST_F(IndexReadCommandsHost, WindowCommandsNeedTheWindowsWorkspace) {
  TestHostProcess& host = this->host();
  struct Case {
    const char* command;
    Json args;
  };
  for (const Case& c : {Case{"vantor_largest_code_files", Json::object()},
                        Case{"vantor_likely_relevant_files", Json{{"query", "q"}}},
                        Case{"vantor_ranked_files", Json{{"query", "q"}}},
                        Case{"vantor_load_workspace_file_mise", Json{{"path", "a.ts"}}}}) {
    EXPECT_EQ(answer_error(host.call(c.command, c.args)), kOpenFirst) << c.command;
  }
  EXPECT_EQ(
      answer_error(host.call("vantor_ranked_files", Json{{"query", "q"}, {"limit", -1}})),
      "invalid args `limit` for command `vantor_ranked_files`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(answer_error(host.call("vantor_likely_relevant_files", Json{{"limit", 2.5}})),
            "command vantor_likely_relevant_files missing required key query");
  EXPECT_EQ(
      answer_error(host.call("vantor_largest_code_files", Json{{"limit", 2.5}})),
      "invalid args `limit` for command `vantor_largest_code_files`: invalid type: floating point `2.5`, "
      "expected u32");
  EXPECT_EQ(answer_error(host.call("vantor_load_workspace_file_mise", Json::object())),
            "command vantor_load_workspace_file_mise missing required key path");
}

TEST_F(IndexReadCommandsHost, AWorkspaceNeverIndexedAnswersEmptyLists) {
  const std::string folder = project_folder("fresh");
  put_text(fs::path(folder) / "src/a.ts", "export const a = 1;\n");
  open(folder);
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_largest_code_files")), Json::array());
  const Json empty = Json::parse(R"({"core":[],"styles":[],"peripheryCount":0})");
  EXPECT_EQ(answer_value(host.call("vantor_ranked_files", Json{{"query", "anything"}})), empty);
  EXPECT_EQ(
      answer_value(host.call("vantor_likely_relevant_files", Json{{"query", "anything"}, {"limit", 0}})),
      empty);
  EXPECT_TRUE(
      answer_value(host.call("vantor_load_workspace_file_mise", Json{{"path", "src/a.ts"}})).is_null());
}

TEST_F(IndexReadCommandsHost, LargestFilesAndLimits) {
  const std::string folder = project_folder("sized");
  for (int i = 1; i <= 25; ++i)
    put_text(fs::path(folder) / ("src/f" + std::to_string(i) + ".ts"), std::string(i, '\n'));
  put_text(fs::path(folder) / "README.md", std::string(100, '\n'));
  open(folder);
  index(folder);
  TestHostProcess& host = this->host();
  const Json all = answer_value(host.call("vantor_largest_code_files"));
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0], Json::parse(R"({"path":"/src/f25.ts","size":25,"lineCount":25})"));
  EXPECT_EQ(all[19]["path"], "/src/f6.ts");
  EXPECT_EQ(answer_value(host.call("vantor_largest_code_files", Json{{"limit", 0}})).size(), 1u);
  EXPECT_EQ(answer_value(host.call("vantor_largest_code_files", Json{{"limit", nullptr}})).size(), 20u);
  EXPECT_EQ(answer_value(host.call("vantor_largest_code_files", Json{{"limit", 3}, {"other", 1}})).size(),
            3u);
}

TEST_F(IndexReadCommandsHost, RankedListsCapAtFortyAndOnlyTheLikelyListHasStyles) {
  const std::string folder = project_folder("many");
  for (int i = 0; i < 50; ++i) put_text(fs::path(folder) / ("src/widget" + std::to_string(i) + ".ts"), "widget\n");
  for (int i = 0; i < 8; ++i)
    put_text(fs::path(folder) / ("src/widget" + std::to_string(i) + ".css"), ".widget{}\n");
  open(folder);
  index(folder);
  TestHostProcess& host = this->host();
  const Json ranked =
      answer_value(host.call("vantor_ranked_files", Json{{"query", "widget"}, {"limit", 100}}));
  EXPECT_EQ(ranked["core"].size(), 40u);
  EXPECT_EQ(ranked["styles"], Json::array());
  const Json likely =
      answer_value(host.call("vantor_likely_relevant_files", Json{{"query", "widget"}, {"limit", 100}}));
  EXPECT_EQ(likely["core"].size(), 40u);
  EXPECT_FALSE(likely["styles"].empty());
  EXPECT_LE(likely["styles"].size(), 5u);
  EXPECT_EQ(answer_value(host.call("vantor_ranked_files", Json{{"query", "widget"}}))["core"].size(), 15u);
  EXPECT_EQ(
      answer_value(host.call("vantor_ranked_files", Json{{"query", "widget"}, {"limit", 0}}))["core"].size(),
      1u);
}

TEST_F(IndexReadCommandsHost, AFileTheQueryNamesRanksAheadOfEveryTextScore) {
  const std::string folder = project_folder("named");
  put_text(fs::path(folder) / "docs/guide.md", "helpers helpers helpers: the helpers guide lists helpers.\n");
  put_text(fs::path(folder) / "src/util/helpers.ts", "export const helpers = 1;\n");
  put_text(fs::path(folder) / "src/util/format.ts", "// uses helpers\nexport const f = 2;\n");
  put_text(fs::path(folder) / "src/Main.rs", "fn main() {}\n");
  put_text(fs::path(folder) / "src/main.ts", "export const start = 0;\n");
  open(folder);
  index(folder);
  TestHostProcess& host = this->host();
  constexpr double kNamed = std::numeric_limits<double>::max();
  const struct {
    const char* query;
    std::vector<std::string> first;  // the leading paths, in order
    std::size_t named;               // how many of them carry the file-name score
  } cases[] = {
      {"helpers", {"/src/util/helpers.ts", "/docs/guide.md"}, 1},
      {"where are the helpers.ts", {"/src/util/helpers.ts", "/docs/guide.md"}, 1},
      {"src/util/HELPERS", {"/src/util/helpers.ts"}, 1},
      {"main.rs", {"/src/main.ts"}, 1},
  };
  for (const auto& c : cases) {
    const Json ranked = answer_value(host.call("vantor_ranked_files", Json{{"query", c.query}}));
    const std::vector<std::string> paths = paths_of(ranked["core"]);
    ASSERT_GE(paths.size(), c.first.size()) << c.query << ": " << ranked.dump();
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + c.first.size()), c.first)
        << c.query << ": " << ranked.dump();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(ranked["core"][i]["score"].get<double>() == kNamed, i < c.named) << c.query << " " << paths[i];
    }
    // A named file is listed once.
    for (const std::string& path : c.first) EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1) << path;
  }
}

TEST_F(IndexReadCommandsHost, OneFilesIndexedRecord) {
  const std::string folder = project_folder("record");
  put_text(fs::path(folder) / "src/a.ts", "one\ntwo\n");
  open(folder);
  index(folder);
  put_text(fs::path(folder) / "src/new.ts", "later\n");
  TestHostProcess& host = this->host();
  const Json record = answer_value(host.call("vantor_load_workspace_file_mise", Json{{"path", "src/a.ts"}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"byteCount", "contentFingerprint", "contentSha256", "indexedAt",
                                            "language", "lineCount", "mise", "parseStatus", "path", "summary",
                                            "units"}));
  EXPECT_EQ(record["path"], "/src/a.ts");
  EXPECT_EQ(record["lineCount"], 2);
  EXPECT_EQ(record["units"], Json::array());

  for (const std::string& path :
       {std::string("  "), std::string("/etc/passwd"), std::string("../outside.ts"),
        (fs::path(folder).parent_path() / "other/a.ts").string(), std::string("src/new.ts")}) {
    EXPECT_TRUE(answer_value(host.call("vantor_load_workspace_file_mise", Json{{"path", path}})).is_null())
        << path;
  }
}

TEST_F(IndexReadCommandsHost, LaneFileTrees) {
  const std::string main = project_folder("main");
  const std::string docs = project_folder("docs");
  const std::string libs = project_folder("libs");
  put_text(fs::path(main) / "src/app.ts", "a\nb\n");
  put_text(fs::path(docs) / "guide.md", "g\n");
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_lane_file_tree")), "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(answer_error(host.call("vantor_lane_file_tree", Json{{"threadId", " "}})),
            "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(answer_error(host.call("vantor_lane_file_tree", Json{{"threadId", nullptr}})),
            "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(
      answer_error(host.call("vantor_lane_file_tree", Json{{"threadId", 7}})),
      "invalid args `threadId` for command `vantor_lane_file_tree`: invalid type: integer `7`, expected a "
      "string");
  EXPECT_EQ(answer_error(host.call("vantor_lane_file_tree", Json{{"threadId", " chat "}})),
            "Chat `chat` has no folder bind. Bind the chat before tool I/O.");

  bind("chat", main);
  answer_value(host.call("vantor_chat_lane_attach",
                         read_request({{"chatId", "chat"}, {"folder", docs}, {"isWritable", false}})));
  answer_value(host.call("vantor_chat_lane_attach",
                         read_request({{"chatId", "chat"}, {"folder", libs}, {"isWritable", true}})));
  const Json trees = answer_value(host.call("vantor_lane_file_tree", Json{{"threadId", "chat"}}));
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0]["folder"], main);
  EXPECT_EQ(trees[0]["isWritable"], true);
  EXPECT_EQ(trees[1]["folder"], docs);
  EXPECT_EQ(trees[1]["isWritable"], false);
  EXPECT_EQ(trees[2]["folder"], libs);
  EXPECT_EQ(trees[2]["isWritable"], true);
  EXPECT_EQ(trees[0]["tree"]["rootFileCount"], 1);
  EXPECT_EQ(trees[0]["tree"]["largestFiles"],
            Json::parse(R"([{"path":"/src/app.ts","size":4,"lineCount":2}])"));
  EXPECT_EQ(trees[1]["tree"]["tree"][0]["path"], "/guide.md");
  EXPECT_EQ(trees[2]["tree"]["tree"], Json::array());

  // A bound folder that is gone fails the whole call with the system's text.
  fs::remove_all(libs);
  EXPECT_EQ(answer_error(host.call("vantor_lane_file_tree", Json{{"threadId", "chat"}})),
            "No such file or directory");
}

TEST_F(IndexReadCommandsHost, MintingAChatsMapChecksItsFolder) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_mint_lane_workspace_map", Json{{"threadId", "  "}})),
            "FOLDER TREE mint requires thread_id (lane bind).");
  EXPECT_EQ(answer_error(host.call("vantor_mint_lane_workspace_map", Json{{"salienceQuery", "q"}})),
            "command vantor_mint_lane_workspace_map missing required key threadId");
  EXPECT_EQ(answer_error(host.call("vantor_mint_lane_workspace_map", Json{{"threadId", " loose "}})),
            "Chat `loose` has no folder bind. Cannot mint FOLDER TREE.");
  const std::string gone = project_folder("gone");
  bind("gone", gone);
  fs::remove_all(gone);
  EXPECT_EQ(answer_error(host.call("vantor_mint_lane_workspace_map", Json{{"threadId", "gone"}})),
            "Bound folder `" + gone + "` is not a directory.");

  const std::string empty = project_folder("Empty Folder");
  bind("empty", empty);
  const Json map = answer_value(host.call("vantor_mint_lane_workspace_map", Json{{"threadId", "empty"}}));
  EXPECT_EQ(
      map.dump(),
      Json::parse(R"({"workspaceFileTree":"━━━ FOLDER TREE ━━━\nroot: Empty Folder\n/\n  (empty)\n)"
                  R"(━━━ END FOLDER TREE ━━━","workspaceHasSourceFiles":false,"likelyRelevantPaths":[]})")
          .dump());
}

// A small project in three languages, opened in a window and indexed: the ranked lists find the
// files of a question with their import neighbours, and the chat's map lists them.
TEST_F(IndexReadCommandsHost, RoadTestThreeLanguagesWithImports) {
  const fs::path folder = project_folder("shop");
  put_text(folder / "web/src/checkout.ts",
      "import { price } from './pricing';\nexport function checkout(cart: string[]) {\n  return "
      "price(cart);\n}\n");
  put_text(folder / "web/src/pricing.ts",
      "export function price(items: string[]) {\n  return items.length * 3;\n}\n");
  put_text(folder / "web/src/checkout.css", ".checkout { margin: 0; }\n");
  put_text(folder / "api/app.py",
      "from .discounts import apply_discount\n\ndef checkout(order):\n"
      "    return apply_discount(order)\n");
  put_text(folder / "api/discounts.py", "def apply_discount(order):\n    return order\n");
  put_text(folder / "engine/src/lib.rs", "mod ledger;\n\npub fn checkout() -> u32 {\n    ledger::total()\n}\n");
  put_text(folder / "engine/src/ledger.rs", "pub fn total() -> u32 {\n    7\n}\n");
  put_text(folder / "README.md", "A shop.\n");
  open(folder.string());
  TestHostProcess& host = this->host();
  EXPECT_TRUE(answer_value(host.call("vantor_index_workspace_blocks")).is_null());

  const Json ranked =
      answer_value(host.call("vantor_ranked_files", Json{{"query", "how does checkout work"}}));
  const std::vector<std::string> ranked_paths = paths_of(ranked["core"]);
  for (const char* path : {"/web/src/checkout.ts", "/api/app.py", "/engine/src/lib.rs"}) {
    EXPECT_TRUE(holds(ranked_paths, path)) << path << " in " << ranked.dump();
  }
  EXPECT_EQ(ranked["styles"], Json::array());

  const Json likely =
      answer_value(host.call("vantor_likely_relevant_files", Json{{"query", "how does checkout work"}}));
  const std::vector<std::string> likely_paths = paths_of(likely["core"]);
  for (const char* path : {"/web/src/checkout.ts", "/api/app.py", "/engine/src/lib.rs", "/web/src/pricing.ts",
                           "/api/discounts.py", "/engine/src/ledger.rs"}) {
    EXPECT_TRUE(holds(likely_paths, path)) << path << " in " << likely.dump();
  }
  EXPECT_EQ(paths_of(likely["styles"]), std::vector<std::string>{"/web/src/checkout.css"});

  bind("shop-chat", folder.string());
  const Json map = answer_value(host.call("vantor_mint_lane_workspace_map",
                                          Json{{"threadId", "shop-chat"}, {"salienceQuery", " checkout "}}));
  const std::string text = map["workspaceFileTree"].get<std::string>();
  EXPECT_EQ(text.rfind("━━━ LIKELY RELEVANT (Top ", 0), 0u) << text;
  EXPECT_NE(text.find("/web/src/pricing.ts (Lines: 3)"), std::string::npos) << text;
  EXPECT_NE(text.find("━━━ LIKELY RELEVANT CSS (Top 1) ━━━\n/web/src/checkout.css (Lines: 1)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          "━━━ FOLDER TREE ━━━\nHidden files excluded.\n/ (8 files)\n/api (2 files)\n/engine (2 files)\n"
          "/engine/src (2 files)\n/web (3 files)\n/web/src (3 files)\n━━━ END FOLDER TREE ━━━"),
      std::string::npos)
      << text;
  EXPECT_EQ(map["workspaceHasSourceFiles"], true);
  std::vector<std::string> relevant;
  for (const Json& path : map["likelyRelevantPaths"]) relevant.push_back(path.get<std::string>());
  for (const char* path : {"/web/src/checkout.ts", "/api/discounts.py", "/engine/src/ledger.rs"}) {
    EXPECT_TRUE(holds(relevant, path)) << path;
  }

  // Changes on disk reach the index through the folder's watcher, without a rebuild.
  auto record = [&](const std::string& path) {
    return answer_value(host.call("vantor_load_workspace_file_mise", Json{{"path", path}}));
  };
  // Bounded wait until the file's record satisfies `ready`.
  auto settles = [&](const std::string& path, auto ready) {
    for (int i = 0; i < 300; ++i) {
      if (ready(record(path))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  put_text(folder / "api/discounts.py", "def apply_discount(order):\n    rate = 0.1\n    return order * rate\n");
  EXPECT_TRUE(settles("api/discounts.py", [](const Json& r) { return r.is_object() && r["lineCount"] == 3; }));
  put_text(folder / "api/refunds.py", "from .discounts import apply_discount\n\ndef refund_checkout(order):\n"
                                  "    return apply_discount(order)\n");
  EXPECT_TRUE(settles("api/refunds.py", [](const Json& r) { return r.is_object(); }));
  fs::rename(folder / "engine/src/ledger.rs", folder / "engine/src/book.rs");
  EXPECT_TRUE(settles("engine/src/book.rs", [](const Json& r) { return r.is_object(); }));
  EXPECT_TRUE(settles("engine/src/ledger.rs", [](const Json& r) { return r.is_null(); }));
  fs::remove(folder / "web/src/pricing.ts");
  EXPECT_TRUE(settles("web/src/pricing.ts", [](const Json& r) { return r.is_null(); }));

  const std::vector<std::string> after = paths_of(
      answer_value(host.call("vantor_ranked_files", Json{{"query", "refund_checkout"}}))["core"]);
  EXPECT_TRUE(holds(after, "/api/refunds.py")) << ::testing::PrintToString(after);
  EXPECT_FALSE(holds(after, "/web/src/pricing.ts"));
}

}  // namespace
}  // namespace quorvex::commands
