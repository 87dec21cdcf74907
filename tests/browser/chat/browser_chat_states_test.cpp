// Each chat's agent-browser memory: blank ids reach the default entry, a rebind to another tab
// starts the page memory afresh, steps keep the newest sixteen, the idle counters release a tab at
// the second idle call or turn only while a browser runs, closed tabs take their entries along, and
// element refs resolve only on the page they came from.
#include "browser/chat/browser_chat_states.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace quorvex::browser {
namespace {

struct ChatStatesTest : ::testing::Test {
  std::atomic<bool> browser_running{true};
  BrowserChatStates chats{[this] { return browser_running.load(); }};

  PageSnapshot snapshot(std::uint64_t document, std::vector<std::pair<std::string, std::int64_t>> refs,
                        std::vector<std::string> tools = {}) {
    PageSnapshot result;
    result.document_id = document;
    for (auto& [ref, node] : refs) result.element_refs[ref] = node;
    for (auto& name : tools) result.webmcp_tools.push_back(WebMcpTool{name, "", "{}"});
    return result;
  }
};

TEST_F(ChatStatesTest, BlankIdsReachTheDefaultEntryAndPaddedIdsTheTrimmedOne) {
  chats.bind_working_tab("   ", "tab-default");
  chats.bind_working_tab("  chat-a\t", "tab-a");
  EXPECT_EQ(chats.working_tab(""), "tab-default");
  EXPECT_EQ(chats.working_tab("chat-a"), "tab-a");
  EXPECT_EQ(chats.working_tab(" chat-a "), "tab-a");
  EXPECT_EQ(chats.working_tab("chat-b"), std::nullopt);
  EXPECT_EQ(chats.all_working_tab_ids(), (std::set<std::string>{"tab-a", "tab-default"}));
}

TEST_F(ChatStatesTest, RebindingTheSameTabKeepsThePageMemoryAndAnotherTabClearsItButNotTheTools) {
  chats.store_page_snapshot("c", "tab-1", snapshot(7, {{"e1", 11}}, {"search"}));
  chats.record_step("c", "Inspected https://a.test/");
  chats.cache_live_text("c", "page", chats.last_steps("c"));
  EXPECT_FALSE(chats.count_browser_idle_turn("c"));

  chats.bind_working_tab("c", "tab-1");
  EXPECT_EQ(chats.last_steps("c").size(), 1U);
  EXPECT_EQ(chats.resolve_element_ref("e1", "tab-1", 7, "c").node, 11);
  EXPECT_EQ(chats.cached_live_text("c", chats.last_steps("c")), "page");
  EXPECT_FALSE(chats.count_browser_idle_turn("c")) << "the bind zeroed the idle calls";

  chats.set_flag("c", true);
  chats.bind_working_tab("c", "tab-2");
  EXPECT_TRUE(chats.last_steps("c").empty());
  EXPECT_EQ(chats.cached_live_text("c", {}), std::nullopt);
  EXPECT_EQ(chats.resolve_element_ref("e1", "tab-2", 7, "c").error, "That reference belongs to an older page.");
  EXPECT_TRUE(chats.chat_has_webmcp_tools("c"));
  EXPECT_TRUE(chats.flag("c"));

  chats.store_page_snapshot("c", "tab-2", snapshot(8, {}));
  EXPECT_FALSE(chats.chat_has_webmcp_tools("c"));
}

TEST_F(ChatStatesTest, StepsAreTrimmedBlankOnesDroppedAndTheNewestSixteenKept) {
  for (int i = 1; i <= 17; ++i) chats.record_step("c", "  step " + std::to_string(i) + " ");
  chats.record_step("c", "   ");
  std::vector<std::string> steps = chats.last_steps("c");
  ASSERT_EQ(steps.size(), 16U);
  EXPECT_EQ(steps.front(), "step 2");
  EXPECT_EQ(steps.back(), "step 17");
  chats.record_step("quiet", " \n ");
  EXPECT_EQ(chats.all_working_tab_ids().size(), 0U);
}

TEST_F(ChatStatesTest, IdleCallsReleaseAtTheSecondInARowOnlyWithARunningBrowserAndAWorkingTab) {
  EXPECT_FALSE(chats.count_browser_idle_turn("c")) << "no working tab";
  chats.bind_working_tab("c", "tab");
  EXPECT_FALSE(chats.count_browser_idle_turn("c"));
  chats.reset_browser_idle_turns("c");  // a browser call
  EXPECT_FALSE(chats.count_browser_idle_turn("c"));
  EXPECT_TRUE(chats.count_browser_idle_turn("c"));
  EXPECT_TRUE(chats.count_browser_idle_turn("c"));

  chats.bind_working_tab("d", "tab-d");
  browser_running = false;
  EXPECT_FALSE(chats.count_browser_idle_turn("d"));
  EXPECT_FALSE(chats.count_browser_idle_turn("d"));
  EXPECT_FALSE(chats.chat_has_working_tab("d"));
  browser_running = true;
  EXPECT_FALSE(chats.count_browser_idle_turn("d")) << "nothing was counted while no browser ran";
}

TEST_F(ChatStatesTest, IdleTurnsReleaseAtTheSecondTurnWithoutTheBrowserAndAUsedTurnResets) {
  chats.bind_working_tab("c", "tab");
  EXPECT_FALSE(chats.count_browser_idle_wake("c", false));
  EXPECT_FALSE(chats.count_browser_idle_wake("c", true)) << "a used turn zeroes the count, even at 1";
  EXPECT_FALSE(chats.count_browser_idle_wake("c", false));
  EXPECT_TRUE(chats.count_browser_idle_wake("c", false));
  EXPECT_FALSE(chats.count_browser_idle_wake("no-tab", false));
}

TEST_F(ChatStatesTest, AClosedTabTakesEveryEntryThatWorkedInItAndResetsTheDefaultEntry) {
  chats.bind_working_tab("a", "shared");
  chats.bind_working_tab("b", "shared");
  chats.bind_working_tab("", "shared");
  chats.bind_working_tab("c", "other");
  chats.record_step("", "kept until reset");
  chats.forget_browser_tab("shared");
  EXPECT_EQ(chats.working_tab("a"), std::nullopt);
  EXPECT_EQ(chats.working_tab("b"), std::nullopt);
  EXPECT_EQ(chats.working_tab(""), std::nullopt);
  EXPECT_TRUE(chats.last_steps("").empty());
  EXPECT_EQ(chats.all_working_tab_ids(), (std::set<std::string>{"other"}));

  chats.drop("c");
  chats.drop("never-seen");
  EXPECT_TRUE(chats.all_working_tab_ids().empty());
}

TEST_F(ChatStatesTest, ElementRefsResolveOnlyOnTheirOwnTabAndDocument) {
  chats.store_page_snapshot("c", "tab", snapshot(42, {{"e1", 100}, {"e2", 200}}));
  const struct {
    const char* text;
    const char* tab;
    std::uint64_t document;
    const char* chat;
    ElementRefResolution::Kind kind;
    std::int64_t node;
    const char* error;
  } cases[] = {
      {" e2 ", "tab", 42, "c", ElementRefResolution::Kind::kNode, 200, ""},
      {"e9", "tab", 42, "c", ElementRefResolution::Kind::kError, 0, "Unknown reference e9."},
      {"e1", "tab", 43, "c", ElementRefResolution::Kind::kError, 0, "That reference belongs to an older page."},
      {"e1", "other", 42, "c", ElementRefResolution::Kind::kError, 0, "That reference belongs to an older page."},
      {"e1", "tab", 42, "stranger", ElementRefResolution::Kind::kError, 0, "Unknown reference e1."},
      {"E1", "tab", 42, "c", ElementRefResolution::Kind::kNotARef, 0, ""},
      {"e", "tab", 42, "c", ElementRefResolution::Kind::kNotARef, 0, ""},
      {"ex", "tab", 42, "c", ElementRefResolution::Kind::kNotARef, 0, ""},
      {"e1a", "tab", 42, "c", ElementRefResolution::Kind::kNotARef, 0, ""},
      {"#submit", "tab", 42, "c", ElementRefResolution::Kind::kNotARef, 0, ""},
  };
  for (const auto& each : cases) {
    ElementRefResolution seen = chats.resolve_element_ref(each.text, each.tab, each.document, each.chat);
    EXPECT_EQ(seen.kind, each.kind) << each.text << " " << each.tab << " " << each.chat;
    EXPECT_EQ(seen.node, each.node) << each.text;
    EXPECT_EQ(seen.error, each.error) << each.text;
  }
}

TEST_F(ChatStatesTest, TheLiveTextIsReusedOnlyWithTheStepsItWasTakenWith) {
  EXPECT_EQ(chats.cached_live_text("c", {}), std::nullopt);
  chats.cache_live_text("c", "", {"one"});
  EXPECT_EQ(chats.cached_live_text("c", {"one"}), "") << "a blank cached text is used as stored";
  EXPECT_EQ(chats.cached_live_text("c", {"one", "two"}), std::nullopt);
  chats.clear_live_text("c");
  EXPECT_EQ(chats.cached_live_text("c", {"one"}), std::nullopt);
  chats.clear_live_text("unknown");
  EXPECT_TRUE(chats.all_working_tab_ids().empty());
}

}  // namespace
}  // namespace quorvex::browser
