#include <gtest/gtest.h>

#include <filesystem>

#include "orchestrator/host/prep/coding_handoff.h"
#include "orchestrator/host/prep/prep_host_fixture.h"
#include "testing/file_text.h"
#include "testing/local_llm_provider.h"

namespace quorvex::orchestrator::host::testing {
namespace {

namespace fs = std::filesystem;
using dispatch::testing::put;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

class WorkspaceToolsTest : public PrepHostTest {
 protected:
  Result<WorkspaceToolOutcome> tool(const std::string& name, const Json& arguments,
                                    runtime::CancellationToken token = {}, ProviderSettingsArg settings = {},
                                    const std::string& chat = "chat-1") {
    return run<Result<WorkspaceToolOutcome>>([&] {
      return backend_.run_workspace_tool("job-1", chat, name, arguments, "call-1", settings, token);
    });
  }
};

TEST_F(WorkspaceToolsTest, UnknownToolsAreNamed) {
  bind_chat("chat-1");
  struct Case {
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {"  ", "Unknown Roduzazed workspace tool: (empty)"},
      {" web_search ", "Unknown Roduzazed workspace tool: web_search"},
      {"Search_Repo", "Unknown Roduzazed workspace tool: Search_Repo"},
  };
  for (const Case& c : cases) {
    auto refused = tool(c.name, Json::object());
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_EQ(refused.error(), c.error);
  }
}

TEST_F(WorkspaceToolsTest, SearchesWithQueriesElseTheCapitalisedKey) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/checkout.ts", "export function checkout() {}\n");
  runtime::CancellationToken cancelled;
  cancelled.cancel();  // the search does not look at the token

  auto found = tool(" search_repo ", Json{{"Queries", {"checkout"}}}, cancelled);
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_NE(found->result.find("### checkout\nPath hits:\n- /src/checkout.ts"), std::string::npos) << found->result;
  EXPECT_TRUE(found->current_versions.empty());
  EXPECT_FALSE(found->paths.has_value());

  for (const Json& arguments : {Json::object(), Json{{"queries", "checkout"}, {"Queries", {"checkout"}}},
                                Json{{"queries", {" ", 3}}}, Json::array()}) {
    auto none = tool("search_repo", arguments);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none->result, "No valid search strings.") << arguments.dump();
  }
}

TEST_F(WorkspaceToolsTest, InspectsPathsIntoCurrentVersions) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/a.ts", "export const a = 1;\n");
  auto inspected = tool("inspect_file", Json{{"paths", {"src/a.ts"}}});
  ASSERT_TRUE(inspected.ok()) << inspected.error();
  EXPECT_FALSE(inspected->current_versions.empty());
  EXPECT_FALSE(inspected->reset);

  auto as_text = tool("inspect_file", Json{{"paths", "src/a.ts"}, {"Paths", {"src/a.ts"}}});
  ASSERT_TRUE(as_text.ok()) << as_text.error();
  EXPECT_EQ(as_text->result, "No valid workspace paths to inspect.");
}

TEST_F(WorkspaceToolsTest, HandsFilesToTheCodingAgent) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/a.ts", "export const a = 1;\n");
  auto handed = tool("files_to_pass_coding_agent_this_turn",
                     Json{{"existing_files_to_edit", {"src\\a.ts", "/src/a.ts", "src/missing.ts"}},
                          {"new_files_to_create", {"src/new.ts", "src/a.ts"}},
                          {"paths", {"ignored.ts"}}});
  ASSERT_TRUE(handed.ok()) << handed.error();
  EXPECT_TRUE(fs::is_regular_file(folder / "src/new.ts"));
  EXPECT_EQ(quorvex::testing::read_text(folder / "src/new.ts"), "");
  EXPECT_EQ(quorvex::testing::read_text(folder / "src/a.ts"), "export const a = 1;\n");
  ASSERT_TRUE(handed->paths.has_value());
  EXPECT_EQ(handed->result.rfind("CURRENT VERSIONS handoff — live set is now exactly the carried paths.\n", 0), 0u);
  EXPECT_NE(handed->result.find("Existing files to edit:\n- /src/a.ts\n- /src/missing.ts\n"
                                "New files to create (empty on disk, seated last):\n- /src/new.ts"),
            std::string::npos)
      << handed->result;
  EXPECT_NE(handed->result.find("Failed / empty:\n"), std::string::npos) << handed->result;
  EXPECT_EQ(handed->paths->front(), "/src/a.ts");
  EXPECT_FALSE(handed->reset);
  EXPECT_FALSE(fs::exists(folder / "ignored.ts"));

  auto cleared = tool("files_to_pass_coding_agent_this_turn", Json{{"existingFilesToEdit", {"/", "\\"}}});
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  EXPECT_EQ(cleared->result,
            "CURRENT VERSIONS handoff — live set is now exactly the carried paths.\nCarrying 0 path(s).\n"
            "(empty lists — CURRENT VERSIONS cleared for this handoff)");
  EXPECT_TRUE(cleared->reset);
  ASSERT_TRUE(cleared->paths.has_value());
  EXPECT_TRUE(cleared->paths->empty());
}

// Existing files come first in the carried paths, then the new ones; a "new" file already on disk
// keeps its content; a missing file is counted out and listed as failed.
TEST_F(WorkspaceToolsTest, CarriesExistingFilesThenNewOnesAndCountsOnlyWhatIsCarried) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/a.ts", "export const a = 1;\n");
  put(folder / "src/b.ts", "export const b = 2;\n");
  put(folder / "src/kept.ts", "export const kept = 3;\n");
  auto handed = prep::carry_current_versions_handoff(*services_, "chat-1", {"src/missing.ts", "src/b.ts", "src/a.ts"},
                                                     {"src/kept.ts"}, std::nullopt);
  ASSERT_TRUE(handed.ok()) << handed.error();
  EXPECT_EQ(quorvex::testing::read_text(folder / "src/kept.ts"), "export const kept = 3;\n");
  EXPECT_EQ(handed->carried_paths, (std::vector<std::string>{"/src/b.ts", "/src/a.ts", "/src/kept.ts"}));
  EXPECT_FALSE(handed->nothing_carried);
  EXPECT_EQ(handed->report,
            "CURRENT VERSIONS handoff — live set is now exactly the carried paths.\n"
            "Carrying 3 path(s).\n"
            "Existing files to edit:\n- /src/missing.ts\n- /src/b.ts\n- /src/a.ts\n"
            "New files to create (empty on disk, seated last):\n- /src/kept.ts\n"
            "Failed / empty:\n- /src/missing.ts");
  EXPECT_FALSE(handed->inspections.empty());

  // Exact matching: another case is another path, and a path named as both is only an existing file.
  auto cased = prep::carry_current_versions_handoff(*services_, "chat-1", {"/SRC/a.ts"}, {"src\\a.ts", "/SRC/a.ts"},
                                                    std::nullopt);
  ASSERT_TRUE(cased.ok()) << cased.error();
  EXPECT_NE(cased->report.find("Existing files to edit:\n- /SRC/a.ts\nNew files to create (empty on disk, seated "
                               "last):\n- /src/a.ts"),
            std::string::npos)
      << cased->report;
  EXPECT_EQ(cased->carried_paths, (std::vector<std::string>{"/src/a.ts"}));
  EXPECT_TRUE(cased->report.ends_with("\nFailed / empty:\n- /SRC/a.ts")) << cased->report;
}

TEST_F(WorkspaceToolsTest, ANewFileOutsideTheChatFolderIsReportedNotMade) {
  const auto folder = bind_chat("chat-1");
  auto handed = tool("files_to_pass_coding_agent_this_turn", Json{{"newFilesToCreate", {"../outside.ts"}}});
  ASSERT_TRUE(handed.ok()) << handed.error();
  EXPECT_FALSE(fs::exists(folder.parent_path() / "outside.ts"));
  EXPECT_NE(handed->result.find("Create write failed:\n- /../outside.ts: "), std::string::npos) << handed->result;
  EXPECT_TRUE(handed->reset);
}

TEST_F(WorkspaceToolsTest, ResearchAsksEveryQuestionOfItsArgumentsOnceUnderItsHeading) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/router.ts", "export const routes = [];\n");
  LocalLlmProvider provider;
  provider.set_chooser([](const ProviderRequest&) {
    return ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})");
  });
  const ProviderSettingsArg settings = endpoint_settings(provider.chat_url());
  struct Case {
    Json arguments;
    std::vector<std::string> headings;  // none: the research is one question, answered without one
  };
  const Case cases[] = {
      {{{"question", " Where are routes? "},
        {"codebase_understanding_queries", Json::array({"Who calls them?", 7, "where ARE routes?", " "})},
        {"queries", "not a list"},
        {"query", " Who reads them? "}},
       {"Where are routes?", "Who calls them?", "Who reads them?"}},
      {{{"codebase_understanding_queries", {"Who calls them?"}}, {"queries", {"Where are routes?", "WHO calls them?"}}},
       {"Who calls them?", "Where are routes?"}},
      {{{"question", 3}, {"query", "Where are routes?"}}, {}},
  };
  for (const Case& c : cases) {
    auto answered = tool("research_codebase", c.arguments, {}, settings);
    ASSERT_TRUE(answered.ok()) << answered.error();
    if (c.headings.empty()) {
      EXPECT_EQ(answered->result.find("## "), std::string::npos) << answered->result;
      continue;
    }
    std::size_t at = 0;
    for (const std::string& heading : c.headings) {
      const std::size_t found = answered->result.find("## " + heading + "\n\n", at);
      ASSERT_NE(found, std::string::npos) << heading << "\n" << answered->result;
      at = found + 1;
    }
    std::size_t sections = 1;
    for (std::size_t next = answered->result.find("\n\n---\n\n## "); next != std::string::npos;
         next = answered->result.find("\n\n---\n\n## ", next + 1)) {
      ++sections;
    }
    EXPECT_EQ(sections, c.headings.size()) << answered->result;
  }
  for (const Json& arguments : {Json::array({"Where are routes?"}), Json{{"question", " "}, {"queries", {""}}}}) {
    auto refused = tool("research_codebase", arguments, {}, settings);
    ASSERT_FALSE(refused.ok()) << arguments.dump();
    EXPECT_EQ(refused.error(), "research.codebase requires a question.");
  }
}

TEST_F(WorkspaceToolsTest, ResearchChecksTheTokenThenTheModelThenTheChat) {
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  for (const std::string name : {"research_codebase", "research.codebase"}) {
    auto stopped = tool(name, Json{{"question", "q"}}, cancelled, {}, "");
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), "cancelled");
    auto no_model = tool(name, Json{{"question", "q"}}, {}, {}, "");
    ASSERT_FALSE(no_model.ok());
    EXPECT_EQ(no_model.error(), "Roduzazed codebase research requires a backend model.");
    auto no_chat = tool(name, Json{{"question", "q"}}, {}, endpoint_settings("http://127.0.0.1:9/v1"), " ");
    ASSERT_FALSE(no_chat.ok());
    EXPECT_EQ(no_chat.error(), "research.codebase requires threadId (lane bind).");
  }
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
