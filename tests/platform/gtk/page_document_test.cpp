#include "platform/gtk/page_document.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quorvex::platform::gtk {
namespace {

constexpr const char* kMeta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'">)";

TEST(PageDocument, ThePolicyIsTheFirstElementOfTheHead) {
  struct Case {
    const char* html;
    const char* policy;
    std::optional<std::string> page;
  };
  const Case cases[] = {
      {"<!doctype html><html><head><meta charset=\"UTF-8\"><script>x()</script></head></html>", "default-src 'self'",
       std::string("<!doctype html><html><head>") + kMeta + "<meta charset=\"UTF-8\"><script>x()</script></head></html>"},
      {"<!DOCTYPE html><HTML><HEAD lang=\"en\"><title>t</title></HEAD>", "default-src 'self'",
       std::string("<!DOCTYPE html><HTML><HEAD lang=\"en\">") + kMeta + "<title>t</title></HEAD>"},
      // <header> is not the head; the head after it is.
      {"<header></header><head>x", "default-src 'self'", std::string("<header></header><head>") + kMeta + "x"},
      // Quotes and markup in the policy stay inside the attribute.
      {"<head>", "a \"b\" <c> & d",
       std::string(R"(<head><meta http-equiv="Content-Security-Policy" content="a &quot;b&quot; &lt;c&gt; &amp; d">)")},
      {"<head><title>t</title>", "", std::string("<head><title>t</title>")},
      // No head start tag: the page goes through the scheme with the header.
      {"<!doctype html><script>x()</script>", "default-src 'self'", std::nullopt},
      {"<header>", "default-src 'self'", std::nullopt},
      {"<head", "default-src 'self'", std::nullopt},
      // Directives a <meta> policy does not enforce.
      {"<head>", "default-src 'self'; frame-ancestors 'none'", std::nullopt},
      {"<head>", "default-src 'self';  Report-URI /r", std::nullopt},
      {"<head>", "sandbox", std::nullopt},
      {"<head>", "script-src 'self'; report-to main", std::nullopt},
      {"<head>", "default-src 'self' sandbox.example", std::string("<head><meta http-equiv=\"Content-Security-Policy\" "
                                                                  "content=\"default-src 'self' sandbox.example\">")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_with_policy_element(c.html, c.policy), c.page) << c.html << " / " << c.policy;
  }
}

TEST(PageDocument, ContentTypes) {
  EXPECT_TRUE(is_html("text/html"));
  EXPECT_TRUE(is_html("text/html; charset=utf-8"));
  EXPECT_TRUE(is_html("TEXT/HTML;charset=utf-8"));
  EXPECT_FALSE(is_html("text/htmlx"));
  EXPECT_FALSE(is_html("text/plain; charset=utf-8"));
  EXPECT_FALSE(is_html("application/xhtml+xml"));
  EXPECT_EQ(charset_of("text/html; charset=utf-8"), "utf-8");
  EXPECT_EQ(charset_of("text/html; Charset=\"ISO-8859-1\"; x=y"), "ISO-8859-1");
  EXPECT_EQ(charset_of("text/html"), "");
}

}  // namespace
}  // namespace quorvex::platform::gtk
