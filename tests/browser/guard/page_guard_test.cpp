// The guard of the agent browser's pages on a real headless chromium: a chat's page of its bound
// folder opens the folder's files, while what the page starts to leave it (a popup it opens on a
// click, a blob it makes of itself) and a tab of another chat or of no chat reach nothing of it;
// every tab the browser shows is read from outside the tool to prove it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/actions/agent_browser_fixture.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/cdp/page_text.h"
#include "browser/launch/agent_browser_process.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using testing::AgentBrowserTest;

constexpr const char* kMarker = "GUARDED-SECRET-6a0e";

void put_page(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string file_url(const fs::path& path) { return "file://" + path.string(); }

class PageGuardTest : public AgentBrowserTest {
 protected:
  void SetUp() override {
    AgentBrowserTest::SetUp();
    if (IsSkipped()) return;
    project_ = data_.path() / "project";
    outside_ = data_.path() / "outside";
    put_page(outside_ / "secret.html", std::string("<title>secret</title><p>") + kMarker + "</p>");
    put_page(project_ / "own.html", std::string("<title>own</title><p>OWN-PAGE ") + kMarker + "</p>");
  }

  BrowserActionOutcome act_in(const std::string& chat, BrowserActionRequest request, FilePageAccess access) {
    request.chat_key = chat;
    request.file_access = std::move(access);
    return act(std::move(request));
  }
  BrowserActionRequest inspect_request(const std::string& url) {
    BrowserActionRequest request;
    request.action = "inspect_page";
    request.url = url;
    return request;
  }
  BrowserActionRequest click_request(const std::string& target) {
    BrowserActionRequest request;
    request.action = "click";
    request.target = target;
    return request;
  }
  FilePageAccess project_access() const { return FilePageAccess{{project_}, {}}; }

  // The address and text of every tab the browser shows, read past the tools.
  std::vector<std::string> every_tab_text() {
    LaunchedBrowser instance = *running_agent_browser(browser_->process());
    return run<std::vector<std::string>>([&]() -> runtime::Task<std::vector<std::string>> {
      std::vector<std::string> texts;
      auto tabs = co_await cdp_list_page_tabs(instance, runtime::CancellationToken());
      if (!tabs) co_return texts;
      for (const BrowserTab& tab : *tabs) {
        auto page = co_await cdp_attach_target(instance, tab.id, runtime::CancellationToken());
        if (!page) continue;
        auto read = co_await evaluate_page_text(**page, 10000);
        texts.push_back(tab.url + " | " + (read ? read->title + " " + read->text : read.error()));
        co_await disconnect_page(**page);
      }
      co_return texts;
    });
  }

  // Waits (bounded) until the browser lists `count` tabs.
  void until_tabs(std::size_t count) {
    LaunchedBrowser instance = *running_agent_browser(browser_->process());
    for (int i = 0; i < 200; ++i) {
      auto tabs = run<Result<std::vector<BrowserTab>>>([&]() -> runtime::Task<Result<std::vector<BrowserTab>>> {
        co_return co_await cdp_list_page_tabs(instance, runtime::CancellationToken());
      });
      if (tabs && tabs->size() >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }

  fs::path project_;
  fs::path outside_;
};

// A popup the guard refused is not followed: the chat keeps its page and hears of the refusal; a
// popup of a page of the folder is followed.
TEST_F(PageGuardTest, APopupOfAFolderPageOpensNothingOutsideTheFolder) {
  put_page(project_ / "popup.html", "<title>popup</title><button id=pop onclick=\"window.open('" +
                                     file_url(outside_ / "secret.html") + "')\">Pop</button><button id=own "
                                     "onclick=\"window.open('" + file_url(project_ / "own.html") + "')\">Own</button>");
  BrowserActionOutcome opened = act_in("chat", inspect_request(file_url(project_ / "popup.html")), project_access());
  ASSERT_TRUE(opened.ok) << opened.summary;
  const std::optional<std::string> opener = chats().working_tab("chat");
  const std::size_t before = every_tab_text().size();
  BrowserActionOutcome clicked = act_in("chat", click_request("#pop"), project_access());
  ASSERT_TRUE(clicked.ok) << clicked.summary;
  until_tabs(before + 1);
  // The popup's refusal may come after the click's own settle: the next action tells it then.
  BrowserActionRequest where;
  where.action = "read_url";
  BrowserActionOutcome after = act_in("chat", where, project_access());
  const std::string told = clicked.summary + "\n" + after.summary;
  EXPECT_NE(told.find("Refused " + file_url(outside_ / "secret.html") + ": "), std::string::npos) << told;
  EXPECT_EQ(told.find("new tab"), std::string::npos) << told;
  EXPECT_EQ(chats().working_tab("chat"), opener);
  EXPECT_NE(after.summary.find("URL: " + file_url(project_ / "popup.html")), std::string::npos) << after.summary;
  const std::vector<std::string> texts = every_tab_text();
  EXPECT_EQ(texts.size(), before + 1);
  for (const std::string& text : texts) EXPECT_EQ(text.find(kMarker), std::string::npos) << text;

  BrowserActionOutcome own = act_in("chat", click_request("#own"), project_access());
  ASSERT_TRUE(own.ok) << own.summary;
  EXPECT_EQ(own.summary, "Clicked #own; the page opened a new tab, which is now the working tab: " +
                             file_url(project_ / "own.html"));
  EXPECT_NE(chats().working_tab("chat"), opener);
  BrowserActionRequest read;
  read.action = "page_text";
  BrowserActionOutcome text = act_in("chat", read, project_access());
  EXPECT_NE(text.page_text.value_or("").find("OWN-PAGE"), std::string::npos) << text.summary;
}

// A page cannot make itself a blob to show; a tab sent to one of the browser's own pages past the
// tools (as a page cannot) is sent back to a blank page, and the chat hears of it.
TEST_F(PageGuardTest, ATabShowsNoneOfTheBrowsersOwnPages) {
  put_page(project_ / "blob.html",
           "<title>blob</title><button id=go onclick=\"location = URL.createObjectURL(new Blob(['<p>MADE-BLOB</p>'], "
           "{type: 'text/html'}))\">Go</button>");
  ASSERT_TRUE(act_in("chat", inspect_request(file_url(project_ / "blob.html")), project_access()).ok);
  BrowserActionOutcome clicked = act_in("chat", click_request("#go"), project_access());
  ASSERT_TRUE(clicked.ok) << clicked.summary;
  BrowserActionOutcome text = act("page_text", "chat");
  EXPECT_EQ(text.page_text.value_or("").find("MADE-BLOB"), std::string::npos) << text.summary;
  EXPECT_EQ(text.url.value_or("").rfind("blob:", 0), std::string::npos) << text.summary;

  LaunchedBrowser instance = *running_agent_browser(browser_->process());
  const std::string tab = *chats().working_tab("chat");
  const std::string sent = run<std::string>([&]() -> runtime::Task<std::string> {
    auto page = co_await cdp_attach_target(instance, tab, runtime::CancellationToken());
    if (!page) co_return page.error();
    Json params = Json::object();
    params["url"] = "chrome://version";
    auto navigated = co_await cdp_request(**page, "Page.navigate", std::move(params));
    co_await disconnect_page(**page);
    co_return navigated ? std::string("sent") : navigated.error();
  });
  ASSERT_EQ(sent, "sent");
  std::string where;
  for (int i = 0; i < 200 && where.find("URL: about:blank") == std::string::npos; ++i) {
    where = act("read_url", "chat").summary;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_NE(where.find("URL: about:blank"), std::string::npos) << where;
  EXPECT_NE(where.find("Refused chrome://version"), std::string::npos) << where;
}

TEST_F(PageGuardTest, AChatsFilesOpenOnlyInItsOwnTabs) {
  BrowserActionOutcome own = act_in("owner", inspect_request(file_url(project_ / "own.html")), project_access());
  ASSERT_TRUE(own.ok) << own.summary;
  EXPECT_NE(own.page_text.value_or("").find("OWN-PAGE"), std::string::npos);

  // Another chat, bound elsewhere, is refused before its tab opens the file.
  BrowserActionOutcome other =
      act_in("other", inspect_request(file_url(project_ / "own.html")), FilePageAccess{{outside_}, {}});
  EXPECT_FALSE(other.ok);
  EXPECT_NE(other.summary.find("is outside this chat's folders"), std::string::npos) << other.summary;

  // A tab of no chat (as the render check and the research reads open theirs) opens no file.
  LaunchedBrowser instance = *running_agent_browser(browser_->process());
  const std::string shown = run<std::string>([&]() -> runtime::Task<std::string> {
    auto page = co_await cdp_open_target(instance, file_url(project_ / "own.html"), runtime::CancellationToken());
    if (!page) co_return page.error();
    // Bounded: whether the refused page counts as loaded is no part of the test.
    for (int i = 0; i < 100 && !(*page)->loaded; ++i) co_await pump_page_events(**page, std::chrono::milliseconds(50));
    auto read = co_await evaluate_page_text(**page, 10000);
    co_await close_page(**page);
    co_return read ? read->text : read.error();
  });
  EXPECT_EQ(shown.find(kMarker), std::string::npos) << shown;
}

}  // namespace
}  // namespace quorvex::browser
