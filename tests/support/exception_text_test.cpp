// Line-ending normalisation and the exception-message fallback.

#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/line_endings.h"

namespace quorvex {
namespace {

TEST(NormalizeCrlf, OnlyPairsBecomeLineFeeds) {
  const struct {
    std::string text;
    std::string normalized;
  } cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r\r\nb", "a\r\nb"},
      {"\r\n\r\n", "\n\n"},
      {"a\n\rb", "a\n\rb"},
      {"end\r", "end\r"},
      {"", ""},
      {std::string("nul\0\r\n", 6), std::string("nul\0\n", 5)},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_crlf(c.text), c.normalized) << c.text;
}

TEST(ExceptionTextFallback, DescriptionFirstThenTheDetailsText) {
  const struct {
    const char* name;
    std::optional<std::string> found;
    Json details;
    std::optional<std::string> message;
  } cases[] = {
      {"a description wins", "TypeError: x", Json{{"text", "Uncaught"}}, "TypeError: x"},
      {"an empty description still wins", "", Json{{"text", "Uncaught"}}, ""},
      {"the details' text", std::nullopt, Json{{"text", "Uncaught"}}, "Uncaught"},
      {"an empty text", std::nullopt, Json{{"text", ""}}, ""},
      {"a text that is a number", std::nullopt, Json{{"text", 3}}, std::nullopt},
      {"a null text", std::nullopt, Json{{"text", nullptr}}, std::nullopt},
      {"no text member", std::nullopt, Json{{"Text", "x"}}, std::nullopt},
      {"details that are no object", std::nullopt, Json("text"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(exception_text_fallback(c.found, c.details), c.message) << c.name;
}

}  // namespace
}  // namespace quorvex
