// The outcome builders: a failure carries its message as summary and error, blank page fields
// never overwrite known ones, a screenshot adds its file and page, and "a tab is loaded" means a
// running browser with a working tab in the default entry.
#include "browser/actions/browser_outcomes.h"

#include <gtest/gtest.h>

#include <atomic>

#include "browser/chat/browser_chat_states.h"

namespace quorvex::browser {
namespace {

TEST(BrowserOutcomes, BuildersAndPageFields) {
  std::atomic<bool> running{false};
  BrowserChatStates chats([&] { return running.load(); });

  BrowserActionOutcome failed = browser_action_failed(chats, "click", "No such element.");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.summary, "No such element.");
  EXPECT_EQ(failed.error, "No such element.");
  EXPECT_FALSE(failed.has_loaded_tab);
  EXPECT_EQ(failed.handed_to_user, std::nullopt);

  chats.bind_working_tab("", "tab");
  EXPECT_FALSE(browser_action_ok(chats, "status", "").has_loaded_tab) << "no browser runs";
  running = true;
  BrowserActionOutcome ok = browser_action_ok(chats, "status", "Ready");
  EXPECT_TRUE(ok.ok);
  EXPECT_TRUE(ok.has_loaded_tab);
  EXPECT_EQ(ok.error, std::nullopt);

  ok = with_page_url_title(ok, " https://a.test ", "Title");
  ok = with_page_url_title(ok, "   ", "");
  EXPECT_EQ(ok.url, " https://a.test ");
  EXPECT_EQ(ok.title, "Title");

  ScreenshotCapture capture{"/data/capture_1.jpg", "image/jpeg", "", "https://b.test/", "  ", 99, 0};
  BrowserActionOutcome shot = outcome_from_page_state(ok, capture);
  EXPECT_EQ(shot.screenshot_path, "/data/capture_1.jpg");
  EXPECT_EQ(shot.screenshot_mime, "image/jpeg");
  EXPECT_EQ(shot.screenshot_expires_at_ms, 99U);
  EXPECT_EQ(shot.screenshot_bytes, 0U);
  EXPECT_EQ(shot.page_text, std::nullopt);
  EXPECT_EQ(shot.url, "https://b.test/");
  EXPECT_EQ(shot.title, "Title");
}

}  // namespace
}  // namespace quorvex::browser
