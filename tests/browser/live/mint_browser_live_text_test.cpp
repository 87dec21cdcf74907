// The live section's text on a real headless chromium: minted fresh after a browser step, reused
// while no step happened and the tab is still open, gone once the tab is closed or the browser ended; none for a blank chat key or a chat without a working tab. Beside it: the research
// reader's page text and the layout audit of a chat's live page.
#include <gtest/gtest.h>

#include "browser/actions/agent_browser_fixture.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_process.h"

namespace quorvex::browser {
namespace {

using testing::AgentBrowserTest;

constexpr const char* kPage = R"HTML(<!doctype html><title>Live page</title><body>
<h1>Welcome</h1><p>Some words to read.</p><button>Press me</button></body>)HTML";

using MintTest = AgentBrowserTest;

TEST_F(MintTest, TheSectionIsFreshAfterAStepReusedWithoutOneAndGoneWhenTheTabCannotBeRead) {
  serve("/live", kPage);
  auto mint = [&](std::string chat) {
    return run<std::optional<std::string>>([&]() -> runtime::Task<std::optional<std::string>> {
      co_return co_await mint_browser_live_text(*browser_, chat);
    });
  };
  EXPECT_EQ(mint("chat"), std::nullopt) << "no working tab";
  ASSERT_TRUE(inspect(server_.url("/live"), "chat").ok);
  EXPECT_EQ(mint("  "), std::nullopt);

  auto first = mint("chat");
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->starts_with("━━━ BROWSER TOOLS: LIVE VIA CDP ━━━\nLast steps:\n✓ Inspected " +
                                 server_.url("/live") + "\n\nURL: " + server_.url("/live") + "\nTitle: Live page\n"))
      << *first;
  EXPECT_NE(first->find("Some words to read."), std::string::npos);
  EXPECT_NE(first->find("[e1] button \"Press me\""), std::string::npos) << *first;
  EXPECT_TRUE(first->ends_with("\n━━━ END BROWSER TOOLS ━━━"));

  LaunchedBrowser instance = *running_agent_browser(browser_->process());
  auto tab = chats().working_tab("chat");
  auto closed = run<Result<void>>([&]() -> runtime::Task<Result<void>> {
    co_return co_await cdp_close_target(instance, *tab, runtime::CancellationToken());
  });
  ASSERT_TRUE(closed.ok());
  EXPECT_EQ(mint("chat"), std::nullopt) << "no step since, but the tab is gone: nothing of its page";
  EXPECT_EQ(chats().working_tab("chat"), tab) << "kept, noted closed, for the next action to be told so";

  chats().record_step("chat", "Clicked e1");
  EXPECT_EQ(mint("chat"), std::nullopt) << "a fresh reading is needed and the tab is gone";
}

TEST_F(MintTest, TheCachedSectionIsReusedWhileTheTabIsOpenAndGoneOnceTheBrowserEnds) {
  serve("/live", kPage);
  auto mint = [&](std::string chat) {
    return run<std::optional<std::string>>([&]() -> runtime::Task<std::optional<std::string>> {
      co_return co_await mint_browser_live_text(*browser_, chat);
    });
  };
  ASSERT_TRUE(inspect(server_.url("/live"), "chat").ok);
  const auto first = mint("chat");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(mint("chat"), first) << "no step since and the tab open: the same text";
  run<bool>([&]() -> runtime::Task<bool> {
    co_await close_agent_browser(browser_->process());
    co_return true;
  });
  EXPECT_EQ(mint("chat"), std::nullopt) << "the browser ended, and its tabs with it";
}

TEST_F(MintTest, TheResearchReaderReadsAPageAndTheLayoutAuditReadsTheChatsPage) {
  serve("/live", kPage);
  auto read = run<BrowserActionOutcome>([&]() -> runtime::Task<BrowserActionOutcome> {
    co_return co_await read_browser_page_text(*browser_, server_.url("/live"), std::chrono::milliseconds(0), 5,
                                              runtime::CancellationToken());
  });
  ASSERT_TRUE(read.ok) << read.summary;
  EXPECT_EQ(read.action, "read_page_text");
  EXPECT_EQ(read.summary, "Read " + server_.url("/live") + "\nTitle: Live page\nChars: " +
                              std::to_string(read.page_text->size()));
  EXPECT_NE(read.page_text->find("Some words to read."), std::string::npos) << "the limit is at least 1000";

  auto refused = run<BrowserActionOutcome>([&]() -> runtime::Task<BrowserActionOutcome> {
    co_return co_await read_browser_page_text(*browser_, "quorvex-app://index.html", std::chrono::milliseconds(0),
                                              12000, runtime::CancellationToken());
  });
  EXPECT_EQ(refused.error, "That address is not open to the agent browser.");

  auto no_tab = run<Result<std::string>>([&]() -> runtime::Task<Result<std::string>> {
    co_return co_await audit_chat_browser_layout(*browser_, "other");
  });
  ASSERT_FALSE(no_tab.ok());
  EXPECT_EQ(no_tab.error(), "This chat has no live browser tab. Use browser_inspect_page to open one first.");

  ASSERT_TRUE(inspect(server_.url("/live"), "chat").ok);
  auto audit = run<Result<std::string>>([&]() -> runtime::Task<Result<std::string>> {
    co_return co_await audit_chat_browser_layout(*browser_, "chat");
  });
  ASSERT_TRUE(audit.ok()) << audit.error();
  runtime::CancellationToken stopped;
  stopped.cancel();
  auto stopped_audit = run<Result<std::string>>([&]() -> runtime::Task<Result<std::string>> {
    co_return co_await audit_chat_browser_layout(*browser_, "chat", stopped);
  });
  ASSERT_FALSE(stopped_audit.ok());
  EXPECT_EQ(stopped_audit.error(), "The browser action was stopped.");
  chats().record_step("chat", "a step, so the mint would read the page afresh");
  auto stopped_mint = run<std::optional<std::string>>([&]() -> runtime::Task<std::optional<std::string>> {
    co_return co_await mint_browser_live_text(*browser_, "chat", stopped);
  });
  EXPECT_EQ(stopped_mint, std::nullopt);
  EXPECT_TRUE(audit->starts_with("━━━ LAYOUT AUDIT ━━━")) << *audit;
  EXPECT_TRUE(audit->ends_with("━━━ END LAYOUT AUDIT ━━━")) << *audit;
}

}  // namespace
}  // namespace quorvex::browser
