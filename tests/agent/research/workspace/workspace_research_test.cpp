// A codebase research run on a real temporary workspace: the hunt's keywords searched and its paths
// read by the workspace tools, the brief's answer, and every fallback when a stage fails.

#include "agent/research/workspace/workspace_research.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_unit.h"
#include "agent/research/side_call/research_side_call_fixture.h"
#include "agent/tools/desktop_tool_executor.h"
#include "lanes/chat_binding.h"
#include "records/record_json.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using testing::ReplyScript;
using Texts = std::vector<std::string>;

TEST(CodebaseResearchArgs, TheSearchArgumentsNameTheFirstKeywordAndAllOfSeveral) {
  EXPECT_EQ(research_search_arguments({"one"}), (Json{{"query", "one"}}));
  EXPECT_EQ(research_search_arguments({"one", "two"}), (Json{{"query", "one"}, {"queries", {"one", "two"}}}));
}

class CodebaseResearchRun : public ResearchSideCallTest {
 protected:
  CodebaseResearchRun() : workspace_(fs::canonical(workspace_dir_.path())) {
    write("src/cart/checkout.ts", "export function checkoutCart(cart) {\n  return submitOrder(cart);\n}\n");
    write("src/cart/total.ts", "export function cartTotal(cart) { return 0; }\n");
    write("README.md", "# Shop\n");
  }

  void write(const std::string& path, const std::string& text) {
    const fs::path file = workspace_ / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // One real workspace tool on the test's folder; every run recorded under `name`.
  std::function<runtime::Task<Result<std::string>>(Json)> tool(fs::path root, std::string name, WorkspaceRunRole which) {
    return [this, root = std::move(root), name = std::move(name), which](Json arguments) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        runs_.emplace_back(name, arguments);
      }
      auto job = [this, root, which, arguments = std::move(arguments)]() -> Result<std::string> {
        const tools::WorkspaceToolServices services{home_.app_paths(), locks_, snapshots_};
        const lanes::ChatBinding binding{"chat-1", {root.string(), true}, {}};
        auto ran = tools::execute_desktop_tool(services, which, arguments, {}, binding);
        if (!ran.ok()) return Err(ran.error());
        return std::move(ran->text);
      };
      return runtime_.run_blocking(std::move(job));
    };
  }

  // The real workspace search and read on the test's folder.
  WorkspaceToolRunner runner(const fs::path& root) {
    return {tool(root, "search", WorkspaceRunRole::kContentSearch), tool(root, "read", WorkspaceRunRole::kPathsRead)};
  }

  std::optional<Result<CodebaseResearchOutcome>> research(std::string question, ResearchSideCalls calls,
                                                          std::optional<fs::path> root = std::nullopt) {
    WorkspaceToolRunner tools = runner(root.value_or(workspace_));
    return run<Result<CodebaseResearchOutcome>>(
        [question, calls, tools]() { return run_codebase_research(question, " src/\n  cart/ ", calls, tools); });
  }

  std::vector<std::pair<std::string, Json>> runs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }

  testing::TempDataHome home_;
  testing::TempDir workspace_dir_;
  fs::path workspace_;
  workspace::WorkspaceIndexLocks locks_;
  workspace::ConcernSnapshotCache snapshots_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> runs_;
};

TEST_F(CodebaseResearchRun, TheHuntsKeywordsAndPathsGatherTheEvidenceTheBriefAnswersFrom) {
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "workspace_research_hunt",
      R"({"queries":["checkout","  ","cart","c3","c4","","c5","c6","c7"],)"
      R"("paths":["src/cart/checkout.ts"," ","src/cart/checkout.ts","p4","p5","p6","p7","p8","p9","p10","p11","p12"]})")));
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "workspace_research_understanding",
      R"({"query_response":"checkoutCart submits the order.","evidence":[{"path":"src/cart/checkout.ts","summary":"calls submitOrder"}]})")));
  auto outcome = research("  How does checkout work?  ", calls());
  ASSERT_TRUE(outcome && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ((*outcome)->queries, (Texts{"checkout", "cart", "c3", "c4", "c5", "c6"}));
  EXPECT_EQ((*outcome)->content,
            "checkoutCart submits the order.\n\n## Evidence\n- `src/cart/checkout.ts` — calls submitOrder");

  const auto ran = runs();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].first, "search");
  EXPECT_EQ(ran[0].second, (Json{{"query", "checkout"}, {"queries", {"checkout", "cart", "c3", "c4", "c5", "c6"}}}));
  EXPECT_EQ(ran[1].first, "read");
  EXPECT_EQ(ran[1].second,
            (Json{{"paths", {"src/cart/checkout.ts", "src/cart/checkout.ts", "p4", "p5", "p6", "p7", "p8", "p9"}}}));

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body["messages"][1]["content"],
            "FOLDER TREE:\nsrc/\n  cart/\n\nQuestion:\nHow does checkout work?");
  // The brief reads the question and what the index and the read answered.
  const std::string brief_prompt = sent[1].body["messages"][1]["content"];
  EXPECT_TRUE(brief_prompt.starts_with("Question:\nHow does checkout work?\n\nEvidence:\n# BEST MATCHES\n\n"))
      << brief_prompt;
  EXPECT_NE(brief_prompt.find("/src/cart/checkout.ts"), std::string::npos) << brief_prompt;
  EXPECT_NE(brief_prompt.find("\n\n# FILE BODIES\n\nFILE INSPECTED: src/cart/checkout.ts\nLine count: 3"),
            std::string::npos)
      << brief_prompt;
  EXPECT_TRUE(brief_prompt.ends_with("\n"));

  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0]["sideCallTitle"], "WORKSPACE RESEARCH HUNT");
  EXPECT_EQ(traces[1]["sideCallTitle"], "WORKSPACE RESEARCH BRIEF");
  EXPECT_EQ(ledger_.usage().total_tokens, 70u);
}

TEST_F(CodebaseResearchRun, WithoutAModelTheQuestionIsSearchedAndTheEvidenceIsTheAnswer) {
  auto outcome = research("cart total", calls(" "));
  ASSERT_TRUE(outcome && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ((*outcome)->queries, Texts{"cart total"});
  EXPECT_TRUE((*outcome)->content.starts_with("# BEST MATCHES\n\n")) << (*outcome)->content;
  EXPECT_TRUE((*outcome)->content.ends_with("\n\n"));
  EXPECT_NE((*outcome)->content.find("/src/cart/total.ts"), std::string::npos);
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0].second, (Json{{"query", "cart total"}}));
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_TRUE(ledger_.take_traces().empty());
}

TEST_F(CodebaseResearchRun, AFailedHuntSearchesTheQuestionAndABlankBriefLeavesTheEvidence) {
  provider_.enqueue(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("workspace_research_understanding", R"({"query_response":"   ","evidence":[]})")));
  auto outcome = research("checkout", calls());
  ASSERT_TRUE(outcome && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ((*outcome)->queries, Texts{"checkout"});
  EXPECT_TRUE((*outcome)->content.starts_with("# BEST MATCHES\n\n"));
  ASSERT_EQ(runs().size(), 1u);  // no paths: no read
  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_TRUE(traces[0]["error"].get<std::string>().find("401") != std::string::npos) << traces[0].dump();
}

TEST_F(CodebaseResearchRun, NothingFoundAndNoBriefSaySoAndOnlyTwoCasesFail) {
  testing::TempDir elsewhere;
  auto outcome = research("checkout", calls(""), elsewhere.path() / "gone");
  ASSERT_TRUE(outcome && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ((*outcome)->content, "No workspace evidence found for: checkout");

  auto blank = research(" \n ", calls());
  ASSERT_TRUE(blank && !blank->ok());
  EXPECT_EQ(blank->error(), "research.codebase requires a question.");
  cancel_.cancel();
  auto cancelled = research("checkout", calls());
  ASSERT_TRUE(cancelled && !cancelled->ok());
  EXPECT_EQ(cancelled->error(), "cancelled");
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_TRUE(provider_.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::tools
