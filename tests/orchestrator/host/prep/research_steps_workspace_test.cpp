#include <gtest/gtest.h>

#include "orchestrator/host/prep/prep_host_fixture.h"
#include "orchestrator/host/prep/research_steps.h"
#include "testing/local_llm_provider.h"

namespace quorvex::orchestrator::host::testing {
namespace {

using dispatch::testing::put;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

class WorkspaceResearchTest : public PrepHostTest {
 protected:
  Result<WorkspaceResearch> research(std::vector<std::string> paths, std::vector<std::string> strings,
                                     std::vector<std::string> web, std::vector<std::string> questions,
                                     ProviderSettingsArg settings = std::nullopt) {
    return run<Result<WorkspaceResearch>>([&] {
      return backend_.research_workspace("job-1", "chat-1", paths, strings, web, questions, settings, {});
    });
  }
};

TEST_F(WorkspaceResearchTest, NothingToResearchIsPrepComplete) {
  bind_chat("chat-1");
  show_in_window("chat-1");
  auto done = research({}, {}, {}, {"  "});
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->text, "Prep complete.");
  EXPECT_TRUE(done->current_versions.empty());
  EXPECT_TRUE(notices().empty());
}

TEST_F(WorkspaceResearchTest, SearchesReadsAndSealsTheNominatedPaths) {
  const auto folder = bind_chat("chat-1");
  show_in_window("chat-1");
  put(folder / "src/Button.tsx", "export const Button = () => null;\n");
  put(folder / "src/button.css", ".button { color: red; }\n");
  put(folder / "README.md", "# Readme\n");

  auto done = research({"README.md", "../secret.txt"}, {"button", "Button"}, {}, {});
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->text.rfind("━━━ SEARCH REPO FOR STRINGS ━━━\n", 0), 0u) << done->text;
  EXPECT_NE(done->text.find("### button\nPath hits:\n- /src/button.css\n- /src/Button.tsx\n"), std::string::npos)
      << done->text;
  EXPECT_EQ(done->text.find("### Button"), std::string::npos);
  EXPECT_FALSE(done->current_versions.empty());

  const std::vector<Json> sent = notices();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["body"].dump(),
            R"({"jobId":"job-1","kind":"research","pathsToRead":["README.md","../secret.txt"],"phase":"running",)"
            R"("searchRepoForStrings":["button","Button"],"threadId":"chat-1"})");
  EXPECT_EQ(sent[1]["body"].dump(),
            R"({"jobId":"job-1","kind":"research","pathsToRead":["/src/button.css","/src/Button.tsx","/README.md"],)"
            R"("phase":"done","searchRepoForStrings":["button","Button"],"threadId":"chat-1"})");
  EXPECT_EQ(sent[0]["body"]["phase"], "running");
  EXPECT_EQ(sent[0]["body"]["kind"], "research");
  EXPECT_EQ(sent[0]["body"]["pathsToRead"], Json::array({"README.md", "../secret.txt"}));
  EXPECT_EQ(sent[1]["body"]["phase"], "done");
  EXPECT_EQ(sent[1]["body"]["pathsToRead"], Json::array({"/src/button.css", "/src/Button.tsx", "/README.md"}));
  EXPECT_EQ(sent[1]["body"]["searchRepoForStrings"], Json::array({"button", "Button"}));
}

TEST_F(WorkspaceResearchTest, FailedBranchesBecomeTheirSections) {
  bind_chat("chat-1");
  auto done = research({}, {}, {"vite react setup"}, {"Where is the router?"});
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->text,
            "━━━ WEB RESEARCH ━━━\nRoduzazed web research requires a backend model.\n\n---\n\n"
            "━━━ CODEBASE RESEARCH ━━━\nRoduzazed codebase research requires a backend model.");
}

TEST_F(WorkspaceResearchTest, APrepResearchOfAnUnboundChatFailsTheResearch) {
  show_in_window("chat-1");
  auto failed = research({"a.ts"}, {}, {}, {});
  ASSERT_FALSE(failed.ok());
  const std::vector<Json> sent = notices();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["body"], (Json{{"jobId", "job-1"}, {"threadId", "chat-1"}, {"kind", "research"},
                                   {"phase", "error"}}));
}

// Several questions are researched side by side, each answer under its question; the side calls go to
// the job's endpoint with its key.
TEST_F(WorkspaceResearchTest, CodebaseQuestionsAnswerUnderTheirHeadings) {
  const auto folder = bind_chat("chat-1");
  put(folder / "src/router.ts", "export const routes = [];\n");
  LocalLlmProvider provider;
  provider.set_chooser([](const ProviderRequest&) {
    return ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})");
  });
  const ProviderSettingsArg settings = endpoint_settings(provider.chat_url());
  auto two = run<Result<std::string>>([&] {
    return prep::run_orchestrator_codebase_research(services_, "chat-1", {" Where are routes? ", "Who calls them?",
                                                                       "Where are routes?"},
                                                 {}, settings);
  });
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_EQ(two->rfind("## Where are routes?\n\n", 0), 0u) << *two;
  EXPECT_NE(two->find("\n\n---\n\n## Who calls them?\n\n"), std::string::npos) << *two;
  EXPECT_EQ(two->find("## Where are routes?", 1), std::string::npos);
  ASSERT_FALSE(provider.chat_requests().empty());
  EXPECT_EQ(provider.chat_requests()[0].header("authorization"), "Bearer sk-job-key");

  auto one = run<Result<std::string>>([&] {
    return prep::run_orchestrator_codebase_research(services_, "chat-1",
                                                 {"Where are routes?", " Where are routes? ", "WHERE are Routes?"},
                                                 {}, settings);
  });
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ(one->find("## "), std::string::npos) << *one;
}

TEST_F(WorkspaceResearchTest, CodebaseResearchChecksInOrder) {
  LocalLlmProvider provider;
  const ProviderSettingsArg settings = endpoint_settings(provider.chat_url());
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  struct Case {
    std::string thread;
    std::vector<std::string> questions;
    runtime::CancellationToken token;
    ProviderSettingsArg settings;
    std::string error;
  };
  bind_chat("bound");
  const Case cases[] = {
      {"  ", {"q"}, cancelled, std::nullopt, "cancelled"},
      {"  ", {"q"}, {}, std::nullopt, "Roduzazed codebase research requires a backend model."},
      {"  ", {"q"}, {}, settings, "research.codebase requires threadId (lane bind)."},
      {"bound", {" ", ""}, {}, settings, "research.codebase requires a question."},
      {" unbound ", {"q"}, {}, settings, "Chat `unbound` has no folder bind. Bind the chat before tool I/O."},
  };
  for (const Case& c : cases) {
    auto failed = run<Result<std::string>>([&] {
      return prep::run_orchestrator_codebase_research(services_, c.thread, c.questions, c.token, c.settings);
    });
    ASSERT_FALSE(failed.ok()) << c.error;
    EXPECT_EQ(failed.error(), c.error);
  }
  EXPECT_TRUE(provider.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
