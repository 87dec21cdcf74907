#include "orchestrator/host/prep/repo_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/prep_host_fixture.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::host::testing {
namespace {

namespace fs = std::filesystem;
using dispatch::testing::put;
using Texts = std::vector<std::string>;

TEST(RepoSearchNormalizing, SearchStringsAreTrimmedDistinctButForCaseAndAtMostEight) {
  EXPECT_EQ(prep::normalize_search_strings({" Foo ", "foo", "", "  ", "FOO", "bar"}), (Texts{"Foo", "bar"}));
  EXPECT_EQ(prep::normalize_search_strings({"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}),
            (Texts{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"}));
  // Repeats and blanks do not count towards the eight.
  EXPECT_EQ(prep::normalize_search_strings({"a", "A", " ", "b", "c", "d", "e", "f", "g", "h", "i"}),
            (Texts{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST(RepoSearchNormalizing, PathsToReadStayInTheWorkspace) {
  struct Case {
    Texts given;
    Texts kept;
  };
  const Case cases[] = {
      {{"../secret.txt", "a/../b", " src/a.ts "}, {"/src/a.ts"}},
      {{"C:\\repo\\a.ts"}, {"/C:/repo/a.ts"}},
      {{"//src//x.ts"}, {"/src//x.ts"}},
      {{"/", "\\\\", "  "}, {}},
      {{"/Src/A.ts", "src/a.ts", "src\\b.ts"}, {"/Src/A.ts", "/src/b.ts"}},
      {{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"},
       {"/p1", "/p2", "/p3", "/p4", "/p5", "/p6", "/p7", "/p8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prep::normalize_paths_to_read(c.given), c.kept) << c.given.front();
  }
}

class RepoSearchTest : public PrepHostTest {};

TEST_F(RepoSearchTest, AStringListsAtMostTwentyPathHits) {
  const fs::path folder = bind_chat("chat-1");
  for (int i = 0; i < 25; ++i) put(folder / "widgets" / ("widget" + std::to_string(100 + i) + ".ts"), "x\n");
  put(folder / "src/Button.tsx", "export const Button = 1;\n");
  put(folder / "src/button.css", ".b {}\n");

  auto found = prep::gather_prep_research(*services_, " chat-1 ", {"WIDGET", "button"});
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_EQ(found->path_hits.size(), 22u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(found->path_hits[i].rfind("/widgets/widget", 0), 0u);
  EXPECT_EQ(Texts(found->path_hits.begin() + 20, found->path_hits.end()),
            (Texts{"/src/button.css", "/src/Button.tsx"}));
  const std::string& text = found->text;
  EXPECT_EQ(text.rfind("━━━ SEARCH REPO FOR STRINGS ━━━\nArchitecture ran these searches. Path hits are sealed into "
                       "CURRENT VERSIONS when inspectable.\n\n### WIDGET\nPath hits:\n- /widgets/widget100.ts\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n\n---\n\n### button\nPath hits:\n- /src/button.css\n- /src/Button.tsx\n\n"),
            std::string::npos)
      << text;
  // The hit lines of the first section: from its "Path hits:" line to the blank line after them.
  const std::size_t hits_start = text.find("Path hits:\n") + std::string("Path hits:\n").size();
  const std::string hit_lines = text.substr(hits_start, text.find("\n\n", hits_start) - hits_start);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < hit_lines.size(); at = hit_lines.find('\n', at) + 1) {
    EXPECT_EQ(hit_lines.compare(at, 17, "- /widgets/widget"), 0) << hit_lines;
    ++lines;
    if (hit_lines.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(lines, 20u);

  auto nothing = prep::gather_prep_research(*services_, "chat-1", {"no-such-name"});
  ASSERT_TRUE(nothing.ok()) << nothing.error();
  EXPECT_NE(nothing->text.find("### no-such-name\nPath hits: (none)\n\n"), std::string::npos) << nothing->text;
  EXPECT_TRUE(nothing->path_hits.empty());
}

// A string's content search is the workspace query's answer for it, as the window's tool command runs it by
// name, and the same again when the folder is searched a second time.
TEST_F(RepoSearchTest, AStringsContentSearchIsTheWorkspaceQuerysAnswer) {
  const fs::path folder = bind_chat("chat-1");
  put(folder / "src/panel.ts", "export const shinyWidget = 1;\n");
  put(folder / "docs/notes.md", "How the shinyWidget glows.\n");
  put(folder / "README.md", "# Readme\n");
  const std::string header =
      "━━━ SEARCH REPO FOR STRINGS ━━━\nArchitecture ran these searches. Path hits are sealed into CURRENT VERSIONS "
      "when inspectable.\n\n### shinyWidget\nPath hits: (none)\n\n";
  for (int pass = 0; pass < 2; ++pass) {
    auto found = prep::gather_prep_research(*services_, "chat-1", {"shinyWidget"});
    ASSERT_TRUE(found.ok()) << found.error();
    auto binding = workspace::require_chat_binding(*lanes_, "chat-1");
    ASSERT_TRUE(binding.ok()) << binding.error();
    auto ran = tools::execute_desktop_tool(workspace_tool_services(host()), "workspace_query",
                                           Json{{"query", "shinyWidget"}}, {}, *binding);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(found->text, header + trimmed(ran->text)) << pass;
    EXPECT_EQ(found->text, header +
                               "━━━ BEST MATCHES ━━━\n/docs/notes.md (Lines: 1)\n/src/panel.ts (Lines: 1)\n"
                               "━━━ END BEST MATCHES ━━━\nUse workspace.read_files on paths to load bodies.");
  }
}

TEST_F(RepoSearchTest, ThreadAndWorkspaceAreCheckedAsThePartsNeedThem) {
  const fs::path folder = bind_chat("chat-1");
  // No strings: nothing is searched, not even the chat.
  auto none = prep::gather_prep_research(*services_, "  ", {" ", ""});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->text.empty());

  auto search = prep::gather_prep_research(*services_, "  ", {"a"});
  ASSERT_FALSE(search.ok());
  EXPECT_EQ(search.error(), "Repo search requires threadId (chat lane bind).");
  auto research = prep::run_prep_research_for_thread(*services_, "  ", {}, {"a"});
  ASSERT_FALSE(research.ok());
  EXPECT_EQ(research.error(), "Prep research requires threadId (chat lane bind).");
  auto paths_only = prep::run_prep_research_for_thread(*services_, "  ", {"a.ts"}, {});
  ASSERT_FALSE(paths_only.ok());
  EXPECT_EQ(paths_only.error(), "Prep research requires threadId (chat lane bind).");

  // An empty workspace drops the paths to read.
  auto empty = prep::run_prep_research_for_thread(*services_, "chat-1", {"src/a.ts"}, {});
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty->text, "No pathsToRead or searchRepoForStrings.");
  EXPECT_TRUE(empty->paths_to_seal.empty());

  put(folder / "src/a.ts", "export const a = 1;\n");
  auto read = prep::run_prep_research_for_thread(*services_, "chat-1", {"src\\a.ts", "../up.ts", "/src/b.ts"}, {});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->text, "Prep complete.");
  EXPECT_EQ(read->paths_to_seal, (Texts{"/src/a.ts", "/src/b.ts"}));
  EXPECT_TRUE(read->path_hits.empty());

  // A chat whose folder is gone.
  fs::remove_all(folder);
  auto gone = prep::run_prep_research_for_thread(*services_, "chat-1", {"src/a.ts"}, {});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "Chat `chat-1` folder bind is not a directory: " + folder.string());
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
