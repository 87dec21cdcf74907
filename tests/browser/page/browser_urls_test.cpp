// The agent browser's URL rules: what a typed address opens (never the application's own schemes
// nor the browser's local ones), which addresses are the browser's local pages,
// which pages count as blank, the comparison form of an address, the "Inspected" line, and which
// tab of the browser's list becomes a working tab.
#include "browser/page/browser_urls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::browser {
namespace {

TEST(BrowserUrls, TypedAddressesBecomeTheUrlsTheBrowserOpens) {
  const std::optional<std::filesystem::path> home = std::filesystem::path("/home/ada");
  const struct {
    const char* text;
    bool with_home;
    const char* expected;  // the URL, or "error: " and the message
  } cases[] = {
      {"  example.com/docs  ", true, "https://example.com/docs"},
      {"localhost:8080/app", true, "http://localhost:8080/app"},
      {"127.0.0.1", true, "http://127.0.0.1"},
      {"HTTP://example.com", true, "https://HTTP://example.com"},
      {"https://a.test/x?y#z", true, "https://a.test/x?y#z"},
      {"file:///tmp/a.html", true, "file:///tmp/a.html"},
      {"about:blank", true, "about:blank"},
      {"data:text/html,<p>hi</p>", true, "data:text/html,<p>hi</p>"},
      {"/tmp/page.html", false, "file:///tmp/page.html"},
      {"~", true, "file:///home/ada"},
      {"~/site/index.html", true, "file:///home/ada/site/index.html"},
      {"~/site", false, "https://~/site"},
      {"   ", true, "error: URL is empty."},
      {"quorvex-app://index.html", true, "error: That address is not open to the agent browser."},
      {" QUORVEX-Asset:/icons/a.png", true, "error: That address is not open to the agent browser."},
      {"quorvex-apps.example/x", true, "https://quorvex-apps.example/x"},
      {"about:blank#top", true, "about:blank#top"},
      {"view-source:file:///etc/passwd", true, "error: That address is not open to the agent browser."},
      {"chrome://version", true, "error: That address is not open to the agent browser."},
      {"Chrome-Untrusted://x", true, "error: That address is not open to the agent browser."},
      {"devtools://devtools/bundled/inspector.html", true, "error: That address is not open to the agent browser."},
      {"chrome-extension://abc/x.html", true, "error: That address is not open to the agent browser."},
      {"filesystem:file:///temporary/x", true, "error: That address is not open to the agent browser."},
      {"blob:null/0ea53a68", true, "error: That address is not open to the agent browser."},
      {"javascript:alert(1)", true, "error: That address is not open to the agent browser."},
      {"about:version", true, "error: That address is not open to the agent browser."},
      {" chr\tome://version", true, "error: That address is not open to the agent browser."},
      {"localhost:5173/chrome:x", true, "http://localhost:5173/chrome:x"},
      {"example.com:8080/x", true, "https://example.com:8080/x"},
  };
  for (const auto& each : cases) {
    auto url = normalize_browser_url(each.text, each.with_home ? home : std::nullopt);
    EXPECT_EQ(url.ok() ? *url : "error: " + url.error(), each.expected) << each.text;
  }
}

// Pages of the browser's own that a tab is sent away from, however it came to show them.
TEST(BrowserUrls, TheBrowsersLocalPagesAreKnownByTheirAddress) {
  for (const char* local : {"view-source:https://a.test", "chrome://settings", "CHROME-UNTRUSTED://x", "devtools://x",
                            "chrome-extension://abc/", "filesystem:http://a.test/temporary/x", "blob:null/123",
                            "blob:file:///abc", "  blob:NULL/1"}) {
    EXPECT_TRUE(is_browser_local_address(local)) << local;
  }
  for (const char* page : {"https://a.test", "file:///a.html", "about:blank", "data:text/html,x",
                           "blob:https://a.test/123", "http://localhost:3000/chrome:", ""}) {
    EXPECT_FALSE(is_browser_local_address(page)) << page;
  }
}

TEST(BrowserUrls, BlankPagesAndTheComparisonForm) {
  for (const char* blank : {"", "  ", "ABOUT:BLANK", "chrome://newtab/", "Chrome://New-Tab-Page", "chrome://welcome"}) {
    EXPECT_TRUE(is_blank_browser_url(blank)) << blank;
  }
  for (const char* page : {"about:blank#top", "https://a.test", "about:srcdoc"}) {
    EXPECT_FALSE(is_blank_browser_url(page)) << page;
  }
  const struct {
    const char* url;
    const char* form;
  } forms[] = {
      {"https://a.test", "https://a.test/"},
      {" https://a.test/x?q=1#frag ", "https://a.test/x?q=1"},
      {"http://a.test/", "http://a.test/"},
      {"file:///tmp/a.html", "/tmp/a.html"},
      {"file://file:///x", "/x"},
      {"file://", ""},
      {"ab#c", "ab"},
      {"#only", ""},
      {"data:text/plain,x", "data:text/plain,x"},
  };
  for (const auto& each : forms) EXPECT_EQ(browser_display_url(each.url), each.form) << each.url;
  EXPECT_TRUE(same_browser_page("https://a.test", "https://a.test/#x"));
  EXPECT_FALSE(same_browser_page("about:blank", "about:blank"));
  EXPECT_FALSE(same_browser_page("https://a.test/a", "https://a.test/b"));
}

TEST(BrowserUrls, TheInspectedLineNamesAMoveWithAnArrow) {
  EXPECT_EQ(inspected_summary_line("https://a.test", "https://a.test/"), "Inspected https://a.test/");
  EXPECT_EQ(inspected_summary_line("https://a.test", "  "), "Inspected https://a.test");
  EXPECT_EQ(inspected_summary_line("https://a.test", "https://b.test/"), "Inspected https://a.test → https://b.test/");
  EXPECT_EQ(non_empty_str(std::string("  x ")), "x");
  EXPECT_EQ(non_empty_str(std::string(" \t")), std::nullopt);
  EXPECT_EQ(non_empty_str(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace quorvex::browser
